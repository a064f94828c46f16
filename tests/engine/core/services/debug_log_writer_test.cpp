// The debug log writer: line format per option bit, the level table, suppression, the
// error back-off, and that a disabled level never touches the lock.

#include "engine/core/services/debug_log_writer.h"

#include "engine/core/base/bit_lock.h"
#include "platform/os/thread/thread.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace debug_log_writer_test {

namespace {

using quon::impl_jxgl::internal::CQUONDebugLogWriter;

struct SCapturedLine {
    std::string file;
    int line;
    int severity;
    std::string text;
};
std::vector<SCapturedLine> g_lines;
void Capture(const char* file, int line, int severity, const char* text) {
    g_lines.push_back({file != nullptr ? file : "(null)", line, severity, text});
}

std::vector<std::uint32_t> g_sleeps;
void CountSleep(std::uint32_t milliseconds) { g_sleeps.push_back(milliseconds); }

class DebugLogWriter : public ::testing::Test {
protected:
    void SetUp() override {
        g_lines.clear();
        g_sleeps.clear();
        m_previousSleep = quon::SetSleepFunction(&CountSleep);
    }
    void TearDown() override { quon::SetSleepFunction(m_previousSleep); }

private:
    quon::SleepFunction m_previousSleep = nullptr;
};

TEST_F(DebugLogWriter, FormatsEachOptionPrefixInOrder) {
    const std::string tid = std::to_string(platform::os::GetCurrentThreadId());
    const std::uint32_t levels = 1u << 7;
    struct Case {
        std::uint32_t options;
        std::string expected;
    } cases[] = {
        {0, " - log - hello"},
        {1, "a.cpp(12): - log - hello"},
        {2, "(TID:" + tid + "): - log - hello"},
        {4, "(net) - log - hello"},
        {7, "a.cpp(12):(TID:" + tid + "):(net) - log - hello"},
    };
    for (const Case& c : cases) {
        g_lines.clear();
        CQUONDebugLogWriter writer(&Capture, levels | c.options);
        writer.Write(CQUONDebugLogWriter::kLevelLog, false, "a.cpp", 12, "net", "hello");
        ASSERT_EQ(g_lines.size(), 1u) << c.options;
        EXPECT_EQ(g_lines[0].text, c.expected) << c.options;
        EXPECT_EQ(g_lines[0].file, "a.cpp");
        EXPECT_EQ(g_lines[0].line, 12);
    }
}

TEST_F(DebugLogWriter, EveryLevelWritesItsNameAndSeverity) {
    struct Case {
        std::uint32_t bit;
        const char* name;
        int severity;
    } cases[] = {
        {6, "quonlog", 1}, {7, "log", 0},     {8, "info_r", 1},  {9, "war1_r", 3},  {10, "war2_r", 3},
        {11, "war3_r", 3}, {12, "err1_r", 4}, {13, "err2_r", 4}, {14, "info_f", 0}, {15, "war1_f", 3},
        {16, "war2_f", 3}, {17, "war3_f", 3}, {18, "err1_f", 4}, {19, "err2_f", 4},
    };
    CQUONDebugLogWriter writer(&Capture, 0xFFFC0u);
    for (const Case& c : cases) {
        g_lines.clear();
        writer.Write(c.bit, false, "f", 1, nullptr, nullptr);
        ASSERT_EQ(g_lines.size(), 1u) << c.bit;
        EXPECT_EQ(g_lines[0].text, std::string(" - ") + c.name + " - ") << "null message is empty";
        EXPECT_EQ(g_lines[0].severity, c.severity) << c.bit;
    }
}

TEST_F(DebugLogWriter, DisabledSuppressedOrUnknownLevelsWriteNothing) {
    CQUONDebugLogWriter writer(&Capture, CQUONDebugLogWriter::kDefaultMask);
    writer.Write(7, false, "f", 1, "t", "off by mask");       // bit 7 clear in the default mask
    writer.Write(9, true, "f", 1, "t", "suppressed");
    writer.Write(25, false, "f", 1, "t", "mask bit 25 is no level");
    writer.Write(40, false, "f", 1, "t", "out of range");
    EXPECT_TRUE(g_lines.empty());
    writer.Write(9, false, "f", 1, "t", "on");
    EXPECT_EQ(g_lines.size(), 1u);
}

TEST_F(DebugLogWriter, DisabledLevelDoesNotTakeTheLock) {
    CQUONDebugLogWriter writer(&Capture, 1u << 9);
    writer.LockWord().store(1);  // held elsewhere: taking it would spin for ever
    writer.Write(7, false, "f", 1, "t", "off");
    writer.Write(9, true, "f", 1, "t", "suppressed");
    writer.LockWord().store(0);
    EXPECT_TRUE(g_lines.empty());
}

TEST_F(DebugLogWriter, ErrorLinesSleepOneMillisecondEvenWithoutOutput) {
    CQUONDebugLogWriter silent(nullptr, 0xFFFC0u);
    silent.Write(CQUONDebugLogWriter::kLevelError1Release, false, "f", 1, "t", "boom");
    EXPECT_EQ(g_sleeps, std::vector<std::uint32_t>{1});
    g_sleeps.clear();
    silent.Write(CQUONDebugLogWriter::kLevelWarning1Release, false, "f", 1, "t", "careful");
    EXPECT_TRUE(g_sleeps.empty()) << "only severity 4 backs off";
    EXPECT_EQ(silent.LockWord().load(), 0u) << "the lock is given back";
}

TEST_F(DebugLogWriter, LongLinesAreCutToTheBuffer) {
    CQUONDebugLogWriter writer(&Capture, (1u << 7) | 1u);
    const std::string longFile(2000, 'x');
    const std::string longMessage(3000, 'm');
    writer.Write(7, false, longFile.c_str(), 5, nullptr, longMessage.c_str());
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(g_lines[0].text.size(), 1023u);
    EXPECT_EQ(g_lines[0].text, std::string(1023, 'x'));
}

} // namespace

}  // namespace debug_log_writer_test
