#include "engine/scl/file/layout_file_reader.h"

#include "engine/file/stream/input_stream_memory.h"
#include "tools/scl/layout_file_writer.h"

#include "tests/engine/scl/scl_test_heap.h"
#include "tests/support/system_heap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace layout_file_reader_test {

using namespace jxgl::scl;

/// A chunk of `id` with `count` fixed records of `size` bytes (record i filled with i + 1)
/// and one table of `tableId` with the given records.
tools::LayoutChunk FixedChunk(uint32_t id, uint16_t count, uint32_t size, uint32_t tableId = 0,
                              std::vector<std::vector<uint8_t>> records = {}) {
    tools::LayoutChunk chunk;
    chunk.id = id;
    chunk.recordCount = count;
    for (uint16_t i = 0; i < count; ++i) chunk.recordArea.insert(chunk.recordArea.end(), size, uint8_t(i + 1));
    if (!records.empty()) chunk.tables.push_back({tableId, std::move(records)});
    return chunk;
}

struct ReaderFixture : ::testing::Test {
    scl_test::SclTestHeap heap{1u << 20};
    uint32_t baseline = heap.heap.GetUsedBlockCount();
    std::vector<uint8_t> file;
    jxgl::CMemoryInputStream stream;

    bool Open(CLayoutFileReader& reader, uint32_t id = 0) {
        jxgl::OpenMemoryInputStream(stream, file.data(), 0, file.size());
        return reader.OpenFirstChunk(id, &stream, file.size());
    }
};

TEST_F(ReaderFixture, HeaderCountsComeFromTheBandsLayout) {
    for (const char* version : {"0054", "0055"}) {
        tools::LayoutFileSpec spec;
        spec.version = version;
        spec.counts.textureNameCount = 3;
        spec.counts.curveCount = 4;
        spec.counts.paneCount = 5;
        spec.counts.kindCounts[2] = 6;
        spec.counts.kindCounts[12] = 7;
        spec.counts.chunk2RecordCount = 8;
        spec.counts.frameEventCount = 9;
        spec.counts.chunk8RecordCount = 10;
        spec.counts.textureMapCount = 11;
        spec.counts.keyReserve = 12;
        spec.counts.copiedWord = 13;
        spec.counts.attachmentCount = 14;
        spec.chunks.push_back(FixedChunk(0, 1, 4));
        file = tools::BuildLayoutFile(spec);
        CLayoutFileReader reader(&heap.heap, nullptr);
        ASSERT_TRUE(Open(reader)) << version;
        const SLayoutFileHeader& h = reader.Header();
        const bool current = std::string(version) == "0055";
        EXPECT_EQ(h.magic, kLayoutFileMagic);
        EXPECT_EQ(h.version, LayoutFileVersion(current ? "0055" : "0054"));
        EXPECT_EQ(h.textureNameCount, 3);
        EXPECT_EQ(h.curveCount, current ? 4 : 0) << version;
        EXPECT_EQ(h.paneCount, 5);
        EXPECT_EQ(h.kindCount2, 6);
        EXPECT_EQ(h.kindCount12, current ? 7 : 0);
        EXPECT_EQ(h.chunk2RecordCount, 8);
        EXPECT_EQ(h.frameEventCount, 9);
        EXPECT_EQ(h.chunk8RecordCount, 10);
        EXPECT_EQ(h.textureMapCount, 11u);
        EXPECT_EQ(h.textureMapCountCopy, 11u);
        EXPECT_EQ(h.keyReserve, current ? 12u : 0u);
        EXPECT_EQ(h.copiedWord, current ? 0u : 13u);
        EXPECT_EQ(h.attachmentCount, 14);
        EXPECT_EQ(h.chunkCount, 1u);
    }
}

TEST(LayoutFileReader, VersionWordsAndTheAcceptedRange) {
    EXPECT_EQ(LayoutFileVersion("0055"), 0x30303535u);
    EXPECT_FALSE(IsSupportedLayoutVersion(LayoutFileVersion("0023")));
    EXPECT_TRUE(IsSupportedLayoutVersion(LayoutFileVersion("0024")));
    EXPECT_TRUE(IsSupportedLayoutVersion(LayoutFileVersion("0059")));
    EXPECT_FALSE(IsSupportedLayoutVersion(LayoutFileVersion("0059") + 1));
}

TEST_F(ReaderFixture, ChunksTablesAndRecords) {
    tools::LayoutFileSpec spec;
    spec.chunks.push_back(FixedChunk(7, 2, 8));  // unrelated, in front of chunk 0
    spec.chunks.push_back(FixedChunk(0, 0, 0, 0, {tools::LayoutText("bg"), tools::LayoutText("icons")}));
    spec.chunks.push_back(FixedChunk(3, 3, 6, 8, {tools::LayoutU16s({1, 2}), {}}));
    file = tools::BuildLayoutFile(spec);
    {
        CLayoutFileReader reader(&heap.heap, nullptr);
        ASSERT_TRUE(Open(reader));
        EXPECT_EQ(reader.Chunk().id, 0u);
        const CLayoutChunkTables& tables = reader.Tables();
        EXPECT_EQ(tables.RecordCount(0), 2u);
        uint32_t size = 0;
        const uint8_t* data = tables.RecordData(0, 1, &size);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), "icons");
        EXPECT_EQ(tables.RecordSize(0, 0xFFFF), CLayoutChunkTables::kNoRecord) << "0xFFFF names no record";
        EXPECT_EQ(tables.RecordSize(0, 2), CLayoutChunkTables::kNoRecord);
        EXPECT_EQ(tables.RecordSize(5, 0), CLayoutChunkTables::kNoRecord) << "absent table";
        char small[3];
        EXPECT_FALSE(tables.ReadRecord(small, sizeof(small), 0, 1)) << "does not fit";

        ASSERT_TRUE(reader.NextChunk());
        EXPECT_EQ(reader.Chunk().id, 3u);
        EXPECT_EQ(reader.FixedRecordSize(), 6u);
        uint8_t record[8];
        ASSERT_TRUE(reader.ReadFixedRecord(2, record, sizeof(record)));
        EXPECT_EQ(record[5], 3);
        EXPECT_EQ(record[6], 0) << "a record shorter than the structure leaves the rest 0";
        EXPECT_FALSE(reader.ReadFixedRecord(3, record, sizeof(record)));
        EXPECT_FALSE(reader.ReadFixedRecord(0, record, 4)) << "records larger than the structure";
        EXPECT_EQ(reader.Tables().RecordSize(8, 1), 0u);
        EXPECT_FALSE(reader.NextChunk()) << "the file ends";
    }
    EXPECT_EQ(heap.heap.GetUsedBlockCount(), baseline);
}

