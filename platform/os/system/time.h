#pragma once
// Time services in the shapes the engine stores and compares: a high-resolution counter and
// its frequency, calendar time as the 16-byte SYSTEMTIME record, file times (100-ns
// intervals since 1601-01-01, the stamp written into saves), and sleeping.
//
//   int64_t start = platform::os::GetPerformanceCounter();
//   ... ;
//   double seconds = double(platform::os::GetPerformanceCounter() - start) /
//                    double(platform::os::GetPerformanceFrequency());
//
//   platform::os::SystemTime now = platform::os::GetLocalTime();
//   uint64_t stamp = 0;
//   platform::os::SystemTimeToFileTime(now, stamp);

#include <cstdint>

namespace platform::os {

/// Nanoseconds of the monotonic clock (an arbitrary but fixed origin): what waits measure
/// their deadlines with.
std::int64_t SteadyNowNanoseconds();

/// Calendar time, field for field the Windows SYSTEMTIME record (eight u16, 16 bytes).
struct SystemTime {
    std::uint16_t year = 1601;        ///< 1601..30827
    std::uint16_t month = 1;          ///< 1..12
    std::uint16_t dayOfWeek = 0;      ///< 0 = Sunday .. 6; ignored on input
    std::uint16_t day = 1;            ///< 1..31
    std::uint16_t hour = 0;           ///< 0..23
    std::uint16_t minute = 0;         ///< 0..59
    std::uint16_t second = 0;         ///< 0..59
    std::uint16_t milliseconds = 0;   ///< 0..999
};
static_assert(sizeof(SystemTime) == 16, "SystemTime keeps the 16-byte stored layout");

/// File time of 1970-01-01 00:00:00 UTC.
inline constexpr std::uint64_t kUnixEpochFileTime = 116444736000000000ull;
/// File-time units per second.
inline constexpr std::uint64_t kFileTimeUnitsPerSecond = 10000000ull;

/// Suspends the calling thread for `milliseconds`; 0 only yields the processor.
void Sleep(std::uint32_t milliseconds);

/// A monotonic high-resolution counter (ticks of GetPerformanceFrequency()).
std::int64_t GetPerformanceCounter();
/// Ticks per second of GetPerformanceCounter(); constant for the process.
std::int64_t GetPerformanceFrequency();

/// The current local (time-zone adjusted) calendar time.
SystemTime GetLocalTime();
/// The current UTC calendar time.
SystemTime GetSystemTime();
/// The current UTC time as a file time.
std::uint64_t GetSystemTimeAsFileTime();

/// Converts a calendar time to a file time (no time-zone change). False, leaving `fileTime`
/// untouched, for a field out of range or a day the month does not have.
bool SystemTimeToFileTime(const SystemTime& time, std::uint64_t& fileTime);
/// Converts a file time to a calendar time with its day of week. False for values past the
/// largest Windows accepts (bit 63 set).
bool FileTimeToSystemTime(std::uint64_t fileTime, SystemTime& time);

} // namespace platform::os
