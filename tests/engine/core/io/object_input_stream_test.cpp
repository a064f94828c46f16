#include "engine/core/io/object_input_stream.h"

#include "engine/core/base/crc32.h"
#include "tests/engine/core/memory_object_files.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace object_input_stream_test {

namespace {

using namespace quon;
using testing_support::CMemoryObjectFiles;

std::vector<uint8_t> Counting(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 13 + 1);
    return v;
}

TEST(ObjectInputStream, FileStreamTracksPositionOverRangesAndClosedStreamsAnswerZero) {
    CMemoryObjectFiles files;
    files.files["pkg.rdb"] = Counting(5000);
    CVirtualFileInputStream whole;
    ASSERT_NE(whole.OpenFile(&files, "pkg.rdb", 0, 2, nullptr), 0u);
    CVirtualFileInputStream range;
    ASSERT_NE(range.OpenRange(&files, whole.GetHandle(), 1000, 300, 0, 2), 0u);
    EXPECT_EQ(range.GetPosition(), 1000u);
    uint8_t b = 0;
    ASSERT_TRUE(range.ReadByte(b));
    EXPECT_EQ(b, files.files["pkg.rdb"][1000]);
    EXPECT_EQ(range.Skip(1000), 299u);  // only what the range holds
    EXPECT_EQ(range.GetPosition(), 1300u);
    EXPECT_FALSE(range.ReadByte(b));
    range.Close();
    EXPECT_EQ(range.Skip(1), 0u);
    EXPECT_EQ(range.ReadBytes(&b, 0, 1), 0u);

    CVirtualFileInputStream missing;
    EXPECT_EQ(missing.OpenFile(&files, "nope.rdb", 0, 2, nullptr), 0u);
    files.files["root/nope.rdb"] = {1};
    const char* const roots[] = {"elsewhere", "root", nullptr};
    EXPECT_NE(missing.OpenFile(&files, "nope.rdb", 0, 2, roots), 0u);
}

TEST(ObjectInputStream, BufferedStreamReadsLargeRequestsDirectly) {
    CMemoryObjectFiles files;
    const std::vector<uint8_t> data = Counting(5000);
    files.files["f"] = data;
    CBufferedVirtualFileInputStream stream;
    ASSERT_NE(stream.OpenFile(&files, "f", 0, 2, nullptr), 0u);
    std::vector<uint8_t> out(5000);
    EXPECT_EQ(stream.ReadBytes(out.data(), 0, 1024), 1024u);  // exactly 1024 with an empty buffer
    EXPECT_EQ(stream.GetRefillCount(), 0u);
    EXPECT_EQ(stream.ReadBytes(out.data(), 1024, 10), 10u);
    EXPECT_EQ(stream.GetRefillCount(), 1u);
    EXPECT_EQ(stream.Skip(20), 20u);       // inside the buffer
    EXPECT_EQ(stream.Skip(2000), 2000u);   // past it
    EXPECT_EQ(stream.ReadBytes(out.data(), 3054, 5000), 5000u - 3054u);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 1034, data.begin()));
    EXPECT_TRUE(std::equal(out.begin() + 3054, out.end(), data.begin() + 3054));
}

TEST(ObjectInputStream, LimitedStreamStopsAtItsLimit) {
    CMemoryObjectFiles files;
    files.files["f"] = Counting(100);
    CVirtualFileInputStream file;
    file.OpenFile(&files, "f", 0, 2, nullptr);
    CLimitedInputStream limited;
    limited.Init(&file, 10);
    uint8_t buffer[100];
    EXPECT_EQ(limited.Skip(4), 4u);
    EXPECT_EQ(limited.ReadBytes(buffer, 0, 100), 6u);
    EXPECT_EQ(limited.GetRemaining(), 0u);
    EXPECT_EQ(limited.ReadBytes(buffer, 0, 1), 0u);
    EXPECT_EQ(limited.Skip(1), 0u);
    limited.Close();
    EXPECT_EQ(file.GetHandle(), 0u);  // closing the limited stream closed the chain
}

