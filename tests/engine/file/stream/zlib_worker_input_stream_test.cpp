// Tests of engine/file/stream/zlib_worker_input_stream.cpp over chunk streams written by the data
// builder: whole streams at several worker counts, far skips that drop chunks unread,
// unterminated, truncated and corrupt sources, oversized chunks and restarts. The worker
// threads are real, so the suite runs under ThreadSanitizer too.

#include "engine/file/stream/zlib_worker_input_stream.h"

#include "engine/file/stream/input_stream_memory.h"
#include "tests/engine/core/core_services_fixture.h"
#include "tools/base/binary_writer.h"
#include "tools/base/zlib_chunks.h"
#include "platform/os/system/fault_injection.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace zlib_worker_input_stream_test {

namespace {

constexpr uint32_t kChunk = 16384;

std::vector<uint8_t> Payload(size_t size, uint32_t seed = 7) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i / 3) ^ (random() % 8));
    return bytes;
}

// A memory stream that notes when it is closed.
class SourceStream final : public jxgl::IInputStream {
public:
    explicit SourceStream(const std::vector<uint8_t>& bytes) {
        jxgl::OpenMemoryInputStream(m_memory, bytes.data(), 0, bytes.size());
    }
    void Close() override {
        ++closes;
        m_memory.Close();
    }
    uint64_t Skip(uint64_t count) override { return m_memory.Skip(count); }
    bool ReadByte(uint8_t& out) override { return m_memory.ReadByte(out); }
    uint64_t ReadBytes(void* buffer, uint64_t offset, uint64_t length) override {
        return m_memory.ReadBytes(buffer, offset, length);
    }
    int closes = 0;

private:
    jxgl::CMemoryInputStream m_memory;
};

std::vector<uint8_t> ReadAll(jxgl::IInputStream& stream, uint64_t ask) {
    std::vector<uint8_t> out(ask);
    out.resize(stream.ReadBytes(out.data(), 0, ask));
    return out;
}

class ZlibWorkerStreamThread : public ::testing::Test {
protected:
    test::ServicesInBlock services{std::size_t{4} << 20};
};

TEST_F(ZlibWorkerStreamThread, ReadsWholeStreamsAtEveryWorkerCount) {
    const auto payload = Payload(2 * kChunk + 100);
    const auto chunks = tools::ZlibChunks(payload, kChunk);
    for (int32_t workers : {1, 2, 3, 5}) {
        SCOPED_TRACE(workers);
        jxgl::CZlibWorkerInputStream stream;
        ASSERT_TRUE(stream.Create(kChunk, workers, nullptr, nullptr));
        SourceStream source(chunks);
        ASSERT_TRUE(stream.Start(&source, kChunk));
        EXPECT_EQ(ReadAll(stream, 40000), payload) << "a read of 40000 returns the 32868 there are";
        uint8_t byte = 0;
        EXPECT_FALSE(stream.ReadByte(byte));
        stream.Close();
        EXPECT_EQ(source.closes, 1);
        stream.Stop();
    }
}

TEST_F(ZlibWorkerStreamThread, SmallReadsAndBytesCrossChunkBoundaries) {
    const auto payload = Payload(5 * 1000 + 17);
    const auto chunks = tools::ZlibChunks(payload, 1000);
    jxgl::CZlibWorkerInputStream stream;
    ASSERT_TRUE(stream.Create(4096, 2, nullptr, nullptr));
    SourceStream source(chunks);
    ASSERT_TRUE(stream.Start(&source, 1000));
    std::vector<uint8_t> got;
    uint8_t byte = 0;
    for (int i = 0; i < 777; ++i) {
        ASSERT_TRUE(stream.ReadByte(byte));
        got.push_back(byte);
    }
    for (;;) {
        std::vector<uint8_t> piece = ReadAll(stream, 333);
        got.insert(got.end(), piece.begin(), piece.end());
        if (piece.size() < 333) break;
    }
    EXPECT_EQ(got, payload);
}

