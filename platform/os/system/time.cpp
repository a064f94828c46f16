// Time services over clock_gettime and the proleptic Gregorian calendar. Calendar
// arithmetic is done on day numbers (days from civil and back), so no C library time
// function with its range limits and locking is involved in the file-time conversions.

#include "platform/os/system/time.h"

#include "platform/base/log.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <sched.h>

namespace platform::os {

namespace time {

constexpr std::int64_t kDaysFrom1601To1970 = 134774;
constexpr std::uint64_t kUnitsPerDay = 86400ull * kFileTimeUnitsPerSecond;

// Days since 1970-01-01 of a civil date (any year, proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

void CivilFromDays(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2);
}

bool IsLeapYear(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

unsigned DaysInMonth(unsigned year, unsigned month) {
    static constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

SystemTime FromTimespec(const timespec& now, bool local) {
    std::tm parts{};
    const std::time_t seconds = now.tv_sec;
    if (local) {
        localtime_r(&seconds, &parts);
    } else {
        gmtime_r(&seconds, &parts);
    }
    SystemTime time;
    time.year = static_cast<std::uint16_t>(parts.tm_year + 1900);
    time.month = static_cast<std::uint16_t>(parts.tm_mon + 1);
    time.dayOfWeek = static_cast<std::uint16_t>(parts.tm_wday);
    time.day = static_cast<std::uint16_t>(parts.tm_mday);
    time.hour = static_cast<std::uint16_t>(parts.tm_hour);
    time.minute = static_cast<std::uint16_t>(parts.tm_min);
    // A leap second shows as :60 in the C library; the record has no room for it.
    time.second = static_cast<std::uint16_t>(parts.tm_sec > 59 ? 59 : parts.tm_sec);
    time.milliseconds = static_cast<std::uint16_t>(now.tv_nsec / 1000000);
    return time;
}

timespec RealtimeNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

} // namespace time

using namespace time;

void Sleep(std::uint32_t milliseconds) {
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    timespec left{static_cast<std::time_t>(milliseconds / 1000),
                  static_cast<long>(milliseconds % 1000) * 1000000L};
    // Signals cut a sleep short; the remaining time is slept again.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

std::int64_t GetPerformanceCounter() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

std::int64_t GetPerformanceFrequency() { return 1000000000; }

std::int64_t SteadyNowNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

SystemTime GetLocalTime() { return FromTimespec(RealtimeNow(), true); }

SystemTime GetSystemTime() { return FromTimespec(RealtimeNow(), false); }

std::uint64_t GetSystemTimeAsFileTime() {
    const timespec now = RealtimeNow();
    return kUnixEpochFileTime + static_cast<std::uint64_t>(now.tv_sec) * kFileTimeUnitsPerSecond +
           static_cast<std::uint64_t>(now.tv_nsec) / 100;
}

bool SystemTimeToFileTime(const SystemTime& time, std::uint64_t& fileTime) {
    if (time.year < 1601 || time.year > 30827 || time.month < 1 || time.month > 12 || time.day < 1 ||
        time.day > DaysInMonth(time.year, time.month) || time.hour > 23 || time.minute > 59 ||
        time.second > 59 || time.milliseconds > 999) {
        Log(LogLevel::Warning, "calendar time refused: a field is out of range");
        return false;
    }
    const std::int64_t days = DaysFromCivil(time.year, time.month, time.day) + kDaysFrom1601To1970;
    const std::uint64_t seconds = static_cast<std::uint64_t>(time.hour) * 3600 + time.minute * 60u + time.second;
    fileTime = static_cast<std::uint64_t>(days) * kUnitsPerDay + seconds * kFileTimeUnitsPerSecond +
               static_cast<std::uint64_t>(time.milliseconds) * 10000;
    return true;
}

bool FileTimeToSystemTime(std::uint64_t fileTime, SystemTime& time) {
    if (fileTime > 0x7FFFFFFFFFFFFFFFull) {
        Log(LogLevel::Warning, "file time refused: past the largest representable date");
        return false;
    }
    const std::int64_t days = static_cast<std::int64_t>(fileTime / kUnitsPerDay);
    std::uint64_t rest = fileTime % kUnitsPerDay;
    std::int64_t year = 0;
    unsigned month = 0, day = 0;
    CivilFromDays(days - kDaysFrom1601To1970, year, month, day);
    time.year = static_cast<std::uint16_t>(year);
    time.month = static_cast<std::uint16_t>(month);
    time.day = static_cast<std::uint16_t>(day);
    // 1601-01-01 was a Monday.
    time.dayOfWeek = static_cast<std::uint16_t>((days + 1) % 7);
    time.hour = static_cast<std::uint16_t>(rest / (3600 * kFileTimeUnitsPerSecond));
    rest %= 3600 * kFileTimeUnitsPerSecond;
    time.minute = static_cast<std::uint16_t>(rest / (60 * kFileTimeUnitsPerSecond));
    rest %= 60 * kFileTimeUnitsPerSecond;
    time.second = static_cast<std::uint16_t>(rest / kFileTimeUnitsPerSecond);
    rest %= kFileTimeUnitsPerSecond;
    time.milliseconds = static_cast<std::uint16_t>(rest / 10000);
    return true;
}

} // namespace platform::os
