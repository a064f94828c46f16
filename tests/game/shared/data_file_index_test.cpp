// Packed data files through the game archive: the index and single files of stored and
// compressed entries, holders over whole files in either byte order, and the damaged
// indexes and requests that are refused.

#include "game/shared/data_file_index.h"

#include "engine/file/archive/link_data_archive.h"
#include "game/memory/app_memory_allocator.h"
#include "tests/engine/file/game/game_file_fixture.h"
#include "tools/base/link_data_writer.h"
#include "tools/base/packed_data_file_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace data_file_index_test {

std::vector<uint8_t> Bytes(size_t size, uint32_t seed) { return test::PatternBytes(size, seed); }

/// The game file system, application heaps 0 and 8, and an archive written on demand.
class PackedFileTest : public ::testing::Test {
protected:
    PackedFileTest() : m_heap0(std::size_t{4} << 20), m_heap8(std::size_t{4} << 20) {
        EXPECT_TRUE(GetAppHeap(0).Initialize(m_heap0.Data(), m_heap0.Size(), 0));
        EXPECT_TRUE(GetAppHeap(8).Initialize(m_heap8.Data(), m_heap8.Size(), 8));
        m_game.Game().language = 1;
        std::memset(m_content.Availability(), 0, kDlcEntryCount);
    }
    ~PackedFileTest() override {
        StopGameSystems();
        EXPECT_EQ(GetAppHeap(0).GetUsedSize(), 0u);
        EXPECT_EQ(GetAppHeap(8).GetUsedSize(), 0u);
        GetAppHeap(0).Teardown();
        GetAppHeap(8).Teardown();
    }
    void Start() {
        m_common.WriteFiles(m_game.Root(), "");
        tools::LinkDataPair().WriteFiles(m_game.Root(), "EN");
        ASSERT_TRUE(StartGameSystems(m_game.Services(), &m_content));
    }

    test::GameFileSystem m_game;
    test::AlignedBlock m_heap0;
    test::AlignedBlock m_heap8;
    tools::LinkDataPair m_common;
    CDownloadableContentManager m_content;
    const std::vector<std::vector<uint8_t>> m_files{Bytes(300, 1), Bytes(17, 2), Bytes(5000, 3)};
};

TEST_F(PackedFileTest, ReadsTheIndexAndEachFileOfStoredAndCompressedEntries) {
    const std::vector<uint8_t> packed = tools::PackedDataFile(m_files);
    m_common.AddStored(40, packed);
    m_common.AddCompressed(41, packed, 4096);
    Start();
    for (int32_t id : {40, 41}) {
        SCOPED_TRACE(id);
        SDataFileIndex index;
        ASSERT_TRUE(LoadDataFileIndex(&index, id));
        EXPECT_EQ(index.entryId, id);
        EXPECT_EQ(index.loaded, 1);
        EXPECT_EQ(index.constantOne, 1);
        EXPECT_EQ(GetDataFileEntryCount(&index), 3u);
        EXPECT_EQ(GetAppHeap(8).GetUsedSizeByTag(kGameRequester), GetAppHeap(8).GetUsedSize());
        EXPECT_GE(GetAppHeap(8).GetUsedSize(), 28u);  // the index only
        for (uint32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(GetDataFileEntrySize(&index, i), m_files[i].size());
            auto* whole = static_cast<uint8_t*>(ReadDataFileEntry(&index, i, nullptr, 0));
            ASSERT_NE(whole, nullptr);
            EXPECT_EQ(std::vector<uint8_t>(whole, whole + m_files[i].size()), m_files[i]);
            GetAppHeap(0).Free(whole);
            // The caller's buffer is exactly as big as asked: a compressed entry decodes
            // elsewhere and only the range is copied.
            std::vector<uint8_t> head(10);
            EXPECT_EQ(ReadDataFileEntry(&index, i, head.data(), 10), head.data());
            EXPECT_EQ(head, std::vector<uint8_t>(m_files[i].begin(), m_files[i].begin() + 10));
            // The block holds the index only: no file lies inside it.
            EXPECT_EQ(GetDataFileEntryPointer(&index, i), nullptr);
        }
        EXPECT_EQ(ReadDataFileEntry(&index, 3, nullptr, 0), nullptr);
        EXPECT_EQ(ReadDataFileEntry(&index, 1, nullptr, 18), nullptr) << "more than the file";
        ReleaseDataFileBuffer(&index);
        EXPECT_EQ(index.block, nullptr);
        EXPECT_EQ(index.loaded, 0);
        EXPECT_EQ(index.entryId, -1);
        EXPECT_EQ(GetAppHeap(8).GetUsedSize(), 0u);
        EXPECT_EQ(GetDataFileEntryCount(&index), 0u);
    }
}

