#pragma once
// Facts about the machine and the process: how many processors the process may use, and
// its peak resident memory and thread count, and the current directory (UTF-16 in the API, as the engine's paths are). Paths pass
// through unchanged; mapping backslashes and drive names is the file layer's job.
//
//   uint32_t workers = platform::os::GetProcessorCount() - 1;
//   std::u16string cwd = platform::os::GetCurrentDirectory();

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::os {

/// Processors the process may run on (its affinity mask), at least 1.
std::uint32_t GetProcessorCount();

/// The process's current directory; empty when it cannot be read (e.g. it was deleted).
std::u16string GetCurrentDirectory();

/// The most memory the process has held resident so far, in bytes (0 when it cannot be read).
std::uint64_t GetPeakResidentBytes();

/// Threads the process runs now, the calling one included (0 when it cannot be read).
std::uint32_t GetProcessThreadCount();

/// Makes `path` the current directory; false when it does not exist, is not a folder, or the
/// path is empty or holds a NUL character.
bool SetCurrentDirectory(std::u16string_view path);

} // namespace platform::os
