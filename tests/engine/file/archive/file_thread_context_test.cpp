// Compressed entries: header checks, decoding through the file threads (1, 6 and 509 chunks,
// raw and short last chunks, the 150000-byte case), corrupt chunks, shares decoded in memory,
// and the writer thread.

#include "engine/file/archive/file_thread_context.h"

#include "engine/file/game/file_reader.h"
#include "platform/fs/file_errors.h"
#include "tests/engine/file/game/game_file_fixture.h"
#include "tools/base/binary_writer.h"
#include "tools/base/link_data_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace file_thread_context_test {

namespace {

class FileThreadTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(StartFileThreads(m_game.Services())); }
    void TearDown() override { StopFileThreads(); }

    // Writes `entry` at offset 256 of "entry.bin" and decodes it into a buffer of `size` bytes.
    bool Decode(const std::vector<uint8_t>& entry, std::vector<uint8_t>& out, uint64_t size) {
        std::vector<uint8_t> file(256, 0xAB);
        file.insert(file.end(), entry.begin(), entry.end());
        m_game.WriteFile("entry.bin", file);
        CFileReader reader("./entry.bin");
        out.assign(size, 0);
        return DecodeChunkedEntry(GetFileThreadContext(), out.data(), size, &reader, 256, entry.size());
    }

    test::GameFileSystem m_game;
};

