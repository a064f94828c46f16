// Tests of engine/file/stream/input_stream_file.cpp and input_stream_g1lp.cpp: a file stream over a
// real file system in a temporary folder (reads, skips past the end, refusals), and the G1LP
// loader over memory, file and unsized streams, including sizes the bytes do not back.

#include "engine/file/stream/input_stream_file.h"
#include "engine/file/stream/input_stream_g1lp.h"
#include "engine/file/stream/input_stream_memory.h"

#include "engine/core/memory/memory_allocator.h"
#include "engine/file/fs/file_system.h"
#include "tests/engine/file/file_system_fixture.h"
#include "tools/base/binary_writer.h"
#include "tools/base/data_set.h"
#include "tools/base/zlib_chunks.h"
#include "engine/file/stream/zlib_worker_input_stream.h"
#include "tests/engine/core/core_services_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

namespace input_stream_file_test {

namespace {

std::vector<uint8_t> Counting(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 5 + 1);
    return bytes;
}

// A G1LP image: the header (magic, version, size word, zero padding to 64) and a body.
std::vector<uint8_t> G1lp(uint32_t version, const std::vector<uint8_t>& body, int64_t sizeAdjust = 0) {
    tools::BinaryWriter w;
    w.FourCC("PL1G");
    w.U32(version);
    w.U32(static_cast<uint32_t>(int64_t(64 + body.size()) + sizeAdjust));
    while (w.Size() < 64) w.U8(0);
    w.Bytes(body);
    return w.Data();
}

// A stream that only knows ReadByte: the loader cannot ask it how much it holds.
class UnsizedStream final : public jxgl::IInputStream {
public:
    explicit UnsizedStream(const std::vector<uint8_t>& bytes) {
        jxgl::OpenMemoryInputStream(m_memory, bytes.data(), 0, bytes.size());
    }
    bool ReadByte(uint8_t& out) override { return m_memory.ReadByte(out); }
    uint64_t ReadBytes(void* buffer, uint64_t offset, uint64_t length) override {
        return m_memory.ReadBytes(buffer, offset, length);
    }

private:
    jxgl::CMemoryInputStream m_memory;
};

// An engine heap over a block of its own.
class Heap {
public:
    explicit Heap(size_t size) : m_block(size) { EXPECT_TRUE(heap.Initialize(m_block.data(), size, 4, 4, 16)); }
    ~Heap() { heap.Detach(); }
    jxgl::CMemoryAllocator heap;

private:
    std::vector<uint8_t> m_block;
};

// The hard-disk device over a temporary folder, its "game" folder mounted as "DATA:".
class FileStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(files.CreateResult(), 0);
        ASSERT_EQ(files->Mount(u"C:\\game", u"DATA:"), 0);
        fs = files.Get();
    }
    void Write(const char* name, const std::vector<uint8_t>& bytes) {
        tools::WriteFileWhole(files.Root() / "game" / name, bytes);
    }

    test::FileSystemInBlock files{jxgl::kFileSystemHdd};
    jxgl::CFileSystem* fs = nullptr;
};

TEST_F(FileStreamTest, ReadsSkipsAndClosesThroughTheFileSystem) {
    const auto bytes = Counting(1000);
    Write("data.bin", bytes);
    jxgl::CFileInputStream stream;
    ASSERT_TRUE(jxgl::OpenFileInputStream(stream, u"DATA:data.bin", 0, 2, 0, fs));
    EXPECT_NE(stream.GetHandle(), 0u);
    EXPECT_EQ(jxgl::GetFileInputStreamSize(stream), 1000u);

    uint8_t byte = 0;
    ASSERT_TRUE(stream.ReadByte(byte));
    EXPECT_EQ(byte, bytes[0]);
    std::vector<uint8_t> buffer(20, 0);
    EXPECT_EQ(stream.ReadBytes(buffer.data(), 10, 10), 10u);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + 10, buffer.end()),
              std::vector<uint8_t>(bytes.begin() + 1, bytes.begin() + 11));
    EXPECT_EQ(stream.Skip(489), 489u);
    EXPECT_EQ(stream.Skip(5000), 500u) << "a skip past the end stops at the end";
    EXPECT_EQ(stream.Skip(1), 0u);
    EXPECT_FALSE(stream.ReadByte(byte));
    EXPECT_EQ(stream.ReadBytes(buffer.data(), 0, 20), 0u);

    stream.Close();
    EXPECT_EQ(stream.GetHandle(), 0u);
    EXPECT_EQ(stream.ReadBytes(buffer.data(), 0, 20), 0u);
    stream.Close();  // twice is harmless
}

TEST_F(FileStreamTest, FailedOpensLeaveAClosedStream) {
    Write("data.bin", Counting(10));
    jxgl::CFileInputStream stream;
    ASSERT_TRUE(jxgl::OpenFileInputStream(stream, "DATA:data.bin", 0, 2, 0, fs));
    EXPECT_FALSE(jxgl::OpenFileInputStream(stream, u"DATA:missing.bin", 0, 2, 0, fs));
    EXPECT_EQ(stream.GetHandle(), 0u) << "the earlier file was closed first";
    EXPECT_FALSE(jxgl::OpenFileInputStream(stream, u"NOPE:data.bin", 0, 2, 0, fs));
    EXPECT_FALSE(jxgl::OpenFileInputStream(stream, u"DATA:data.bin", 0, 2, 0, nullptr))
        << "no services, no file system";
    EXPECT_EQ(jxgl::GetFileInputStreamSize(stream), 0u);
    uint8_t byte = 0;
    EXPECT_FALSE(stream.ReadByte(byte));
    EXPECT_EQ(stream.Skip(4), 0u);
}

