// The game archive: the common and language pairs and the override, stored and compressed
// entries, offsets and lengths, downloadable-content names and sizes, damaged indexes, and
// the reads that give up.

#include "engine/file/archive/link_data_archive.h"

#include "engine/core/memory/memory_allocator.h"
#include "engine/file/game/back_read_queue.h"
#include "tests/engine/file/game/game_file_fixture.h"
#include "tools/base/link_data_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace link_data_archive_test {

namespace {

std::vector<uint8_t> Bytes(size_t size, uint32_t seed) { return test::PatternBytes(size, seed); }

class ArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_game.Game().language = 1;  // EN
        m_common.AddStored(0, Bytes(100, 1));
        m_common.AddStored(1160, Bytes(500, 2));
        m_common.AddStored(1161, Bytes(50, 3));  // overridden by the language index
        m_common.AddStored(7, Bytes(64, 4));     // overridden below 1161 too
        m_common.AddCompressed(20, Bytes(150000, 5), 65536);
        m_common.AddStored(21, Bytes(3 << 20, 6));  // read in 1 MiB pieces
        m_language.AddStored(1161, Bytes(700, 7));
        m_language.AddStored(7, Bytes(33, 8));
        m_language.AddCompressed(1500, Bytes(6 * 4096 - 10, 9), 4096, {.rawChunks = {5}});
        std::memset(m_content.Availability(), 0, kDlcEntryCount);
    }
    void TearDown() override { StopGameSystems(); }

    CLinkDataArchive* Create() {
        m_common.WriteFiles(m_game.Root(), "");
        m_language.WriteFiles(m_game.Root(), "EN");
        EXPECT_TRUE(StartGameSystems(m_game.Services(), &m_content));
        return LinkDataArchive();
    }
    std::vector<uint8_t> LoadAll(CLinkDataArchive* archive, int32_t id) {
        const uint32_t size = archive->GetEntrySize(id);
        void* p = archive->Load(id, nullptr, 0, 0, nullptr);
        if (p == nullptr) return {};
        std::vector<uint8_t> out(static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + size);
        GameFileDataHeap()->Free(p);
        return out;
    }

    test::GameFileSystem m_game;
    tools::LinkDataPair m_common;
    tools::LinkDataPair m_language;
    CDownloadableContentManager m_content;
};

TEST_F(ArchiveTest, ReadsEntriesFromTheFileWhoseIndexDescribesThem) {
    CLinkDataArchive* archive = Create();
    ASSERT_NE(archive, nullptr);
    EXPECT_STREQ(archive->LanguageReader().GetPath(), "./LINKDATA0EN.BIN");
    EXPECT_STREQ(archive->CommonReader().GetPath(), "./LINKDATA0.BIN");
    EXPECT_EQ(LoadAll(archive, 0), Bytes(100, 1));
    EXPECT_EQ(LoadAll(archive, 1160), Bytes(500, 2));
    EXPECT_EQ(LoadAll(archive, 1161), Bytes(700, 7)) << "the language index overrides";
    EXPECT_EQ(LoadAll(archive, 7), Bytes(33, 8)) << "an override below 1161 is read from the language file";
    EXPECT_EQ(LoadAll(archive, 20), Bytes(150000, 5));
    EXPECT_EQ(LoadAll(archive, 21), Bytes(3 << 20, 6));
    EXPECT_EQ(LoadAll(archive, 1500), Bytes(6 * 4096 - 10, 9));
    EXPECT_EQ(archive->GetEntrySize(2), 0u);
    EXPECT_EQ(archive->Load(2, nullptr, 0, 0, nullptr), nullptr);
    EXPECT_EQ(archive->Load(-1, nullptr, 0, 0, nullptr), nullptr);
    EXPECT_EQ(archive->Load(2461, nullptr, 0, 0, nullptr), nullptr);
}

TEST_F(ArchiveTest, OffsetsAndLengthsOfStoredAndCompressedEntries) {
    CLinkDataArchive* archive = Create();
    ASSERT_NE(archive, nullptr);
    const std::vector<uint8_t> whole = Bytes(100, 1);
    std::vector<uint8_t> out(100, 0);
    ASSERT_EQ(archive->Load(0, out.data(), 10, 0, nullptr), out.data());
    EXPECT_TRUE(std::equal(whole.begin() + 10, whole.end(), out.begin())) << "offset 10, length 0: 90 bytes";
    ASSERT_NE(archive->Load(0, out.data(), 100, 0, nullptr), nullptr);
    EXPECT_EQ(out, whole) << "an offset at the size is taken as 0";
    ASSERT_NE(archive->Load(0, out.data(), 30, 5, nullptr), nullptr);
    EXPECT_TRUE(std::equal(whole.begin() + 30, whole.begin() + 35, out.begin()));
    // A compressed entry decodes whole: a new buffer gets all of it, a caller's buffer only
    // the range it asked (a 10-byte buffer must not receive 150000 bytes).
    const std::vector<uint8_t> entry = Bytes(150000, 5);
    std::vector<uint8_t> range(10);
    ASSERT_EQ(archive->Load(20, range.data(), 1000, 10, nullptr), range.data());
    EXPECT_TRUE(std::equal(range.begin(), range.end(), entry.begin() + 1000));
    std::vector<uint8_t> tail(150000 - 149990);
    ASSERT_NE(archive->Load(20, tail.data(), 149990, 0, nullptr), nullptr);
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), entry.begin() + 149990));
    std::vector<uint8_t> big(150000);
    ASSERT_NE(archive->Load(20, big.data(), 0, 0, nullptr), nullptr);
    EXPECT_EQ(big, entry);
    EXPECT_EQ(LoadAll(archive, 20), entry);
}

