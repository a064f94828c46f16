#pragma once
// The process environment and private temporary folders: what a test harness or a tool
// needs to run the game against a folder of its own.
//
//   std::string home = platform::os::MakeTemporaryFolder("ironvale-test");
//   platform::os::SetEnvironmentVariable("HOME", home.c_str());

#include <string>

namespace platform::os {

/// Sets (replacing) an environment variable of this process; false when refused.
bool SetEnvironmentVariable(const char* name, const char* value);

/// Makes a fresh folder "<prefix>-XXXXXX" in the system's temporary folder, readable only by
/// this user, and answers its path; empty when it cannot be made.
std::string MakeTemporaryFolder(const std::string& prefix);

} // namespace platform::os
