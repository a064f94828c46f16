// Tests of the interval timer and the local date-time record on the virtual clock.

#include "app/shell/pc_timer.h"

#include "platform/base/virtual_clock.h"
#include "platform/os/system/debug_output.h"

#include <gtest/gtest.h>

#include <string>

namespace pc_timer_test {

class PCTimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_previousSink = platform::os::SetDebugOutputSink([this](std::string_view text) { m_debug += text; });
    }
    void TearDown() override {
        SetPCTimerSource(nullptr, 0);
        SetLocalTimeSource({});
        platform::os::SetDebugOutputSink(m_previousSink);
    }
    platform::VirtualClock m_clock{5000000000ull};
    std::string m_debug;
    platform::os::DebugOutputSink m_previousSink;
};

TEST_F(PCTimerTest, FirstTickMeasuresSinceInitialiseAndQuickTicksAreNearZero) {
    SetPCTimerSource(&m_clock, 10000000);
    PCTimer timer{};
    ASSERT_EQ(timer.Initialize(), kTimerOk);
    EXPECT_EQ(timer.initialised, 1);
    m_clock.AdvanceMilliseconds(250);
    EXPECT_NEAR(timer.Tick(), 0.25, 1e-6);
    EXPECT_EQ(timer.lastDelta, 2500000);
    EXPECT_NEAR(timer.Tick(), 0.0, 1e-9);
    m_clock.AdvanceNanoseconds(16666667);
    EXPECT_NEAR(timer.Tick(), 1.0 / 60.0, 1e-6);
    EXPECT_TRUE(m_debug.empty());
}

TEST_F(PCTimerTest, WithoutCounterInitialiseFailsAndTicksAnswerZero) {
    SetPCTimerSource(&m_clock, 0);
    PCTimer timer{};
    EXPECT_EQ(timer.Initialize(), kTimerFail);
    EXPECT_EQ(timer.initialised, 0);
    EXPECT_EQ(m_debug, "System does not support high resolution timers\n");
    m_clock.AdvanceMilliseconds(100);
    EXPECT_EQ(timer.Tick(), 0.0);
    EXPECT_EQ(timer.Tick(), 0.0);
    EXPECT_EQ(m_debug, "System does not support high resolution timers\n"
                       "PCTimer class not initialised.\nPCTimer class not initialised.\n");
}

TEST_F(PCTimerTest, SystemCounterAdvances) {
    PCTimer timer{};
    ASSERT_EQ(timer.Initialize(), kTimerOk);
    EXPECT_GE(timer.Tick(), 0.0);
}

TEST_F(PCTimerTest, LocalDateTimeCopiesFieldsAndScalesMilliseconds) {
    SetLocalTimeSource([] {
        platform::os::SystemTime t;
        t.year = 2021, t.month = 7, t.dayOfWeek = 2, t.day = 27, t.hour = 13, t.minute = 5, t.second = 9;
        t.milliseconds = 250;
        return t;
    });
    SDateTime record;
    ASSERT_EQ(GetLocalDateTime(&record), 0);
    EXPECT_EQ(record.year, 2021);
    EXPECT_EQ(record.month, 7);
    EXPECT_EQ(record.day, 27);
    EXPECT_EQ(record.hour, 13);
    EXPECT_EQ(record.minute, 5);
    EXPECT_EQ(record.second, 9);
    EXPECT_EQ(record.microseconds, 250000u);
    EXPECT_EQ(GetLocalDateTime(nullptr), -1);
}

} // namespace pc_timer_test
