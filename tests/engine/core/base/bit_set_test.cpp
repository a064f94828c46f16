// Tests of engine/core/base/bit_set.cpp: attaching rules, bit placement, word operations over
// caller words (with guard words around them to catch stray writes), storage sizes.

#include "engine/core/base/bit_set.h"

#include <gtest/gtest.h>

#include <array>

namespace bit_set_test {

namespace {

// Words for a set, with one guard word on each side that no operation may touch.
struct GuardedWords {
    static constexpr std::uint32_t kGuard = 0xA5A5A5A5u;
    std::array<std::uint32_t, 6> raw{kGuard, 0, 0, 0, 0, kGuard};
    std::uint32_t* words() { return raw.data() + 1; }
    bool GuardsIntact() const { return raw.front() == kGuard && raw.back() == kGuard; }
};

TEST(BitSet, AttachesOnlyADetachedSetWithBitsAndWords) {
    GuardedWords a, b;
    jxgl::CBitSet set;
    EXPECT_FALSE(set.Attach(0, a.words()));
    EXPECT_FALSE(set.Attach(10, nullptr));
    EXPECT_EQ(set.GetBitCount(), 0u);

    ASSERT_TRUE(set.Attach(33, a.words()));
    EXPECT_EQ(set.GetBitCount(), 33u);
    EXPECT_EQ(set.GetWordCount(), 2u);

    // A second attach changes nothing and answers false.
    EXPECT_FALSE(set.Attach(64, b.words()));
    EXPECT_FALSE(set.AttachFilled(64, 1, b.words()));
    EXPECT_EQ(set.GetWords(), a.words());
    EXPECT_EQ(set.GetBitCount(), 33u);
    EXPECT_EQ(b.raw[1], 0u);

    set.Detach();
    EXPECT_EQ(set.GetBitCount(), 0u);
    EXPECT_EQ(set.GetWords(), nullptr);
    EXPECT_TRUE(set.Attach(64, b.words()));
}

TEST(BitSet, RefusesMoreBitsThanTheWordCountHolds) {
    std::uint32_t word = 0;
    jxgl::CBitSet set;
    EXPECT_FALSE(set.Attach(jxgl::CBitSet::kMaxBitCount + 1, &word));
    EXPECT_EQ(set.GetBitCount(), 0u);
}

TEST(BitSet, BitIIsBitIMod32OfWordIDiv32) {
    GuardedWords w;
    jxgl::CBitSet set;
    ASSERT_TRUE(set.AttachFilled(100, 0, w.words()));
    for (std::uint32_t index : {0u, 5u, 31u, 32u, 99u}) set.SetBit(index, 1);
    EXPECT_EQ(w.words()[0], 0x80000021u);
    EXPECT_EQ(w.words()[1], 0x00000001u);
    EXPECT_EQ(w.words()[3], 0x00000008u);
    EXPECT_TRUE(set.GetBit(31));
    EXPECT_FALSE(set.GetBit(30));

    set.SetBit(5, 0);
    EXPECT_EQ(w.words()[0], 0x80000001u);
    set.SetBit(32, 2);  // any nonzero value sets
    EXPECT_EQ(w.words()[1], 0x00000001u);

    // Past the bit count nothing is written, even inside the last word.
    set.SetBit(100, 1);
    set.SetBit(0xFFFFFFFFu, 1);
    EXPECT_EQ(w.words()[3], 0x00000008u);
    EXPECT_FALSE(set.GetBit(100));
    EXPECT_TRUE(w.GuardsIntact());
}

TEST(BitSet, FillWritesWholeWords) {
    GuardedWords w;
    jxgl::CBitSet set;
    ASSERT_TRUE(set.AttachFilled(40, 1, w.words()));
    EXPECT_EQ(w.words()[0], 0xFFFFFFFFu);
    EXPECT_EQ(w.words()[1], 0xFFFFFFFFu);
    EXPECT_EQ(w.words()[2], 0u);
    set.Fill(0);
    EXPECT_EQ(w.words()[0], 0u);
    EXPECT_EQ(w.words()[1], 0u);
    EXPECT_TRUE(w.GuardsIntact());
}

TEST(BitSet, WordOperationsReadAMissingWordAsZero) {
    GuardedWords mine, theirs;
    jxgl::CBitSet a, b;
    ASSERT_TRUE(a.Attach(128, mine.words()));    // 4 words
    ASSERT_TRUE(b.Attach(64, theirs.words()));   // 2 words
    const auto fillMine = [&] {
        mine.words()[0] = 0xF0F0F0F0u;
        mine.words()[1] = 0x0000FFFFu;
        mine.words()[2] = 0x12345678u;
        mine.words()[3] = 0x9ABCDEF0u;
    };
    theirs.words()[0] = 0xFF00FF00u;
    theirs.words()[1] = 0x00FF00FFu;

    // b has no third or fourth word: they read as zero.
    fillMine();
    a.And(b);
    EXPECT_EQ(mine.words()[0], 0xF000F000u);
    EXPECT_EQ(mine.words()[1], 0x000000FFu);
    EXPECT_EQ(mine.words()[2], 0u);
    EXPECT_EQ(mine.words()[3], 0u);

    fillMine();
    a.Or(b);
    EXPECT_EQ(mine.words()[0], 0xFF00FF00u | 0xF0F0F0F0u);
    EXPECT_EQ(mine.words()[1], 0x00FFFFFFu);
    EXPECT_EQ(mine.words()[2], 0x12345678u);
    EXPECT_EQ(mine.words()[3], 0x9ABCDEF0u);

    fillMine();
    a.CopyFrom(b);
    EXPECT_EQ(mine.words()[0], 0xFF00FF00u);
    EXPECT_EQ(mine.words()[1], 0x00FF00FFu);
    EXPECT_EQ(mine.words()[2], 0u);
    EXPECT_EQ(mine.words()[3], 0u);
    EXPECT_TRUE(mine.GuardsIntact());

    // The smaller set never writes past its own words.
    fillMine();
    mine.words()[2] = 0xFFFFFFFFu;
    b.Or(a);
    b.And(a);
    b.CopyFrom(a);
    EXPECT_TRUE(theirs.GuardsIntact());
    EXPECT_EQ(theirs.words()[2], 0u);
    EXPECT_EQ(theirs.words()[0], 0xF0F0F0F0u);
}

TEST(BitSet, ADetachedSetTakesPartAsAnEmptySet) {
    GuardedWords mine;
    jxgl::CBitSet a, detached;
    ASSERT_TRUE(a.AttachFilled(128, 1, mine.words()));

    a.Or(detached);
    EXPECT_EQ(mine.words()[3], 0xFFFFFFFFu);
    a.And(detached);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(mine.words()[i], 0u) << "word " << i;

    a.Fill(1);
    a.CopyFrom(detached);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(mine.words()[i], 0u) << "word " << i;

    // Operations on the detached set write nothing.
    a.Fill(1);
    detached.And(a);
    detached.Or(a);
    detached.CopyFrom(a);
    EXPECT_EQ(detached.GetWords(), nullptr);
    EXPECT_TRUE(mine.GuardsIntact());
}

TEST(BitSet, StorageSizeIsWholeWords) {
    const std::pair<std::uint32_t, std::size_t> cases[] = {
        {0, 0}, {1, 4}, {32, 4}, {33, 8}, {64, 8}, {65, 12}, {0xFFFFFFFFu, 0x20000000u},
    };
    for (const auto& [bits, bytes] : cases) {
        EXPECT_EQ(jxgl::CBitSet::GetStorageSize(bits), bytes) << bits << " bits";
    }
}

} // namespace

}  // namespace bit_set_test
