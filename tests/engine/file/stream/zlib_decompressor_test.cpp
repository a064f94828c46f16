// Tests of engine/file/stream/zlib_decompressor.cpp over chunk streams written by the data builder:
// whole, empty, skipped, truncated and corrupt blocks, and records that do not fit the lent
// work memory or the output.

#include "engine/file/stream/zlib_decompressor.h"

#include "engine/file/stream/input_stream_memory.h"
#include "tools/base/binary_writer.h"
#include "tools/base/zlib_chunks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace zlib_decompressor_test {

namespace {

// Text-like bytes that compress, with some noise so blocks differ.
std::vector<uint8_t> Payload(size_t size, uint32_t seed = 1) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>("ironvale "[i % 9] + (random() % 4));
    return bytes;
}

struct Decompressed {
    bool ok = false;
    uint64_t size = 0;
    uint64_t consumed = 0;
    std::vector<uint8_t> output;
};

Decompressed DecompressOne(jxgl::CMemoryInputStream& stream, uint64_t blockSize, uint64_t capacity,
                           uint64_t workSize = 0) {
    jxgl::CZlibDecompressor decompressor;
    decompressor.SetBlockSize(blockSize);
    std::vector<uint8_t> work(workSize != 0 ? workSize : decompressor.GetWorkSize());
    Decompressed result;
    result.output.assign(capacity, 0);
    result.size = capacity;
    result.ok = decompressor.Decompress(result.output.data(), result.size, stream, result.consumed,
                                        work.data(), work.size());
    return result;
}

TEST(ZlibDecompressor, WorkSizeIsBlockSizeTimesOnePointTwoPlusSlack) {
    jxgl::CZlibDecompressor decompressor;
    decompressor.SetBlockSize(65536);
    EXPECT_EQ(decompressor.GetBlockSize(), 65536u);
    EXPECT_EQ(decompressor.GetWorkSize(), 78643u + 10240u);
    decompressor.SetBlockSize(0);
    EXPECT_EQ(decompressor.GetWorkSize(), 10240u);
}

TEST(ZlibDecompressor, InflatesEveryBlockOfABuiltStream) {
    const auto payload = Payload(3 * 65536 + 1234);
    const auto chunks = tools::ZlibChunks(payload, 65536);
    jxgl::CMemoryInputStream stream;
    ASSERT_TRUE(jxgl::OpenMemoryInputStream(stream, chunks.data(), 0, chunks.size()));

    std::vector<uint8_t> joined;
    uint64_t consumedTotal = 0;
    for (int block = 0; block < 4; ++block) {
        const Decompressed got = DecompressOne(stream, 65536, 65536);
        ASSERT_TRUE(got.ok) << "block " << block;
        consumedTotal += got.consumed;
        joined.insert(joined.end(), got.output.begin(), got.output.begin() + got.size);
    }
    EXPECT_EQ(joined, payload);
    const Decompressed end = DecompressOne(stream, 65536, 65536);  // the terminating 0
    EXPECT_TRUE(end.ok);
    EXPECT_EQ(end.size, 0u);
    EXPECT_EQ(end.consumed, 4u);
    EXPECT_EQ(consumedTotal + 4, chunks.size());
}