TEST_F(ZlibWorkerStreamThread, FarSkipDropsChunksInTheSourceWithoutInflating) {
    const auto payload = Payload(6 * kChunk);
    tools::BinaryWriter writer;
    const std::vector<size_t> records = tools::WriteZlibChunks(writer, payload, kChunk);
    // Damage the third chunk's zlib data: a skip that inflated it would lose its bytes.
    std::vector<uint8_t> chunks = writer.Data();
    for (size_t i = records[2] + 4; i < records[3]; ++i) chunks[i] ^= 0x5A;

    jxgl::CZlibWorkerInputStream stream;
    ASSERT_TRUE(stream.Create(kChunk, 2, nullptr, nullptr));
    SourceStream source(chunks);
    ASSERT_TRUE(stream.Start(&source, kChunk));
    EXPECT_EQ(stream.Skip(50000), 50000u);
    const auto rest = ReadAll(stream, payload.size());
    EXPECT_EQ(rest, std::vector<uint8_t>(payload.begin() + 50000, payload.end()))
        << "848 bytes into the fourth chunk, and every later byte";
}

TEST_F(ZlibWorkerStreamThread, SkipsOfEveryShapeLandWhereReadsWould) {
    const auto payload = Payload(9 * 1000 + 500);
    const auto chunks = tools::ZlibChunks(payload, 1000);
    struct Case {
        int32_t workers;
        uint64_t first;  // bytes read before the skip
        uint64_t skip;
    };
    const Case cases[] = {{1, 0, 0}, {1, 10, 5000}, {2, 999, 1}, {2, 0, 1000}, {3, 1, 6999},
                          {2, 500, 8000}, {2, 500, 20000}};
    for (const Case& test : cases) {
        SCOPED_TRACE(::testing::Message() << test.workers << " workers, read " << test.first
                                          << ", skip " << test.skip);
        jxgl::CZlibWorkerInputStream stream;
        ASSERT_TRUE(stream.Create(1000, test.workers, nullptr, nullptr));
        SourceStream source(chunks);
        ASSERT_TRUE(stream.Start(&source, 1000));
        ASSERT_EQ(ReadAll(stream, test.first).size(), test.first);
        const uint64_t skipped = stream.Skip(test.skip);
        const uint64_t at = std::min<uint64_t>(test.first + test.skip, payload.size());
        // Past the end the count may include a dropped last chunk as a whole one.
        if (at < payload.size()) EXPECT_EQ(skipped, at - test.first);
        else EXPECT_GE(skipped, at - test.first);
        EXPECT_EQ(ReadAll(stream, payload.size()), std::vector<uint8_t>(payload.begin() + at, payload.end()));
    }
}

TEST_F(ZlibWorkerStreamThread, DamagedSourcesGiveWhatInflated) {
    const auto payload = Payload(4 * 1000);
    tools::BinaryWriter writer;
    const std::vector<size_t> records = tools::WriteZlibChunks(writer, payload, 1000);
    const std::vector<uint8_t>& whole = writer.Data();
    auto slice = [&](size_t from, size_t to) { return std::vector<uint8_t>(payload.begin() + from, payload.begin() + to); };
    auto cat = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };

    std::vector<uint8_t> unterminated(whole.begin(), whole.end() - 4);
    std::vector<uint8_t> truncated(whole.begin(), whole.begin() + records[2] + 10);
    std::vector<uint8_t> corrupt = whole;
    corrupt[records[1] + 4 + 8] ^= 0xFF;
    std::vector<uint8_t> oversized(whole.begin(), whole.begin() + records[1]);
    tools::BinaryWriter huge;
    huge.U32(0xFFFFFFF0u);  // far beyond a worker's input buffer
    huge.Bytes(std::span(whole).subspan(records[1]));
    oversized = cat(oversized, huge.Data());

    struct Case {
        const char* name;
        std::vector<uint8_t> source;
        std::vector<uint8_t> expected;  // everything read, in order, over repeated reads
    };
    const Case cases[] = {
        {"no terminating length", unterminated, payload},
        {"cut inside the third chunk", truncated, slice(0, 2000)},
        {"second chunk corrupt", corrupt, cat(slice(0, 1000), slice(2000, 4000))},
        {"second chunk longer than a worker holds", oversized, slice(0, 1000)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        jxgl::CZlibWorkerInputStream stream;
        ASSERT_TRUE(stream.Create(1000, 2, nullptr, nullptr));
        SourceStream source(test.source);
        ASSERT_TRUE(stream.Start(&source, 1000));
        std::vector<uint8_t> got;
        for (int read = 0; read < 6; ++read) got = cat(got, ReadAll(stream, 10000));
        EXPECT_EQ(got, test.expected);
    }
}

