// Tests of engine/core/base/bump_arena.cpp: aligned blocks front to back, the padding that is
// committed even when the block then does not fit, and requests that would pass the end.

#include "engine/core/base/bump_arena.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace bump_arena_test {

TEST(BumpArena, AlignedBlocksUntilTheBlockIsUsedUp) {
    alignas(16) static std::uint8_t block[64];
    const auto base = reinterpret_cast<std::uint64_t>(block);
    jxgl::SBumpArena arena{base, 0, sizeof block};
    EXPECT_EQ(jxgl::BumpAllocate(&arena, 16, 16), block) << "a fresh aligned arena hands out its base";
    EXPECT_EQ(arena.used, 16u);
    EXPECT_EQ(jxgl::BumpAllocate(&arena, 3, 1), block + 16);
    // 16-byte alignment from 19: 13 bytes of padding, then the block at 32.
    EXPECT_EQ(jxgl::BumpAllocate(&arena, 8, 16), block + 32);
    EXPECT_EQ(arena.used, 40u);
    EXPECT_EQ(jxgl::BumpAllocate(&arena, 64 - 40 + 1, 1), nullptr) << "one byte more than is left";
    EXPECT_EQ(arena.used, 40u);
    // The padding to 48 fits and stays committed; the 32 bytes after it do not.
    EXPECT_EQ(jxgl::BumpAllocate(&arena, 32, 16), nullptr);
    EXPECT_EQ(arena.used, 48u);
    EXPECT_EQ(jxgl::BumpAllocate(&arena, 16, 16), block + 48);
    EXPECT_EQ(arena.used, 64u);
    EXPECT_EQ(jxgl::BumpAllocate(&arena, 1, 1), nullptr);
    // Sizes near the top of the address range are refused, not wrapped around.
    arena.used = 0;
    EXPECT_EQ(jxgl::BumpAllocate(&arena, ~std::uint64_t{0}, 1), nullptr);
    EXPECT_EQ(arena.used, 0u);
}

} // namespace bump_arena_test
