// Processor count and the current directory.

#include "platform/os/system/system_info.h"

#include "platform/base/unicode.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace system_info_test {

namespace {

using namespace platform::os;

TEST(SystemInfoTest, ProcessorCountIsPositive) {
    EXPECT_GE(GetProcessorCount(), 1u);
}

TEST(SystemInfoTest, CurrentDirectoryRoundTripsNonAsciiNames) {
    test::TempFolder folder;
    const std::filesystem::path target = folder.Path() / "s\xC3\xA9ve \xE3\x83\x87";
    std::filesystem::create_directories(target);
    const std::u16string before = GetCurrentDirectory();
    ASSERT_FALSE(before.empty());

    ASSERT_TRUE(SetCurrentDirectory(platform::ToUtf16(target.string())));
    const std::u16string now = GetCurrentDirectory();
    EXPECT_EQ(std::filesystem::path(platform::ToUtf8(now)), std::filesystem::canonical(target));
    EXPECT_TRUE(SetCurrentDirectory(before));
    EXPECT_EQ(GetCurrentDirectory(), before);
}

TEST(SystemInfoTest, SetCurrentDirectoryRefusesBadPaths) {
    test::TempFolder folder;
    const std::u16string before = GetCurrentDirectory();
    const std::u16string missing = platform::ToUtf16((folder.Path() / "missing").string());
    std::u16string withNul = platform::ToUtf16(folder.Path().string());
    withNul += u'\0';
    withNul += u"x";
    EXPECT_FALSE(SetCurrentDirectory(u""));
    EXPECT_FALSE(SetCurrentDirectory(missing));
    EXPECT_FALSE(SetCurrentDirectory(withNul));
    EXPECT_EQ(GetCurrentDirectory(), before);
}

} // namespace

}  // namespace system_info_test