TEST_F(ZlibWorkerStreamThread, RefusalsRestartAndStop) {
    EXPECT_EQ(jxgl::CZlibWorkerInputStream::GetMemorySize(16384, 2), 2u * 64 + 2u * (16384 + 19664) + 128);

    jxgl::CZlibWorkerInputStream stream;
    std::vector<uint8_t> empty;
    SourceStream nothing(empty);
    EXPECT_FALSE(stream.Start(&nothing, 1000)) << "no memory before Create";
    EXPECT_FALSE(stream.Create(0, 2, nullptr, nullptr));
    EXPECT_FALSE(stream.Create(1000, 0, nullptr, nullptr));
    EXPECT_FALSE(stream.Create(1000, jxgl::CZlibWorkerInputStream::kMaxWorkers + 1, nullptr, nullptr));
    platform::os::InjectCreationFailures(platform::os::OsObjectKind::Thread, 1);
    EXPECT_FALSE(stream.Create(1000, 2, nullptr, nullptr));
    platform::os::InjectCreationFailures(platform::os::OsObjectKind::Thread, 0);
    EXPECT_EQ(services.Allocator().GetUsedSizeByTag(3), 0u) << "a failed Create keeps nothing";

    ASSERT_TRUE(stream.Create(kChunk, 2, nullptr, nullptr));
    EXPECT_GE(services.Allocator().GetUsedSizeByTag(3), jxgl::CZlibWorkerInputStream::GetMemorySize(kChunk, 2));
    const auto payload = Payload(kChunk + 5);
    const auto chunks = tools::ZlibChunks(payload, kChunk);
    SourceStream source(chunks);
    EXPECT_FALSE(stream.Start(&source, kChunk + 1)) << "chunk size above the maximum";
    EXPECT_FALSE(stream.Start(&nothing, kChunk)) << "no first length word";
    EXPECT_FALSE(stream.Start(nullptr, kChunk));
    EXPECT_EQ(ReadAll(stream, 10).size(), 0u) << "not started";
    EXPECT_EQ(stream.Skip(10), 0u);

    ASSERT_TRUE(stream.Start(&source, kChunk));
    EXPECT_EQ(ReadAll(stream, 100).size(), 100u);
    SourceStream second(chunks);
    ASSERT_TRUE(stream.Start(&second, kChunk)) << "a second start closes the first source";
    EXPECT_EQ(source.closes, 1);
    EXPECT_EQ(ReadAll(stream, payload.size() + 1), payload);

    stream.Stop();
    EXPECT_EQ(stream.GetWorkerCount(), 0);
    EXPECT_EQ(services.Allocator().GetUsedSizeByTag(3), 0u);
    EXPECT_EQ(ReadAll(stream, 10).size(), 0u);
}

TEST_F(ZlibWorkerStreamThread, DestructionStopsAStartedStream) {
    const auto payload = Payload(3 * 1000);
    const auto chunks = tools::ZlibChunks(payload, 1000);
    SourceStream source(chunks);
    {
        jxgl::CZlibWorkerInputStream stream;
        ASSERT_TRUE(stream.Create(1000, 3, nullptr, nullptr));
        ASSERT_TRUE(stream.Start(&source, 1000));  // every worker busy with a chunk
    }
    EXPECT_EQ(services.Allocator().GetUsedSizeByTag(3), 0u);
}

}  // namespace

}  // namespace zlib_worker_input_stream_test