TEST_F(ArchiveTest, DownloadableContentNamesFollowTheLanguageAndAvailability) {
    CLinkDataArchive* archive = Create();
    ASSERT_NE(archive, nullptr);
    char name[260];
    archive->BuildDlcFileName(2076, name, sizeof name);
    EXPECT_STREQ(name, "") << "unavailable";
    std::memset(m_content.Availability(), 255, kDlcEntryCount);
    struct Case {
        int32_t id;
        int32_t language;
        const char* expected;
    } cases[] = {
        {2076, 1, "./dlc_data/00000.bin"}, {2140, 3, "./dlc_data/00064.bin"},
        {2141, 4, "./dlc_data/00065_04.bin"}, {2141, 3, ""}, {2460, 0, "./dlc_data/00384_00.bin"},
    };
    for (const Case& c : cases) {
        m_game.Game().language = c.language;
        EXPECT_TRUE(archive->BuildDlcFileName(c.id, name, sizeof name));
        EXPECT_STREQ(name, c.expected);
    }
    EXPECT_FALSE(archive->BuildDlcFileName(2075, name, sizeof name));
}

TEST_F(ArchiveTest, DownloadableContentEntriesLoadFromTheirFilesAndCacheTheirSize) {
    std::memset(m_content.Availability(), 255, kDlcEntryCount);
    m_game.Game().language = 4;
    tools::WriteBytesFile(tools::DlcEntryPath(m_game.Root(), 2076, ""), Bytes(40, 11));
    tools::WriteBytesFile(tools::DlcEntryPath(m_game.Root(), 2141, "_04"), Bytes(90, 12));
    CLinkDataArchive* archive = Create();
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(LoadAll(archive, 2076), Bytes(40, 11));
    EXPECT_EQ(LoadAll(archive, 2141), Bytes(90, 12));
    std::vector<uint8_t> part(10);
    ASSERT_NE(archive->Load(2141, part.data(), 80, 0, nullptr), nullptr);
    EXPECT_TRUE(std::equal(part.begin(), part.end(), Bytes(90, 12).begin() + 80));
    EXPECT_EQ(archive->GetEntrySize(2077), 0u) << "missing";
    tools::WriteBytesFile(tools::DlcEntryPath(m_game.Root(), 2077, ""), Bytes(5, 13));
    EXPECT_EQ(archive->GetEntrySize(2077), 0u) << "a missing file stays missing for the run";
    m_game.Game().language = 3;
    EXPECT_EQ(archive->Load(2142, nullptr, 0, 0, nullptr), nullptr) << "no suffix for this language";
}

TEST_F(ArchiveTest, DamagedIndexesAreRefused) {
    m_common.AddRawRecord(30, 1u << 30, 100, 100, 1);                // past the data file
    m_common.AddRawRecord(31, ~uint64_t{0} - 10, 100, 100, 1);       // offset overflow
    m_common.AddRawRecord(32, 0, 100, 1u << 30, 3);                  // compressed, stored past the end
    CLinkDataArchive* archive = Create();
    ASSERT_NE(archive, nullptr);
    for (int32_t id : {30, 31, 32}) {
        EXPECT_EQ(archive->GetEntrySize(id), 0u) << id;
        EXPECT_EQ(archive->Load(id, nullptr, 0, 0, nullptr), nullptr) << id;
    }
    EXPECT_TRUE(archive->ReadIndexFiles());
    // A language index one record short is refused; the common entries stay.
    tools::WriteBytesFile(m_game.Root() / "LINKDATA0EN.IDX", m_language.IndexFile(1));
    EXPECT_FALSE(archive->ReadIndexFiles());
    EXPECT_EQ(LoadAll(archive, 0), Bytes(100, 1));
}

TEST_F(ArchiveTest, MissingIndexFilesLeaveEntriesEmptyButTheArchiveExists) {
    EXPECT_TRUE(StartGameSystems(m_game.Services(), &m_content));
    CLinkDataArchive* archive = LinkDataArchive();
    ASSERT_NE(archive, nullptr);
    EXPECT_FALSE(archive->ReadIndexFiles());
    EXPECT_EQ(archive->GetEntrySize(0), 0u);
    EXPECT_EQ(archive->Load(0, nullptr, 0, 0, nullptr), nullptr);
}

TEST_F(ArchiveTest, LanguagesOutsideTheTableUseTheCommonNames) {
    char name[260];
    BuildLinkDataFileName(9, true, ".IDX", name, sizeof name);
    EXPECT_STREQ(name, "./LINKDATA0.IDX");
    BuildLinkDataFileName(6, true, ".BIN", name, sizeof name);
    EXPECT_STREQ(name, "./LINKDATA0TC.BIN");
}

TEST_F(ArchiveTest, LoadsGiveUpOnAbortAndQuit) {
    CLinkDataArchive* archive = Create();
    ASSERT_NE(archive, nullptr);
    BackReadQueue()->SetAborted(true);
    EXPECT_EQ(archive->Load(0, nullptr, 0, 0, nullptr), nullptr);
    BackReadQueue()->SetAborted(false);
    m_game.Game().quitRequested.store(true);
    EXPECT_EQ(archive->Load(0, nullptr, 0, 0, nullptr), nullptr);
    m_game.Game().quitRequested.store(false);
    EXPECT_EQ(LoadAll(archive, 0), Bytes(100, 1));
}

} // namespace

}  // namespace link_data_archive_test
