// Local time as a Windows file time, from the C library's clock and time zone.

#include "platform/base/local_time.h"

#include <ctime>

namespace platform {

bool GetLocalFileTime(std::uint64_t* fileTime) {
    if (fileTime == nullptr) return false;
    std::timespec now{};
    if (std::timespec_get(&now, TIME_UTC) != TIME_UTC) return false;
    std::tm local{};
    const std::time_t seconds = now.tv_sec;
    if (::localtime_r(&seconds, &local) == nullptr) return false;
    // Seconds from 1601-01-01 to 1970-01-01.
    constexpr std::int64_t kEpochDifference = 11644473600;
    const std::int64_t localSeconds = std::int64_t(seconds) + local.tm_gmtoff + kEpochDifference;
    if (localSeconds < 0) return false;
    *fileTime = std::uint64_t(localSeconds) * 10000000u + std::uint64_t(now.tv_nsec) / 100u;
    return true;
}

} // namespace platform