TEST(ZlibDecompressor, RefusesBrokenBlocks) {
    const auto payload = Payload(4000);
    tools::BinaryWriter whole;
    tools::WriteZlibBlock(whole, payload);
    const std::vector<uint8_t>& block = whole.Data();

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        uint64_t capacity;
        uint64_t workSize;     // 0: GetWorkSize
        uint64_t consumed;
    };
    std::vector<uint8_t> corrupt = block;
    corrupt[4 + 10] ^= 0x55;   // inside the deflate data
    std::vector<uint8_t> badChecksum = block;
    badChecksum.back() ^= 0x01;
    std::vector<uint8_t> huge = {0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3};
    const Case cases[] = {
        {"short length word", {block.begin(), block.begin() + 3}, 4000, 0, 3},
        {"truncated data", {block.begin(), block.end() - 5}, 4000, 0, block.size() - 5},
        {"corrupt data", corrupt, 4000, 0, block.size()},
        {"bad checksum", badChecksum, 4000, 0, block.size()},
        {"output too small", block, 3999, 0, block.size()},
        {"length beyond the work memory", huge, 4000, 0, 4},
        {"work memory too small for zlib", block, 4000, block.size(), block.size()},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        jxgl::CMemoryInputStream stream;
        jxgl::OpenMemoryInputStream(stream, test.bytes.data(), 0, test.bytes.size());
        const Decompressed got = DecompressOne(stream, 4000, test.capacity, test.workSize);
        EXPECT_FALSE(got.ok);
        EXPECT_EQ(got.size, 0u);
        EXPECT_EQ(got.consumed, test.consumed);
    }
}

TEST(ZlibDecompressor, NeverWritesPastTheLentWorkMemory) {
    // A record whose length exceeds the work memory by one byte is refused unread, with the
    // bytes behind the work memory untouched.
    const auto payload = Payload(2000);
    tools::BinaryWriter writer;
    tools::WriteZlibBlock(writer, payload, 0);  // stored: longer than the payload
    const uint32_t length = static_cast<uint32_t>(writer.Size() - 4);

    std::vector<uint8_t> work(length - 1 + 64, 0xA5);
    jxgl::CMemoryInputStream stream;
    jxgl::OpenMemoryInputStream(stream, writer.Data().data(), 0, writer.Size());
    jxgl::CZlibDecompressor decompressor;
    std::vector<uint8_t> out(4000);
    uint64_t size = out.size(), consumed = 0;
    EXPECT_FALSE(decompressor.Decompress(out.data(), size, stream, consumed, work.data(), length - 1));
    EXPECT_EQ(consumed, 4u);
    for (size_t i = length - 1; i < work.size(); ++i) ASSERT_EQ(work[i], 0xA5) << i;
    EXPECT_EQ(stream.GetPosition(), 4u) << "the payload stays unread";
}

TEST(ZlibDecompressor, SkipBlocksCountsWholeBlocksOnly) {
    const auto payload = Payload(3 * 1000);
    const auto three = tools::ZlibChunks(payload, 1000, {.terminate = false});
    const auto one = tools::ZlibChunks(std::span(payload).first(1000), 1000, {.terminate = false});
    std::vector<uint8_t> oneAndAHalf = three;
    oneAndAHalf.resize(one.size() + 20);
    jxgl::CZlibDecompressor decompressor;

    struct Case {
        const char* name;
        const std::vector<uint8_t>* bytes;
        int32_t count;
        int32_t result;
        uint64_t consumed;
    };
    const Case cases[] = {
        {"three of three", &three, 3, 3, three.size()},
        {"three of one", &one, 3, -1, one.size()},
        {"cut inside the second", &oneAndAHalf, 3, -1, oneAndAHalf.size()},
        {"none", &three, 0, 0, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        jxgl::CMemoryInputStream stream;
        jxgl::OpenMemoryInputStream(stream, test.bytes->data(), 0, test.bytes->size());
        uint64_t consumed = 99;
        EXPECT_EQ(decompressor.SkipBlocks(test.count, stream, consumed), test.result);
        EXPECT_EQ(consumed, test.consumed);
    }

    // Skipping then inflating lands on the right block.
    jxgl::CMemoryInputStream stream;
    jxgl::OpenMemoryInputStream(stream, three.data(), 0, three.size());
    uint64_t consumed = 0;
    ASSERT_EQ(decompressor.SkipBlocks(2, stream, consumed), 2);
    const Decompressed last = DecompressOne(stream, 1000, 1000);
    ASSERT_TRUE(last.ok);
    EXPECT_EQ(last.output, std::vector<uint8_t>(payload.begin() + 2000, payload.end()));
}

}  // namespace

}  // namespace zlib_decompressor_test