TEST_F(FileThreadTest, DecodesEntriesOfManyShapes) {
    struct Case {
        const char* name;
        size_t size;
        uint32_t chunkSize;
        std::set<uint32_t> raw;
    };
    const Case cases[] = {
        {"one chunk", 1000, 1024, {}},
        {"six chunks: windows {0..3} and {4, 5}", 6 * 4096 - 100, 4096, {}},
        {"a raw chunk among zlib ones", 5 * 4096, 4096, {2}},
        {"three chunks, the last 18928 bytes", 150000, 65536, {}},
        {"509 chunks", 509 * 128 - 3, 128, {7}},
        {"exact multiple of the chunk size", 8 * 1024, 1024, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> data = test::PatternBytes(c.size, static_cast<uint32_t>(c.size));
        const std::vector<uint8_t> entry = tools::ChunkedEntry(data, c.chunkSize, {.rawChunks = c.raw});
        std::vector<uint8_t> out;
        ASSERT_TRUE(Decode(entry, out, data.size()));
        EXPECT_EQ(out, data);
    }
}

TEST_F(FileThreadTest, TheLastChunkDecodesToTheRemainder) {
    SChunkedEntryHeader header;
    header.chunkSize = 65536;
    header.chunkCount = 3;
    header.totalSize = 150000;
    EXPECT_EQ(header.DecodedSize(0), 65536u);
    EXPECT_EQ(header.DecodedSize(2), 18928u);
    header.totalSize = 3 * 65536;
    EXPECT_EQ(header.DecodedSize(2), 65536u);
    header.storedSizes[0] = 200;
    EXPECT_EQ(header.PaddedSize(0), 256u) << "a chunk of 200 stored bytes occupies 256";
}

TEST_F(FileThreadTest, RefusesHeadersThatCannotBeDecodedSafely) {
    struct Case {
        const char* name;
        uint32_t chunkSize, count, total;
        std::vector<uint32_t> stored;
        uint64_t entrySize;
    };
    const Case cases[] = {
        {"chunk size not a multiple of 128", 1000, 1, 1000, {100}, 4096},
        {"chunk size above 1 MiB", 2097152, 1, 1000, {100}, 4096},
        {"chunk size 0", 0, 1, 1000, {100}, 4096},
        {"more than 509 chunks", 128, 510, 510 * 128, std::vector<uint32_t>(510, 128), 1 << 20},
        {"count does not match the total", 1024, 3, 1024, {100, 100, 100}, 4096},
        {"stored sizes beyond the entry", 1024, 2, 2048, {1024, 1024}, 1500},
        {"a chunk stored larger than the chunk size", 1024, 1, 1000, {1100}, 4096},
        {"header longer than the entry", 1024, 2, 2048, {100, 100}, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tools::BinaryWriter w;
        w.U32(c.chunkSize);
        w.U32(c.count);
        w.U32(c.total);
        for (uint32_t s : c.stored) w.U32(s);
        std::vector<uint8_t> bytes = w.Data();
        bytes.resize(std::max<size_t>(bytes.size(), 2048));
        SChunkedEntryHeader header;
        EXPECT_FALSE(ParseChunkedEntryHeader(bytes.data(), std::min<uint64_t>(c.entrySize, 2048), c.entrySize, header));
    }
}

TEST_F(FileThreadTest, AnEntryTooShortForAHeaderLeavesTheThreadContextAlone) {
    // A read of length 0 means "the whole file" to a reader: an entry of 0 stored bytes once
    // read the whole data file into the context's header buffer and over the worker slots.
    // The entry outgrows the header buffer but not the context, where no sanitizer sees it.
    const std::vector<uint8_t> data = test::PatternBytes(2560, 3);
    const std::vector<uint8_t> entry = tools::ChunkedEntry(data, 1024, {.rawChunks = {0, 1, 2}});
    ASSERT_GT(entry.size(), kChunkedHeaderReadSize + 3 * sizeof(SWorkerSlot));
    ASSERT_LT(entry.size(), sizeof(CFileThreadContext));
    CFileThreadContext* context = GetFileThreadContext();
    const SWorkerSlot* slots[] = {&context->reader, &context->writer, &context->decoder};
    struct Seen {
        const void* thread;
        const void* lock;
        const void* argument;
    };
    std::vector<Seen> before;
    for (const SWorkerSlot* slot : slots) before.push_back({slot->thread, slot->lock, slot->stepArgument});
    std::vector<uint8_t> out;
    for (uint64_t stored : {0u, 5u, 11u}) {
        SCOPED_TRACE(stored);
        std::vector<uint8_t> file(256, 0xAB);
        file.insert(file.end(), entry.begin(), entry.end());
        m_game.WriteFile("entry.bin", file);
        CFileReader reader("./entry.bin");
        out.assign(data.size(), 0);
        EXPECT_FALSE(DecodeChunkedEntry(context, out.data(), out.size(), &reader, 256, stored));
        for (size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(static_cast<const void*>(slots[i]->thread), before[i].thread) << "slot " << i;
            EXPECT_EQ(static_cast<const void*>(slots[i]->lock), before[i].lock) << "slot " << i;
            EXPECT_EQ(slots[i]->stepArgument, before[i].argument) << "slot " << i;
        }
    }
    ASSERT_TRUE(Decode(entry, out, data.size())) << "the threads still work";
    EXPECT_EQ(out, data);
}

TEST_F(FileThreadTest, ACorruptChunkOrAWrongTotalFailsTheDecode) {
    const std::vector<uint8_t> data = test::PatternBytes(5 * 1024);
    std::vector<uint8_t> entry = tools::ChunkedEntry(data, 1024);
    std::vector<uint8_t> out;
    EXPECT_FALSE(Decode(entry, out, data.size() + 1)) << "the destination must hold exactly the total";
    // Damage the zlib stream of chunk 3 (decoded by the decoder thread) and then of chunk 0.
    SChunkedEntryHeader header;
    ASSERT_TRUE(ParseChunkedEntryHeader(entry.data(), 2048, entry.size(), header));
    for (uint32_t damaged : {3u, 0u}) {
        std::vector<uint8_t> bad = entry;
        uint64_t at = header.HeaderLength();
        for (uint32_t i = 0; i < damaged; ++i) at += header.PaddedSize(i);
        ASSERT_LT(header.storedSizes[damaged], 1024u) << "the chunk must be a zlib block";
        for (uint32_t i = 6; i < header.storedSizes[damaged]; ++i) bad[at + i] ^= 0x5A;
        EXPECT_FALSE(Decode(bad, out, data.size())) << "chunk " << damaged;
    }
}

// A chunk whose zlib stream is whole but decodes to fewer bytes than its share of the total
// fails the decode: the bytes it did not write would be left as they were.
TEST_F(FileThreadTest, AChunkThatDecodesShortFailsTheDecode) {
    const std::vector<uint8_t> data = test::PatternBytes(5 * 1024);
    std::vector<uint8_t> entry = tools::ChunkedEntry(data, 1024);
    SChunkedEntryHeader header;
    ASSERT_TRUE(ParseChunkedEntryHeader(entry.data(), 2048, entry.size(), header));
    // The last chunk (1024 bytes of the total) replaced by a zlib chunk of 1000 bytes.
    const std::vector<uint8_t> shorter = tools::ChunkedEntry(test::PatternBytes(1000), 1024);
    SChunkedEntryHeader shortHeader;
    ASSERT_TRUE(ParseChunkedEntryHeader(shorter.data(), shorter.size(), shorter.size(), shortHeader));
    ASSERT_LT(shortHeader.storedSizes[0], 1000u) << "the replacement must be a zlib block";
    uint64_t at = header.HeaderLength();
    for (uint32_t i = 0; i + 1 < header.chunkCount; ++i) at += header.PaddedSize(i);
    entry.resize(at);
    entry.insert(entry.end(), shorter.begin() + shortHeader.HeaderLength(),
                 shorter.begin() + shortHeader.HeaderLength() + shortHeader.storedSizes[0]);
    const uint32_t stored = shortHeader.storedSizes[0];
    std::memcpy(entry.data() + 12 + 4 * (header.chunkCount - 1), &stored, 4);
    std::vector<uint8_t> out;
    EXPECT_FALSE(Decode(entry, out, data.size()));
    out.assign(data.size(), 0);
    EXPECT_FALSE(DecodeChunkedEntryPart({entry.data(), entry.size(), 0, 1}, out.data(), out.size()));
}

TEST_F(FileThreadTest, PartsDecodedInMemoryCoverTheWholeEntry) {
    const std::vector<uint8_t> data = test::PatternBytes(11 * 512 + 77);
    const std::vector<uint8_t> entry = tools::ChunkedEntry(data, 512);
    std::vector<uint8_t> out(data.size());
    for (uint32_t part = 0; part < 3; ++part) {
        ASSERT_TRUE(DecodeChunkedEntryPart({entry.data(), entry.size(), part, 3}, out.data(), out.size()));
    }
    EXPECT_EQ(out, data);
    EXPECT_FALSE(DecodeChunkedEntryPart({entry.data(), entry.size() - 200, 0, 1}, out.data(), out.size()));
    EXPECT_TRUE(DecodeChunkedEntryPart({entry.data(), entry.size(), 0, 1}, nullptr, 0)) << "null does nothing";
}

TEST_F(FileThreadTest, TheWriterThreadWritesAndDeletesTheFileOnFailure) {
    SFileWriteRecord file;
    std::snprintf(file.path, sizeof file.path, "./written.bin");
    const std::vector<uint8_t> data = test::PatternBytes(300);
    ASSERT_TRUE(WriteThroughFileWriter(GetFileThreadContext(), &file, data.data(), 200, 0));
    ASSERT_TRUE(WriteThroughFileWriter(GetFileThreadContext(), &file, data.data() + 200, 100, 200));
    CloseFileWriteRecord(&file);
    CFileReader reader("./written.bin");
    std::vector<uint8_t> back(300);
    ASSERT_TRUE(reader.ReadAtOnce(back.data(), 0, 0));
    EXPECT_EQ(back, data);

    platform::fs::InjectWriteFailures(1, platform::fs::ERROR_DISK_FULL);
    EXPECT_FALSE(WriteThroughFileWriter(GetFileThreadContext(), &file, data.data(), 10, 0));
    EXPECT_EQ(reader.GetFileSize(), 0u) << "the failed file was deleted";
}

} // namespace

}  // namespace file_thread_context_test
