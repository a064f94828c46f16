// Tests of engine/file/stream/input_stream.cpp and input_stream_memory.cpp: the interface's default
// operations and the memory stream's reads, skips, seeks and refusals.

#include "engine/file/stream/input_stream.h"
#include "engine/file/stream/input_stream_memory.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <numeric>
#include <vector>

namespace input_stream_test {

namespace {

// A stream that implements only ReadByte, so Skip and ReadBytes are the interface's defaults.
class ByteOnlyStream final : public jxgl::IInputStream {
public:
    explicit ByteOnlyStream(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    bool ReadByte(uint8_t& out) override {
        ++calls;
        if (m_at >= m_bytes.size()) return false;
        out = m_bytes[m_at++];
        return true;
    }
    int calls = 0;

private:
    std::vector<uint8_t> m_bytes;
    size_t m_at = 0;
};

std::vector<uint8_t> Counting(size_t size) {
    std::vector<uint8_t> bytes(size);
    std::iota(bytes.begin(), bytes.end(), uint8_t{1});
    return bytes;
}

TEST(InputStream, DefaultOperationsStopAtTheFirstFailedByte) {
    ByteOnlyStream stream(Counting(5));
    EXPECT_EQ(stream.Skip(3), 3u);
    EXPECT_EQ(stream.Skip(10), 2u) << "two bytes were left";
    EXPECT_EQ(stream.calls, 6) << "one failed ReadByte ends the skip";

    ByteOnlyStream reader(Counting(4));
    std::array<uint8_t, 8> buffer{};
    EXPECT_EQ(reader.ReadBytes(buffer.data(), 2, 6), 4u);
    EXPECT_EQ(buffer, (std::array<uint8_t, 8>{0, 0, 1, 2, 3, 4, 0, 0})) << "bytes land at the offset";
    EXPECT_EQ(reader.ReadBytes(buffer.data(), 0, 3), 0u);
    reader.Close();  // the default does nothing
}

TEST(MemoryInputStream, ReadsSkipsAndSeeksWithinTheBlock) {
    const auto block = Counting(20);
    jxgl::CMemoryInputStream stream;
    uint8_t byte = 0;
    EXPECT_FALSE(stream.ReadByte(byte)) << "a new stream is empty";
    EXPECT_EQ(stream.Skip(1), 0u);

    ASSERT_TRUE(jxgl::OpenMemoryInputStream(stream, block.data(), 4, 10));  // bytes 5..14
    ASSERT_TRUE(stream.ReadByte(byte));
    EXPECT_EQ(byte, 5);
    std::array<uint8_t, 4> buffer{};
    EXPECT_EQ(stream.ReadBytes(buffer.data(), 1, 3), 3u);
    EXPECT_EQ(buffer, (std::array<uint8_t, 4>{0, 6, 7, 8}));
    EXPECT_EQ(stream.Skip(2), 2u);
    EXPECT_EQ(stream.GetPosition(), 6u);
    EXPECT_EQ(stream.Skip(10), 4u) << "four bytes were left";
    EXPECT_EQ(stream.GetPosition(), 10u);
    EXPECT_FALSE(stream.ReadByte(byte));
    EXPECT_EQ(stream.ReadBytes(buffer.data(), 0, 4), 0u);

    EXPECT_EQ(jxgl::SeekMemoryInputStream(stream, 3), 3u);
    ASSERT_TRUE(stream.ReadByte(byte));
    EXPECT_EQ(byte, 8);
    EXPECT_EQ(jxgl::SeekMemoryInputStream(stream, 1000), 10u) << "past the end gives the size";

    stream.Close();
    EXPECT_EQ(stream.GetStart(), nullptr);
    EXPECT_EQ(stream.GetSize(), 0u);
    EXPECT_EQ(stream.GetPosition(), 0u);
}

TEST(MemoryInputStream, OpeningANullBlockLeavesTheStreamAsItWas) {
    const auto block = Counting(8);
    jxgl::CMemoryInputStream stream;
    ASSERT_TRUE(jxgl::OpenMemoryInputStream(stream, block.data(), 0, block.size()));
    stream.Skip(3);
    EXPECT_FALSE(jxgl::OpenMemoryInputStream(stream, nullptr, 0, 100));
    EXPECT_EQ(stream.GetStart(), block.data());
    EXPECT_EQ(stream.GetSize(), 8u);
    EXPECT_EQ(stream.GetPosition(), 3u);
}

}  // namespace

}  // namespace input_stream_test
