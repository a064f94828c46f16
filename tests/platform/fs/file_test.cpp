// Files by engine path: creation modes, positioned transfers over short and failing system
// calls, vanishing files, sizes and times, find-first, delete and the error mapping.

#include "platform/fs/file.h"

#include "platform/fs/file_errors.h"
#include "platform/fs/file_faults.h"
#include "platform/fs/path_map.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <fstream>
#include <numeric>
#include <vector>

namespace file_test {

namespace fs = platform::fs;

namespace {

class File : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fs::MapDrive(u"T:", m_folder.Path())); }
    void TearDown() override {
        fs::ResetFileFaults();
        fs::ResetDriveMap();
    }

    void Write(const std::string& name, const std::string& text) {
        std::ofstream(m_folder.Path() / name, std::ios::binary) << text;
    }

    test::TempFolder m_folder;
};

TEST_F(File, CreationModesOpenKeepOrCutTheFile) {
    fs::OsFile file = fs::kInvalidOsFile;
    EXPECT_EQ(fs::OpenFile(u"T:\\a.bin", fs::kAccessRead, fs::FileCreation::OpenExisting, file),
              fs::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(file, fs::kInvalidOsFile);
    ASSERT_EQ(fs::OpenFile(u"T:\\a.bin", fs::kAccessWrite, fs::FileCreation::OpenAlways, file), fs::ERROR_SUCCESS);
    uint64_t done = 0;
    ASSERT_EQ(fs::WriteFileAt(file, 4, "abcd", 4, done), fs::ERROR_SUCCESS);
    EXPECT_EQ(done, 4u);
    fs::CloseFile(file);

    uint64_t size = 0;
    ASSERT_EQ(fs::OpenFile(u"t:/A.BIN", fs::kAccessRead | fs::kAccessWrite, fs::FileCreation::OpenAlways, file), 0u);
    ASSERT_EQ(fs::GetFileSize(file, size), 0u);
    EXPECT_EQ(size, 8u);  // kept, found without regard to case
    fs::CloseFile(file);
    ASSERT_EQ(fs::OpenFile(u"T:\\a.bin", fs::kAccessWrite, fs::FileCreation::CreateAlways, file), 0u);
    ASSERT_EQ(fs::GetFileSize(file, size), 0u);
    EXPECT_EQ(size, 0u);  // cut
    fs::CloseFile(file);

    EXPECT_EQ(fs::OpenFile(u"T:\\", fs::kAccessRead, fs::FileCreation::OpenExisting, file), fs::ERROR_ACCESS_DENIED);
    EXPECT_EQ(fs::OpenFile(u"T:\\a.bin", 0, fs::FileCreation::OpenExisting, file), fs::ERROR_BAD_ARGUMENTS);
    EXPECT_EQ(fs::OpenFile(u"T:\\nofolder\\a.bin", fs::kAccessRead, fs::FileCreation::OpenExisting, file),
              fs::ERROR_FILE_NOT_FOUND);
}

TEST_F(File, PositionedTransfersLoopOverShortSystemCalls) {
    std::vector<uint8_t> data(1000);
    std::iota(data.begin(), data.end(), uint8_t{0});
    fs::OsFile file = fs::kInvalidOsFile;
    ASSERT_EQ(fs::OpenFile(u"T:\\b.bin", 3, fs::FileCreation::CreateAlways, file), 0u);
    fs::SetTransferLimit(7);
    uint64_t done = 0;
    ASSERT_EQ(fs::WriteFileAt(file, 0, data.data(), data.size(), done), 0u);
    EXPECT_EQ(done, 1000u);
    std::vector<uint8_t> back(2000, 0xEE);
    ASSERT_EQ(fs::ReadFileAt(file, 3, back.data(), back.size(), done), 0u);
    EXPECT_EQ(done, 997u);  // short only at the end of the file
    EXPECT_TRUE(std::equal(data.begin() + 3, data.end(), back.begin()));
    EXPECT_EQ(back[997], 0xEE);
    ASSERT_EQ(fs::ReadFileAt(file, 5000, back.data(), 10, done), 0u);
    EXPECT_EQ(done, 0u);
    fs::CloseFile(file);
}

TEST_F(File, InjectedFailuresAndVanishingFilesReportTheirErrors) {
    Write("c.bin", "0123456789");
    fs::OsFile file = fs::kInvalidOsFile;
    ASSERT_EQ(fs::OpenFile(u"T:\\c.bin", 3, fs::FileCreation::OpenExisting, file), 0u);
    char buffer[10];
    uint64_t done = 99;
    fs::InjectReadFailures(1, fs::ERROR_READ_FAULT);
    EXPECT_EQ(fs::ReadFileAt(file, 0, buffer, 10, done), fs::ERROR_READ_FAULT);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(fs::ReadFileAt(file, 0, buffer, 10, done), 0u);  // used up
    fs::InjectWriteFailures(1, fs::ERROR_DISK_FULL);
    EXPECT_EQ(fs::WriteFileAt(file, 0, "x", 1, done), fs::ERROR_DISK_FULL);
    fs::CloseFile(file);
    EXPECT_EQ(fs::ReadFileAt(fs::kInvalidOsFile, 0, buffer, 10, done), fs::ERROR_INVALID_HANDLE);

    fs::SetBeforeOpenHook([](const std::string& host) { std::filesystem::remove(host); });
    EXPECT_EQ(fs::OpenFile(u"T:\\c.bin", fs::kAccessRead, fs::FileCreation::OpenExisting, file),
              fs::ERROR_FILE_NOT_FOUND);
}

TEST_F(File, TimesAreFileTimesAndConvertToLocalDates) {
    Write("d.bin", "x");
    fs::OsFile file = fs::kInvalidOsFile;
    ASSERT_EQ(fs::OpenFile(u"T:\\d.bin", fs::kAccessRead, fs::FileCreation::OpenExisting, file), 0u);
    fs::FileTimes times;
    ASSERT_EQ(fs::GetFileTimes(file, times), 0u);
    fs::CloseFile(file);
    const uint64_t now = 116444736000000000ull + static_cast<uint64_t>(std::time(nullptr)) * 10000000ull;
    EXPECT_LE(times.lastWrite, now + 20000000ull);
    EXPECT_GE(times.lastWrite + 600 * 10000000ull, now);
    EXPECT_LE(times.created, times.lastWrite + 10000000ull);

    const std::time_t t = 1700000000;  // 2023-11-14 22:13:20 UTC
    std::tm local {};
    ASSERT_NE(localtime_r(&t, &local), nullptr);
    fs::LocalDateTime date;
    ASSERT_TRUE(fs::FileTimeToLocal(116444736000000000ull + 1700000000ull * 10000000ull + 1234, date));
    EXPECT_EQ(date.year, local.tm_year + 1900);
    EXPECT_EQ(date.month, local.tm_mon + 1);
    EXPECT_EQ(date.day, local.tm_mday);
    EXPECT_EQ(date.hour, local.tm_hour);
    EXPECT_EQ(date.minute, local.tm_min);
    EXPECT_EQ(date.second, local.tm_sec);
}

TEST_F(File, FindFirstTakesTheFirstMatchInNameOrder) {
    Write("b.bin", "bb");
    Write("A.BIN", "a");
    std::filesystem::create_directories(m_folder.Path() / "Sub");
    fs::FindData found;
    ASSERT_EQ(fs::FindFirstFile(u"T:\\*.bin", found), 0u);
    EXPECT_EQ(found.name, u"A.BIN");
    EXPECT_EQ(found.size, 1u);
    EXPECT_EQ(found.attributes, fs::FILE_ATTRIBUTE_NORMAL);
    ASSERT_EQ(fs::FindFirstFile(u"T:\\sub", found), 0u);
    EXPECT_EQ(found.name, u"Sub");
    EXPECT_EQ(found.attributes, fs::FILE_ATTRIBUTE_DIRECTORY);
    ASSERT_EQ(fs::FindFirstFile(u"T:\\?.bin", found), 0u);
    EXPECT_EQ(fs::FindFirstFile(u"T:\\*.txt", found), fs::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(fs::FindFirstFile(u"T:\\none\\*.bin", found), fs::ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(fs::FindFirstFile(u"T:\\none.bin", found), fs::ERROR_FILE_NOT_FOUND);
}

TEST_F(File, DeleteRemovesFilesOnly) {
    Write("e.bin", "e");
    std::filesystem::create_directories(m_folder.Path() / "dir");
    EXPECT_EQ(fs::DeleteFile(u"T:\\E.bin"), 0u);
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path() / "e.bin"));
    EXPECT_EQ(fs::DeleteFile(u"T:\\e.bin"), fs::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(fs::DeleteFile(u"T:\\dir"), fs::ERROR_ACCESS_DENIED);
}

TEST(FileErrors, SystemErrorsMapToEngineResultCodes) {
    const std::pair<uint32_t, int32_t> engine[] = {
        {0, 0}, {2, -26}, {18, -24}, {160, -1}, {183, -34}, {3, -28}, {5, -28}, {87, -28}, {1117, -28},
    };
    for (const auto& [error, code] : engine) EXPECT_EQ(fs::MapOsError(error), code) << error;
    const std::pair<int, uint32_t> system[] = {
        {0, 0}, {ENOENT, 2}, {ENOTDIR, 3}, {EACCES, 5}, {EEXIST, 183}, {ENOSPC, 112}, {EIO, 1117}, {EXDEV, 31},
    };
    for (const auto& [error, win32] : system) EXPECT_EQ(fs::ErrorFromErrno(error), win32) << error;
}

} // namespace

}  // namespace file_test
