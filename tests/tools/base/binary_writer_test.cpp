#include "tools/base/binary_writer.h"
#include "tools/base/data_set.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace binary_writer_test {

namespace {

TEST(BinaryWriter, WritesLittleEndianValuesAtTheirOffsets) {
    tools::BinaryWriter w;
    EXPECT_EQ(w.FourCC("_DRK"), 0u);
    EXPECT_EQ(w.U16(0x0102), 4u);
    EXPECT_EQ(w.U32(0x03040506), 6u);
    EXPECT_EQ(w.U64(0x0708090A0B0C0D0Eull), 10u);
    EXPECT_EQ(w.F32(1.0f), 18u);
    const std::vector<uint8_t> expected = {'_', 'D', 'R', 'K', 0x02, 0x01, 0x06, 0x05, 0x04,
                                           0x03, 0x0E, 0x0D, 0x0C, 0x0B, 0x0A, 0x09, 0x08,
                                           0x07, 0x00, 0x00, 0x80, 0x3F};
    EXPECT_EQ(w.Data(), expected);
}

TEST(BinaryWriter, AlignsAndPatches) {
    tools::BinaryWriter w;
    w.U8(1);
    EXPECT_EQ(w.Align(4), 4u);
    EXPECT_EQ(w.Align(4), 4u);  // already aligned: nothing added
    const size_t at = w.U32(0);
    w.PatchU32(at, 0xAABBCCDD);
    EXPECT_EQ(w.Data()[4], 0xDD);
    EXPECT_EQ(w.Data()[7], 0xAA);
    EXPECT_THROW(w.PatchU32(6, 0), std::out_of_range);
    EXPECT_THROW(w.FourCC("abc"), std::invalid_argument);
}

TEST(DataSet, WritesFilesWhole) {
    test::TempFolder folder;
    const auto file = folder.Path() / "sub" / "a.bin";
    tools::WriteFileWhole(file, std::vector<uint8_t>{1, 2, 3});
    tools::WriteFileWhole(file, std::vector<uint8_t>{4});
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(bytes, std::vector<char>{4});
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "sub" / "a.bin.tmp"));
}

} // namespace

}  // namespace binary_writer_test