TEST(ObjectInputStream, CrcStreamFoldsExactlyTheBytesReadAndCoversTheRestOnClose) {
    const std::vector<uint8_t> data = Counting(3000);
    jxgl::CMemoryInputStream memory;
    jxgl::OpenMemoryInputStream(memory, data.data(), 0, data.size());
    uint32_t crc = 0;
    CCrcInputStream stream;
    stream.Init(&memory, data.size(), &crc);
    std::vector<uint8_t> buffer(100, 0xEE);
    ASSERT_EQ(stream.ReadBytes(buffer.data(), 7, 50), 50u);  // placed at buffer + 7
    EXPECT_EQ(crc, jxgl::ComputeCrc32(data.data(), 50, 0));
    EXPECT_EQ(stream.Skip(1000), 1000u);
    stream.Close();
    EXPECT_EQ(crc, jxgl::ComputeCrc32(data.data(), data.size(), 0));

    // An inner stream that ends before the expected length does not keep the close spinning.
    jxgl::OpenMemoryInputStream(memory, data.data(), 0, 10);
    crc = 0;
    stream.Init(&memory, 1u << 30, &crc);
    stream.Close();
    EXPECT_EQ(crc, jxgl::ComputeCrc32(data.data(), 10, 0));
}

TEST(ObjectInputStream, PropertyValueStreamServesTheValueInChunks) {
    const std::vector<uint8_t> data = Counting(200);
    PropertyValue value;
    value.typeCode = MakeTypeCode(1, 200);
    value.data = data.data();
    CPropertyValueInputStream stream(value);
    std::vector<uint8_t> out(200);
    EXPECT_EQ(stream.ReadBytes(out.data(), 0, 30), 30u);
    EXPECT_EQ(stream.Skip(70), 70u);  // past the first 64-byte chunk
    EXPECT_EQ(stream.ReadBytes(out.data(), 100, 500), 100u);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 30, data.begin()));
    EXPECT_TRUE(std::equal(out.begin() + 100, out.end(), data.begin() + 100));
    uint8_t b = 0;
    EXPECT_FALSE(stream.ReadByte(b));
    EXPECT_EQ(stream.Skip(5), 0u);
}

TEST(ObjectInputStream, ReadStreamStringNeedsItsTerminatorWithinTheMaximum) {
    std::vector<uint8_t> text(256, 'a');
    jxgl::CMemoryInputStream memory;
    char buffer[300];
    jxgl::OpenMemoryInputStream(memory, text.data(), 0, text.size());
    EXPECT_EQ(ReadStreamString(memory, buffer, 256), nullptr);
    text[5] = 0;
    jxgl::OpenMemoryInputStream(memory, text.data(), 0, text.size());
    EXPECT_STREQ(ReadStreamString(memory, buffer, 256), "aaaaa");
    jxgl::OpenMemoryInputStream(memory, text.data(), 0, 3);
    EXPECT_EQ(ReadStreamString(memory, buffer, 256), nullptr);  // the stream ends first
}

TEST(ObjectInputStream, LoadStreamOpensSubRangesOfItsResource) {
    CMemoryObjectFiles files;
    files.files["pkg"] = Counting(1000);
    uint64_t package = 0;
    ASSERT_EQ(files.OpenFile("pkg", 1, 2, &package), 0);
    CResourceLoadStream load;
    uint64_t sub = 0;
    EXPECT_EQ(load.OpenSubRange(&sub, 0, 2, 0), CResourceLoadStream::kNoPackageFile);
    load.Set(&files, nullptr, package, 100, 50);
    EXPECT_EQ(load.GetSize(), 50u);
    EXPECT_EQ(load.OpenSubRange(&sub, 0, 2, 50), -1);
    ASSERT_EQ(load.OpenSubRange(&sub, 0, 2, 10), 0);
    EXPECT_EQ(files.GetFileSize(sub), 40u);
    uint8_t b = 0;
    uint64_t got = 0;
    files.ReadFile(sub, &b, 1, &got);
    EXPECT_EQ(b, files.files["pkg"][110]);
    char path[16];
    EXPECT_EQ(load.GetFilePath(path, sizeof(path)), 0);
    EXPECT_STREQ(path, "pkg");
}

} // namespace

}  // namespace object_input_stream_test
