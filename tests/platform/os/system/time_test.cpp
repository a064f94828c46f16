// Time services: file times of known dates, calendar validation, the performance counter,
// and sleeping.

#include "platform/os/system/time.h"

#include <gtest/gtest.h>

namespace time_test {

namespace {

using namespace platform::os;

SystemTime Date(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int ms = 0) {
    SystemTime t;
    t.year = static_cast<std::uint16_t>(year);
    t.month = static_cast<std::uint16_t>(month);
    t.day = static_cast<std::uint16_t>(day);
    t.hour = static_cast<std::uint16_t>(hour);
    t.minute = static_cast<std::uint16_t>(minute);
    t.second = static_cast<std::uint16_t>(second);
    t.milliseconds = static_cast<std::uint16_t>(ms);
    return t;
}

TEST(TimeTest, FileTimesOfKnownDatesAndBack) {
    const struct {
        SystemTime date;
        std::uint64_t fileTime;
        std::uint16_t dayOfWeek;
    } cases[] = {
        {Date(1601, 1, 1), 0, 1},
        {Date(1970, 1, 1), kUnixEpochFileTime, 4},
        {Date(2000, 1, 1), 125911584000000000ull, 6},
        {Date(2024, 2, 29, 12, 34, 56, 789), 133536836967890000ull, 4},
        {Date(9999, 12, 31, 23, 59, 59, 999), 2650467743999990000ull, 5},
    };
    for (const auto& c : cases) {
        std::uint64_t fileTime = 1;
        ASSERT_TRUE(SystemTimeToFileTime(c.date, fileTime)) << c.date.year;
        EXPECT_EQ(fileTime, c.fileTime) << c.date.year;
        SystemTime back;
        ASSERT_TRUE(FileTimeToSystemTime(c.fileTime + 9999, back)); // below 1 ms is dropped
        EXPECT_EQ(back.year, c.date.year);
        EXPECT_EQ(back.month, c.date.month);
        EXPECT_EQ(back.day, c.date.day);
        EXPECT_EQ(back.dayOfWeek, c.dayOfWeek);
        EXPECT_EQ(back.hour, c.date.hour);
        EXPECT_EQ(back.minute, c.date.minute);
        EXPECT_EQ(back.second, c.date.second);
        EXPECT_EQ(back.milliseconds, c.date.milliseconds);
    }
}

TEST(TimeTest, RefusesImpossibleCalendarTimes) {
    const SystemTime cases[] = {
        Date(1600, 12, 31), Date(30828, 1, 1), Date(2023, 0, 1),  Date(2023, 13, 1),
        Date(2023, 2, 29),  Date(1900, 2, 29), Date(2023, 4, 31), Date(2023, 1, 0),
        Date(2023, 1, 1, 24), Date(2023, 1, 1, 0, 60), Date(2023, 1, 1, 0, 0, 60),
        Date(2023, 1, 1, 0, 0, 0, 1000),
    };
    for (const SystemTime& date : cases) {
        std::uint64_t fileTime = 77;
        EXPECT_FALSE(SystemTimeToFileTime(date, fileTime)) << date.year << "-" << date.month << "-" << date.day;
        EXPECT_EQ(fileTime, 77u);
    }
    std::uint64_t leapDay = 0;
    EXPECT_TRUE(SystemTimeToFileTime(Date(2000, 2, 29), leapDay));
    SystemTime time;
    EXPECT_FALSE(FileTimeToSystemTime(0x8000000000000000ull, time));
    EXPECT_TRUE(FileTimeToSystemTime(0x7FFFFFFFFFFFFFFFull, time));
    EXPECT_EQ(time.year, 30828);
}

TEST(TimeTest, NowAgreesAcrossItsForms) {
    const SystemTime utc = GetSystemTime();
    std::uint64_t fromCalendar = 0;
    ASSERT_TRUE(SystemTimeToFileTime(utc, fromCalendar));
    const std::uint64_t direct = GetSystemTimeAsFileTime();
    EXPECT_GE(direct, fromCalendar);
    EXPECT_LT(direct - fromCalendar, 5 * kFileTimeUnitsPerSecond);

    const SystemTime local = GetLocalTime();
    std::uint64_t ignored = 0;
    EXPECT_TRUE(SystemTimeToFileTime(local, ignored));
    EXPECT_LE(local.dayOfWeek, 6);
}

TEST(TimeTest, PerformanceCounterIsMonotonicAndSleepWaitsAtLeastItsTime) {
    EXPECT_EQ(GetPerformanceFrequency(), 1000000000);
    const std::int64_t start = GetPerformanceCounter();
    Sleep(0);
    Sleep(20);
    const std::int64_t end = GetPerformanceCounter();
    EXPECT_GE(end - start, 20 * GetPerformanceFrequency() / 1000);
}

} // namespace

}  // namespace time_test