TEST_F(PackedFileTest, RefusesIndexesThatDoNotFitTheirEntry) {
    auto withWords = [](std::vector<uint32_t> words, size_t tail) {
        std::vector<uint8_t> bytes(words.size() * 4 + tail, 0xAB);
        std::memcpy(bytes.data(), words.data(), words.size() * 4);
        return bytes;
    };
    struct Case {
        const char* what;
        int32_t id;
        std::vector<uint8_t> bytes;  ///< empty: no entry at all
    };
    const std::vector<Case> cases = {
        {"no entry", 50, {}},
        {"shorter than the count", 51, {1, 0}},
        {"no files", 52, withWords({0}, 16)},
        {"an index longer than the entry", 53, withWords({1000, 12, 1}, 8)},
        {"a file past the end", 54, withWords({1, 12, 9}, 8)},
        {"an offset past the end", 55, withWords({2, 20, 1, 400, 1}, 8)},
        {"a size that wraps", 56, withWords({1, 12, 0xFFFFFFF8u}, 8)},
    };
    for (const Case& c : cases) {
        if (!c.bytes.empty()) m_common.AddStored(static_cast<uint32_t>(c.id), c.bytes);
    }
    m_common.AddStored(57, withWords({1, 12, 8}, 8));  // exactly fits
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SDataFileIndex index;
        EXPECT_FALSE(LoadDataFileIndex(&index, c.id));
        EXPECT_EQ(index.block, nullptr);
        EXPECT_EQ(index.entryId, -1);
    }
    SDataFileIndex fits;
    ASSERT_TRUE(LoadDataFileIndex(&fits, 57));
    ReleaseDataFileBuffer(&fits);
    EXPECT_EQ(GetAppHeap(8).GetUsedSize(), 0u);
}

TEST(DataFileIndex, AWholeFileHolderPointsInsideItsBlockInEitherByteOrder) {
    const std::vector<std::vector<uint8_t>> files = {{1, 2, 3}, {4, 5, 6, 7, 8}};
    for (bool bigEndian : {false, true}) {
        std::vector<uint8_t> packed = tools::PackedDataFile(files, bigEndian);
        SDataFileIndex holder;
        holder.block = packed.data();
        holder.blockBytes = static_cast<uint32_t>(packed.size());
        holder.bigEndian = bigEndian ? 1 : 0;
        EXPECT_EQ(GetDataFileEntryCount(&holder), 2u);
        EXPECT_EQ(GetDataFileEntrySize(&holder, 1), 5u);
        EXPECT_EQ(GetDataFileEntryPointer(&holder, 0), packed.data() + 20);
        EXPECT_EQ(GetDataFileEntryPointer(&holder, 1)[4], 8);
        EXPECT_EQ(GetDataFileEntryPointer(&holder, 2), nullptr);
        // A block cut short keeps the count but no longer backs the last file or its words.
        holder.blockBytes = 24;
        EXPECT_EQ(GetDataFileEntryPointer(&holder, 1), nullptr);
        holder.blockBytes = 16;
        EXPECT_EQ(GetDataFileEntrySize(&holder, 1), 0u);
        EXPECT_EQ(GetDataFileEntryPointer(&holder, 1), nullptr);
    }
    SDataFileIndex empty;
    empty.entryId = 9;
    ReleaseDataFileBuffer(&empty);  // nothing held: only the id and allocator are cleared
    EXPECT_EQ(empty.entryId, -1);
    EXPECT_EQ(GetDataFileEntryPointer(nullptr, 0), nullptr);
}

} // namespace data_file_index_test
