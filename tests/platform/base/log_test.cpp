// The platform log sink and the result-value helpers.

#include "platform/base/log_sink.h"
#include "platform/base/result.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace log_test {

namespace {

TEST(PlatformLogTest, InstalledSinkReceivesMessagesAndCanBeRestored) {
    std::vector<std::string> lines;
    platform::SetLogSink([&](platform::LogLevel level, std::string_view text) {
        lines.push_back(std::to_string(static_cast<int>(level)) + ":" + std::string(text));
    });
    platform::Log(platform::LogLevel::Warning, "first");
    platform::Log(platform::LogLevel::Info, "second");
    platform::LogSink previous = platform::SetLogSink(nullptr);
    EXPECT_TRUE(previous);
    platform::Log(platform::LogLevel::Info, "dropped by the default sink");
    EXPECT_EQ(lines, (std::vector<std::string>{"1:first", "0:second"}));
}

TEST(ResultTest, KeepsWindowsValuesAndClassifiesThem) {
    static_assert(platform::E_FAIL == static_cast<platform::HResult>(0x80004005u));
    static_assert(platform::E_INVALIDARG == static_cast<platform::HResult>(0x80070057u));
    EXPECT_TRUE(platform::SUCCEEDED(platform::S_OK));
    EXPECT_TRUE(platform::SUCCEEDED(platform::S_FALSE));
    EXPECT_TRUE(platform::FAILED(platform::E_OUTOFMEMORY));
    EXPECT_EQ(platform::HResultFromWin32(0), platform::S_OK);
    EXPECT_EQ(platform::HResultFromWin32(14), platform::E_OUTOFMEMORY);
    EXPECT_EQ(platform::HResultFromWin32(0x80004005u), platform::E_FAIL);
}

} // namespace

}  // namespace log_test
