// Debug output reaches an installed sink as written, UTF-16 text as UTF-8.

#include "platform/os/system/debug_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace debug_output_test {

namespace {

using namespace platform::os;

TEST(DebugOutputTest, InstalledSinkCapturesTextAsWritten) {
    std::vector<std::string> lines;
    SetDebugOutputSink([&](std::string_view text) { lines.emplace_back(text); });
    OutputDebugString("resource 12 loaded\n");
    OutputDebugString(u"caf\u00E9\n");
    DebugOutputSink previous = SetDebugOutputSink(nullptr);
    EXPECT_TRUE(previous);
    OutputDebugString("after restore: not captured\n");
    EXPECT_EQ(lines, (std::vector<std::string>{"resource 12 loaded\n", "caf\xC3\xA9\n"}));
}

} // namespace

}  // namespace debug_output_test
