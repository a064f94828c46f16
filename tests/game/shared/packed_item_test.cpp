// Decoding a compressed item of a packed file read through its own reader: the round trip
// in both byte orders, and every refusal leaving nothing allocated.

#include "game/shared/packed_item.h"

#include "engine/core/memory/memory_allocator.h"
#include "engine/file/game/file_reader.h"
#include "engine/file/game/game_services.h"
#include "game/shared/data_file_index.h"
#include "tests/engine/file/game/game_file_fixture.h"
#include "tools/base/link_data_writer.h"
#include "tools/base/packed_data_file_writer.h"

#include <gtest/gtest.h>

#include <vector>

namespace packed_item_test {

// The packed file "pack.bin" of a stored file and a compressed one, and a table over all of it.
struct PackedItemFixture : ::testing::Test {
    test::GameFileSystem game;
    std::vector<uint8_t> plain = test::PatternBytes(300, 7);
    std::vector<uint8_t> data = test::PatternBytes(5000, 11);
    std::vector<uint8_t> packed;
    SDataFileIndex table;

    void Write(bool bigEndian) {
        packed = tools::PackedDataFile({plain, tools::ChunkedEntry(data, 1024)}, bigEndian);
        game.WriteFile("pack.bin", packed);
        table.block = packed.data();
        table.blockBytes = static_cast<uint32_t>(packed.size());
        table.loaded = 1;
        table.constantOne = 1;
        table.bigEndian = bigEndian ? 1 : 0;
    }
};

TEST_F(PackedItemFixture, ACompressedItemDecodesFromTheFileInEitherByteOrder) {
    for (bool bigEndian : {false, true}) {
        Write(bigEndian);
        CFileReader reader("./pack.bin");
        reader.SetPackedFile(true);
        const uint64_t before = GameFileDataHeap()->GetUsedSize();
        SPackedItem item;
        ASSERT_TRUE(DecodePackedItem(&item, &reader, &table, 1)) << bigEndian;
        ASSERT_EQ(item.size, data.size());
        EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(item.buffer), static_cast<uint8_t*>(item.buffer) + item.size),
                  data);
        GameFileDataHeap()->Free(item.buffer);
        EXPECT_EQ(GameFileDataHeap()->GetUsedSize(), before);
    }
}

TEST_F(PackedItemFixture, RefusalsAllocateNothing) {
    Write(false);
    CFileReader reader("./pack.bin");
    const uint64_t before = GameFileDataHeap()->GetUsedSize();
    SPackedItem item;
    EXPECT_FALSE(DecodePackedItem(&item, &reader, &table, 1)) << "not marked as a packed file";
    reader.SetPackedFile(true);
    EXPECT_FALSE(DecodePackedItem(&item, &reader, &table, 2)) << "past the table";
    EXPECT_FALSE(DecodePackedItem(&item, &reader, &table, 0)) << "a stored item has no chunk header";
    SDataFileIndex indexOnly = table;
    indexOnly.blockBytes = 4 + 2 * 8;  // the index alone: the header is not held
    EXPECT_FALSE(DecodePackedItem(&item, &reader, &indexOnly, 1));
    // A header the table holds that does not match the file: the decode fails and frees.
    game.WriteFile("pack.bin", std::vector<uint8_t>(packed.size(), 0));
    EXPECT_FALSE(DecodePackedItem(&item, &reader, &table, 1)) << "the file's chunks are gone";
    EXPECT_EQ(item.buffer, nullptr);
    EXPECT_EQ(GameFileDataHeap()->GetUsedSize(), before);
}

} // namespace packed_item_test