TEST_F(FileStreamTest, LoadsAG1LPFileAndRefusesOneLongerThanTheFile) {
    Heap heap(1 << 20);
    const auto body = Counting(3000);
    Write("good.g1lp", G1lp(82, body));
    Write("short.g1lp", G1lp(82, body, 100000));
    jxgl::CFileInputStream stream;

    ASSERT_TRUE(jxgl::OpenFileInputStream(stream, u"DATA:good.g1lp", 0, 2, 0, fs));
    auto* block = static_cast<uint8_t*>(jxgl::LoadG1LPFile(stream, heap.heap, 32));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    EXPECT_EQ(std::vector<uint8_t>(block + 32, block + 32 + 64 + 3000), G1lp(82, body));
    heap.heap.Free(block);

    ASSERT_TRUE(jxgl::OpenFileInputStream(stream, u"DATA:short.g1lp", 0, 2, 0, fs));
    EXPECT_EQ(jxgl::LoadG1LPFile(stream, heap.heap, 0), nullptr);
    EXPECT_EQ(heap.heap.GetUsedBlockCount(), 0u);
}

// The worker-thread stream reading a chunk file through a file stream, as resource loading does.
class FileStreamThreadTest : public FileStreamTest {
protected:
    test::ServicesInBlock services{std::size_t{2} << 20};
};

TEST_F(FileStreamThreadTest, WorkerStreamInflatesAChunkFileRoundTrip) {
    const auto payload = Counting(5 * 16384 + 321);
    Write("chunks.bin", tools::ZlibChunks(payload, 16384, {.terminate = false}));
    jxgl::CFileInputStream file;
    ASSERT_TRUE(jxgl::OpenFileInputStream(file, u"DATA:chunks.bin", 0, 2, 0, fs));
    jxgl::CZlibWorkerInputStream stream;
    ASSERT_TRUE(stream.Create(16384, 2, nullptr, nullptr));
    ASSERT_TRUE(stream.Start(&file, 16384));
    std::vector<uint8_t> got(payload.size() + 10);
    EXPECT_EQ(stream.Skip(100), 100u);
    got.resize(stream.ReadBytes(got.data(), 0, got.size()));
    EXPECT_EQ(got, std::vector<uint8_t>(payload.begin() + 100, payload.end()));
    stream.Close();
    EXPECT_EQ(file.GetHandle(), 0u) << "closing the stream closes its source";
}

TEST(G1LPLoader, LoadsWholeImagesBehindTheReserve) {
    Heap heap(16 << 20);  // growing needs the old and the new block at once
    const auto small = G1lp(82, Counting(500));
    const auto large = G1lp(90, Counting(3 << 20));  // grows past the first 1 MiB when unsized
    for (const auto* image : {&small, &large}) {
        for (bool sized : {true, false}) {
            SCOPED_TRACE(::testing::Message() << image->size() << (sized ? " sized" : " unsized"));
            jxgl::CMemoryInputStream memory;
            jxgl::OpenMemoryInputStream(memory, image->data(), 0, image->size());
            UnsizedStream unsized(*image);
            jxgl::IInputStream& stream = sized ? static_cast<jxgl::IInputStream&>(memory) : unsized;
            auto* block = static_cast<uint8_t*>(jxgl::LoadG1LPFile(stream, heap.heap, 16));
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(heap.heap.GetBlockTag(block)->requester, 28u);
            EXPECT_TRUE(std::equal(image->begin(), image->end(), block + 16));
            heap.heap.Free(block);
        }
    }
}

TEST(G1LPLoader, RefusesBadHeadersAndUnbackedSizes) {
    Heap heap(4 << 20);
    const auto body = Counting(200);
    const auto good = G1lp(82, body);
    std::vector<uint8_t> wrongMagic = G1lp(82, body);
    wrongMagic[0] = 'X';
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"short header", std::vector<uint8_t>(good.begin(), good.begin() + 63)},
        {"wrong magic", wrongMagic},
        {"version 81", G1lp(81, body)},
        {"size word beyond the bytes", G1lp(82, body, 1)},
        {"size word of 4 GiB", G1lp(82, body, 0xFFFFFFFFll - 64 - 200)},
        {"size word below the header", G1lp(82, body, -(64 + 200) + 10)},
    };
    for (const Case& test : cases) {
        for (bool sized : {true, false}) {
            SCOPED_TRACE(::testing::Message() << test.name << (sized ? " sized" : " unsized"));
            jxgl::CMemoryInputStream memory;
            jxgl::OpenMemoryInputStream(memory, test.bytes.data(), 0, test.bytes.size());
            UnsizedStream unsized(test.bytes);
            jxgl::IInputStream& stream = sized ? static_cast<jxgl::IInputStream&>(memory) : unsized;
            heap.heap.ResetPeakUsedSize();
            EXPECT_EQ(jxgl::LoadG1LPFile(stream, heap.heap, 8), nullptr);
            EXPECT_EQ(heap.heap.GetUsedBlockCount(), 0u) << "nothing stays allocated";
            EXPECT_LE(heap.heap.GetPeakUsedSize(), (uint64_t{1} << 20) + 64)
                << "the size word alone never sizes the block";
        }
    }
}

}  // namespace

}  // namespace input_stream_file_test