TEST_F(ReaderFixture, MalformedFilesFailWithoutLeaks) {
    const auto valid = [] {
        tools::LayoutFileSpec spec;
        spec.chunks.push_back(FixedChunk(0, 2, 4, 0, {tools::LayoutText("a"), tools::LayoutText("bb")}));
        return tools::BuildLayoutFile(spec);
    };
    // Chunk 0 starts after the 8-byte prefix and the 68-byte block.
    constexpr size_t kChunk = 76;
    auto put32 = [](std::vector<uint8_t>& f, size_t at, uint32_t v) { std::memcpy(f.data() + at, &v, 4); };
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    const Case cases[] = {
        {"wrong magic", [](auto& f) { f[0] = 'X'; }},
        {"short prefix", [](auto& f) { f.resize(40); }},
        {"no chunk 0 among the counted chunks", [&](auto& f) { put32(f, 8 + 4, 0); }},
        {"chunk total below its header", [&](auto& f) { put32(f, kChunk + 4, 27); }},
        {"chunk of only a header", [&](auto& f) { put32(f, kChunk + 4, 28); put32(f, kChunk + 8, 0); put32(f, kChunk + 12, 0); }},
        {"areas larger than the body", [&](auto& f) { put32(f, kChunk + 8, 1000); }},
        {"body longer than the file", [&](auto& f) { put32(f, kChunk + 4, 100000); put32(f, kChunk + 8, 99000); }},
        {"table directory past the body", [&](auto& f) { put32(f, kChunk + 24, 5000); }},
        {"table record count past the body", [&](auto& f) { put32(f, kChunk + 28 + 8 + 4, 0x40000000); }},
        {"record size past the body", [&](auto& f) { put32(f, kChunk + 28 + 8 + 12 + 8, 0x7FFFFFF0); }},
        {"record offset past the body", [&](auto& f) { put32(f, kChunk + 28 + 8 + 12 + 4, 0x1000); }},
        {"truncated body", [](auto& f) { f.resize(f.size() - 3); }},
    };
    for (const Case& c : cases) {
        file = valid();
        c.damage(file);
        {
            CLayoutFileReader reader(&heap.heap, nullptr);
            EXPECT_FALSE(Open(reader)) << c.name;
        }
        EXPECT_EQ(heap.heap.GetUsedBlockCount(), baseline) << c.name;
    }
    file = valid();
    CLayoutFileReader reader(&heap.heap, nullptr);
    EXPECT_TRUE(Open(reader)) << "the undamaged file opens";
}

TEST_F(ReaderFixture, ABodyLongerThanTheStreamIsRefusedBeforeItsAllocation) {
    tools::LayoutFileSpec spec;
    spec.chunks.push_back(FixedChunk(0, 2, 4, 0, {tools::LayoutText("a")}));
    file = tools::BuildLayoutFile(spec);
    constexpr size_t kChunk = 76;  // after the 8-byte prefix and the 68-byte block
    const uint32_t total = 100000, area = 99000;
    std::memcpy(file.data() + kChunk + 4, &total, 4);
    std::memcpy(file.data() + kChunk + 8, &area, 4);
    test::SystemHeap counted;
    {
        CLayoutFileReader reader(&counted, &counted);
        EXPECT_FALSE(Open(reader));
    }
    EXPECT_LT(counted.largestRequest, uint64_t{area}) << "no block of the claimed body was asked for";
    EXPECT_EQ(counted.liveBlocks, 0);
}

TEST_F(ReaderFixture, AnUnrelatedChunkAfterChunkZeroIsSeenByTheCaller) {
    tools::LayoutFileSpec spec;
    spec.chunks.push_back(FixedChunk(0, 1, 4));
    spec.chunks.push_back(FixedChunk(7, 1, 4));
    spec.chunks.push_back(FixedChunk(1, 1, 4));
    file = tools::BuildLayoutFile(spec);
    CLayoutFileReader reader(&heap.heap, nullptr);
    ASSERT_TRUE(Open(reader));
    ASSERT_TRUE(reader.NextChunk());
    EXPECT_NE(reader.Chunk().id, 1u) << "the builder refuses this order";
}

TEST_F(ReaderFixture, ABodyTheHeapRefusesComesFromTheFallback) {
    tools::LayoutFileSpec spec;
    spec.chunks.push_back(FixedChunk(0, 1, 4000, 0, {tools::LayoutText("n")}));
    file = tools::BuildLayoutFile(spec);
    scl_test::SclTestHeap tiny{2048};
    CLayoutFileReader reader(&tiny.heap, &heap.heap);
    ASSERT_TRUE(Open(reader));
    EXPECT_TRUE(heap.heap.Contains(reader.Body()));
    EXPECT_EQ(reader.Tables().RecordSize(0, 0), 1u);
}

} // namespace layout_file_reader_test
