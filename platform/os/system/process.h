#pragma once
// Child processes: runs a program, gathers what it prints and answers its exit code. Used
// by tests and tools that start the game as a separate process.
//
//   platform::os::ProcessResult result;
//   if (platform::os::RunProcess({"/path/to/ironvale", "--headless"}, result))
//       EXPECT_EQ(result.exitCode, 0);

#include <cstdint>
#include <string>
#include <vector>

namespace platform::os {

/// What a finished child left behind.
struct ProcessResult {
    int exitCode = -1;   ///< the exit code; -1 when the child was ended by a signal
    bool timedOut = false;
    std::string output;  ///< standard output and standard error, interleaved as written
};

/// Runs `arguments[0]` with the given arguments and the current environment, waits for it
/// to end (killing it after `timeoutMs` milliseconds) and fills `result`. False when the
/// program could not be started.
bool RunProcess(const std::vector<std::string>& arguments, ProcessResult& result,
                uint32_t timeoutMs = 60000);

/// Path of the running program.
std::string CurrentProgramPath();

} // namespace platform::os
