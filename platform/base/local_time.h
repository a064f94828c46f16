#pragma once
// The local wall-clock time as a Windows file time (100-nanosecond units since 1601-01-01,
// counted in the local time zone), the form save stamps store.
//
//   uint64_t stamp = 0;
//   if (platform::GetLocalFileTime(&stamp)) header.saveTime = stamp;

#include <cstdint>

namespace platform {

/// The current local time as a file time; false (nothing written) when it cannot be read.
bool GetLocalFileTime(std::uint64_t* fileTime);

} // namespace platform
