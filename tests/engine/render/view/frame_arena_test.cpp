#include "engine/render/view/frame_arena.h"

#include <gtest/gtest.h>

namespace frame_arena_test {

TEST(FrameArena, CarvesSixteenByteRoundedBlocksAndRefusesWhatDoesNotFit) {
    alignas(16) std::uint8_t block[64];
    quon::FrameArena arena;
    arena.Reset(block, sizeof(block));
    EXPECT_EQ(arena.Allocate(1), block);
    EXPECT_EQ(arena.Allocate(17), block + 16);
    EXPECT_EQ(arena.used.load(), 48u);
    // 16 bytes remain: a 17-byte request rounds to 32 and is refused; the arena is unchanged.
    EXPECT_EQ(arena.Allocate(17), nullptr);
    EXPECT_EQ(arena.used.load(), 48u);
    EXPECT_EQ(arena.Allocate(16), block + 48);
    EXPECT_EQ(arena.Allocate(0), block + 64);  // an empty request at the very end fits
    EXPECT_EQ(arena.Allocate(1), nullptr);
    // A request near 4 GiB does not wrap past the capacity check.
    arena.Rewind();
    EXPECT_EQ(arena.Allocate(0xFFFFFFF8ull), nullptr);
    EXPECT_EQ(arena.used.load(), 0u);
    // A null block has capacity 0.
    arena.Reset(nullptr, 4096);
    EXPECT_EQ(arena.capacity, 0u);
    EXPECT_EQ(arena.Allocate(16), nullptr);
}

TEST(FrameArena, FrameValuesCarryAPrivateHeaderInFrontOfTheirData) {
    alignas(16) std::uint8_t block[128];
    quon::FrameArena arena;
    arena.Reset(block, sizeof(block));
    void* data = nullptr;
    quon::ValueHeader* header = quon::AllocateFrameValue(&arena, quon::RenderValueFloat3, 3, &data);
    ASSERT_EQ(header, reinterpret_cast<quon::ValueHeader*>(block));
    EXPECT_EQ(data, block + 16);
    EXPECT_EQ(header->typeWord, 3u | (3u << 8) | quon::kValueFormPrivate);
    EXPECT_EQ(arena.used.load(), 16u + 48u);  // 36 bytes of data round to 48
    // Refusals clear the data pointer: a full arena, an unknown type, a count past 24 bits.
    EXPECT_EQ(quon::AllocateFrameValue(&arena, quon::RenderValueMatrix, 1, &data), nullptr);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(quon::AllocateFrameValue(&arena, 29, 1, &data), nullptr);
    EXPECT_EQ(quon::AllocateFrameValue(&arena, quon::RenderValueByte, 0x1000000, &data), nullptr);
}

} // namespace frame_arena_test
