// Tests of engine/core/base/debug_print.cpp: the debug log writer pointer and the formatting
// of DebugPrintf into the platform's debug output.

#include "engine/core/base/debug_print.h"

#include "platform/os/system/debug_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace debug_print_test {

namespace {

class RecordingWriter : public jxgl::IDebugLogWriter {
public:
    void Write(std::uint32_t levelBit, bool, const char*, int, const char*,
               const char* message) override {
        lines.push_back(std::to_string(levelBit) + ":" + (message ? message : ""));
    }
    std::vector<std::string> lines;
};

// Captures the debug output for the life of the fixture.
class DebugPrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_previous = platform::os::SetDebugOutputSink(
            [this](std::string_view text) { output.emplace_back(text); });
    }
    void TearDown() override { platform::os::SetDebugOutputSink(std::move(m_previous)); }

    std::vector<std::string> output;

private:
    platform::os::DebugOutputSink m_previous;
};

TEST(DebugLogWriterSlot, InstalledWriterIsReadBackAndReplaced) {
    EXPECT_EQ(jxgl::GetDebugLogWriter(), nullptr);
    RecordingWriter first, second;
    EXPECT_EQ(jxgl::SetDebugLogWriter(&first), nullptr);
    EXPECT_EQ(jxgl::GetDebugLogWriter(), &first);
    EXPECT_EQ(jxgl::SetDebugLogWriter(&second), &first);

    jxgl::GetDebugLogWriter()->Write(6, false, "file.cpp", 12, nullptr, "hello");
    EXPECT_EQ(second.lines, std::vector<std::string>{"6:hello"});

    EXPECT_EQ(jxgl::SetDebugLogWriter(nullptr), &second);
    EXPECT_EQ(jxgl::GetDebugLogWriter(), nullptr);
}

TEST_F(DebugPrintTest, FormatsIntoOneWrite) {
    jxgl::DebugPrintf("Unsupported Op Type %d\n", -3);
    jxgl::DebugPrintf("%s=%u", "count", 7u);
    EXPECT_EQ(output, (std::vector<std::string>{"Unsupported Op Type -3\n", "count=7"}));
}

TEST_F(DebugPrintTest, LongTextIsCutAt1023Characters) {
    const std::string exact(1023, 'x');
    const std::string longer(5000, 'y');
    jxgl::DebugPrintf("%s", exact.c_str());
    jxgl::DebugPrintf("%s", longer.c_str());
    ASSERT_EQ(output.size(), 2u);
    EXPECT_EQ(output[0], exact);
    EXPECT_EQ(output[1], std::string(1023, 'y'));
}

TEST_F(DebugPrintTest, NullFormatWritesNothing) {
    const char* format = nullptr;
    jxgl::DebugPrintf(format);
    EXPECT_TRUE(output.empty());
}

} // namespace

}  // namespace debug_print_test
