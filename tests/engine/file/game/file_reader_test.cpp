// The game file reader: whole and ranged reads, the open file kept between reads, the abort
// flag, reads that can never succeed, long paths and the downloadable-content reader.

#include "engine/file/game/file_reader.h"

#include "engine/file/game/back_read_queue.h"
#include "platform/fs/file_errors.h"
#include "tests/engine/file/game/game_file_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace file_reader_test {

namespace {

class FileReaderTest : public ::testing::Test {
protected:
    void SetUp() override { m_game.WriteFile("data.bin", m_bytes); }
    test::GameFileSystem m_game;
    std::vector<uint8_t> m_bytes = test::PatternBytes(1000);
};

TEST_F(FileReaderTest, ReadsWholeFilesAndRangesAndRefusesRangesPastTheEnd) {
    CFileReader reader("./data.bin");
    EXPECT_EQ(reader.GetFileSize(), 1000u);
    std::vector<uint8_t> out(1000);
    ASSERT_TRUE(reader.ReadWhole(out.data()));
    EXPECT_EQ(out, m_bytes);

    std::vector<uint8_t> part(200, 0xEE);
    ASSERT_TRUE(reader.ReadAt(part.data(), 100, 200));
    EXPECT_TRUE(std::equal(part.begin(), part.end(), m_bytes.begin() + 100));
    EXPECT_FALSE(reader.ReadAtOnce(part.data(), 900, 200)) << "only 100 bytes remain";
    EXPECT_FALSE(reader.IsOpen());
    // ReadAt fails at once on a range past the end instead of retrying forever.
    EXPECT_FALSE(reader.ReadAt(part.data(), 900, 200));
    EXPECT_FALSE(reader.ReadAt(part.data(), 1001, 1));
}

TEST_F(FileReaderTest, ASecondReadAtReusesTheOpenFile) {
    CFileReader reader("./data.bin");
    uint8_t out[10];
    ASSERT_TRUE(reader.ReadAt(out, 0, 10));
    ASSERT_TRUE(reader.ReadAt(out, 500, 10));
    EXPECT_EQ(out[0], m_bytes[500]);
    EXPECT_TRUE(reader.IsOpen());
    EXPECT_EQ(reader.GetOpenCount(), 1u);
    EXPECT_EQ(reader.GetPosition(), 510u);
    // A whole-file read on the open reader still reads the whole file.
    std::vector<uint8_t> whole(1000);
    ASSERT_TRUE(reader.ReadWhole(whole.data()));
    EXPECT_EQ(whole, m_bytes);
}

TEST_F(FileReaderTest, GivesUpOnAbortQuitAndMissingFiles) {
    ASSERT_NE(CreateBackReadQueue(m_game.Services()), nullptr);
    CFileReader reader("./data.bin");
    uint8_t out[10];
    BackReadQueue()->SetAborted(true);
    EXPECT_FALSE(reader.ReadAt(out, 0, 10));
    EXPECT_EQ(reader.GetOpenCount(), 0u) << "the file was touched while aborted";
    BackReadQueue()->SetAborted(false);
    DestroyBackReadQueue();

    CFileReader missing("./nothing.bin");
    EXPECT_FALSE(missing.ReadAt(out, 0, 10));
    EXPECT_EQ(missing.GetFileSize(), 0u);

    // A failure that may pass is retried until the application quits.
    platform::fs::InjectReadFailures(1000000, platform::fs::ERROR_READ_FAULT);
    m_game.Game().quitRequested.store(true);
    EXPECT_FALSE(reader.ReadAt(out, 0, 10));
    platform::fs::ResetFileFaults();
    m_game.Game().quitRequested.store(false);
}

TEST_F(FileReaderTest, RetriesAFailingReadUntilItSucceeds) {
    platform::fs::InjectReadFailures(3, platform::fs::ERROR_READ_FAULT);
    CFileReader reader("./data.bin");
    uint8_t out[10];
    EXPECT_TRUE(reader.ReadAt(out, 20, 10));
    EXPECT_EQ(out[0], m_bytes[20]);
    EXPECT_GT(reader.GetOpenCount(), 1u) << "the failed read closed the file and opened it again";
}

TEST_F(FileReaderTest, CutsPathsTo259Characters) {
    const std::string path(300, 'a');
    CFileReader reader(path.c_str());
    EXPECT_EQ(std::string(reader.GetPath()), path.substr(0, 259));
}

TEST_F(FileReaderTest, TheDlcReaderTriesOnceAndRefusesANullBuffer) {
    CDX11DlcReader reader("./data.bin");
    uint8_t out[10];
    EXPECT_FALSE(reader.ReadAt(nullptr, 0, 10));
    EXPECT_TRUE(reader.ReadAt(out, 990, 10));
    EXPECT_FALSE(reader.IsOpen());
    platform::fs::InjectReadFailures(1, platform::fs::ERROR_READ_FAULT);
    EXPECT_FALSE(reader.ReadAt(out, 0, 10));
}

TEST_F(FileReaderTest, TheBattleGateWaitsForPendingLayoutRequests) {
    static std::atomic<int> checks{0};
    checks = 0;
    m_game.Game().battleRunning.store(true);
    m_game.Game().layoutRequestsPending = [] { return ++checks < 3; };
    CFileReader reader("./data.bin");
    uint8_t out[4];
    EXPECT_TRUE(reader.ReadAt(out, 0, 4));
    EXPECT_EQ(checks.load(), 3);
    CDX11DlcReader dlc("./data.bin");
    EXPECT_TRUE(dlc.ReadAt(out, 0, 4));
    EXPECT_EQ(checks.load(), 3) << "the downloadable-content reader has no gate";
}

} // namespace

}  // namespace file_reader_test
