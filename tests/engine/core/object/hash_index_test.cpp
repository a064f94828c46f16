// The hash index: tree geometry at the capacities the layout names, ranks of every key,
// absent keys, the radix sort and the packed word table.

#include "engine/core/object/hash_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace hash_index_test {

namespace {

// An index over `keys` with 8-byte items in heap memory.
class BuiltIndex {
public:
    explicit BuiltIndex(const std::vector<std::uint32_t>& keys, std::uint32_t itemSize = 8) {
        quon::HashIndexSetup(index, 64, itemSize);
        bytes = quon::HashIndexSizeFor(index, static_cast<std::uint32_t>(keys.size()));
        memory.reset(static_cast<std::uint8_t*>(std::aligned_alloc(64, std::max<std::uint64_t>(64, bytes))));
        quon::HashIndexInit(index, static_cast<std::uint32_t>(keys.size()), memory.get(), bytes);
        for (std::uint32_t key : keys) quon::HashIndexAppend(index, key);
        quon::HashIndexBuild(index);
    }
    quon::CHashIndex index;
    std::uint64_t bytes = 0;
    struct Free {
        void operator()(std::uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<std::uint8_t, Free> memory;
};

std::vector<std::uint32_t> DistinctKeys(std::size_t count, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::set<std::uint32_t> keys;
    while (keys.size() < count) {
        const std::uint32_t key = random();
        if (key != quon::kHashIndexAbsent) keys.insert(key);
    }
    std::vector<std::uint32_t> shuffled(keys.begin(), keys.end());
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    return shuffled;
}

TEST(HashIndex, GeometryAtTheNamedCapacities) {
    struct Case {
        std::uint32_t capacity, levels, rootStride, nodes;
    };
    const Case cases[] = {
        {1, 1, 1, 1},     {16, 1, 1, 1},     {17, 2, 17, 16},    {256, 2, 17, 16},
        {257, 3, 257, 241}, {3856, 3, 257, 241}, {3857, 4, 3857, 3616},
    };
    for (const Case& c : cases) {
        quon::CHashIndex index;
        quon::HashIndexSetup(index, 64, 8);
        EXPECT_EQ(index.keysPerNode, 16u);
        EXPECT_EQ(index.itemsPerBlock, 8u);
        const std::uint64_t bytes = quon::HashIndexSizeFor(index, c.capacity);
        EXPECT_EQ(bytes, (c.nodes + (c.capacity + 7) / 8) * 64u) << c.capacity;
        std::vector<std::uint8_t> memory(bytes);
        quon::HashIndexInit(index, c.capacity, memory.data(), bytes);
        EXPECT_EQ(index.levels, c.levels) << c.capacity;
        EXPECT_EQ(index.rootStride, c.rootStride) << c.capacity;
        EXPECT_EQ(index.items, memory.data() + c.nodes * 64) << c.capacity;
    }
}

TEST(HashIndex, ItemsPerBlockFollowTheItemSize) {
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {{4, 16}, {8, 8}, {16, 4}, {32, 2}};
    for (auto [itemSize, perBlock] : cases) {
        quon::CHashIndex index;
        quon::HashIndexSetup(index, 64, itemSize);
        EXPECT_EQ(index.itemsPerBlock, perBlock) << itemSize;
    }
}

TEST(HashIndex, EveryKeyAnswersItsRankAtEachCapacity) {
    for (std::uint32_t count : {1u, 2u, 15u, 16u, 17u, 100u, 255u, 256u, 257u, 1000u, 3856u, 3857u, 5000u}) {
        const std::vector<std::uint32_t> keys = DistinctKeys(count, count);
        BuiltIndex built(keys);
        ASSERT_EQ(built.index.count, count);
        EXPECT_EQ(built.index.capacity, count);
        std::vector<std::uint32_t> sorted = keys;
        std::sort(sorted.begin(), sorted.end());
        for (std::uint32_t rank = 0; rank < count; ++rank) {
            ASSERT_EQ(quon::HashIndexFind(built.index, sorted[rank]), rank) << "count " << count;
            ASSERT_EQ(quon::HashIndexKeyAt(built.index, rank), sorted[rank]) << "count " << count;
        }
        EXPECT_EQ(quon::HashIndexKeyAt(built.index, count), quon::kHashIndexAbsent);
    }
}

TEST(HashIndex, KeysNotAppendedAreAbsent) {
    for (std::uint32_t count : {16u, 256u, 3856u}) {
        // Even keys only: every odd key, and keys beyond both ends, are absent.
        std::vector<std::uint32_t> keys;
        for (std::uint32_t i = 0; i < count; ++i) keys.push_back(1000 + 2 * i);
        BuiltIndex built(keys);
        for (std::uint32_t i = 0; i <= count; ++i) {
            ASSERT_EQ(quon::HashIndexFind(built.index, 999 + 2 * i), quon::kHashIndexAbsent) << count;
        }
        EXPECT_EQ(quon::HashIndexFind(built.index, 0), quon::kHashIndexAbsent);
        EXPECT_EQ(quon::HashIndexFind(built.index, 0x7FFFFFFF), quon::kHashIndexAbsent);
    }
}

TEST(HashIndex, ReservedKeyNeverFindsARealItem) {
    BuiltIndex built({5, 9, 1, 7});  // four keys, twelve filler slots
    const std::uint32_t answer = quon::HashIndexFind(built.index, quon::kHashIndexAbsent);
    EXPECT_GE(answer, built.index.count);
}

TEST(HashIndex, EmptyIndexFindsNothing) {
    BuiltIndex built({});
    EXPECT_EQ(quon::HashIndexFind(built.index, 0), quon::kHashIndexAbsent);
    EXPECT_EQ(quon::HashIndexFind(built.index, 1), quon::kHashIndexAbsent);
    EXPECT_EQ(quon::HashIndexKeyAt(built.index, 0), quon::kHashIndexAbsent);
}

TEST(HashIndex, ZeroAndTopKeysAreFound) {
    BuiltIndex built({0xFFFFFFFEu, 0, 0x80000000u, 1});
    EXPECT_EQ(quon::HashIndexFind(built.index, 0), 0u);
    EXPECT_EQ(quon::HashIndexFind(built.index, 1), 1u);
    EXPECT_EQ(quon::HashIndexFind(built.index, 0x80000000u), 2u);
    EXPECT_EQ(quon::HashIndexFind(built.index, 0xFFFFFFFEu), 3u);
}

TEST(HashIndex, RootNodeHoldsEveryStrideKey) {
    std::vector<std::uint32_t> keys;
    for (std::uint32_t i = 0; i < 256; ++i) keys.push_back(i * 10);
    BuiltIndex built(keys);
    for (std::uint32_t k = 0; k < 16; ++k) EXPECT_EQ(built.index.tree[k], k * 17 * 10);
    // The first child lies between root keys 0 and 1: positions 1..16.
    for (std::uint32_t k = 0; k < 16; ++k) EXPECT_EQ(built.index.tree[16 + k], (1 + k) * 10);
}

TEST(RadixSortKeys, SortsAscendingAsUnsigned) {
    std::uint32_t keys[] = {0x00000100u, 0x00000001u, 0xFFFFFFFFu, 0x80000000u};
    std::uint32_t scratch[4];
    ASSERT_TRUE(quon::RadixSortKeys(keys, scratch, 4));
    EXPECT_EQ(keys[0], 0x00000001u);
    EXPECT_EQ(keys[1], 0x00000100u);
    EXPECT_EQ(keys[2], 0x80000000u);
    EXPECT_EQ(keys[3], 0xFFFFFFFFu);
}

TEST(RadixSortKeys, KeepsDuplicatesAndRefusesMissingScratch) {
    std::vector<std::uint32_t> keys = DistinctKeys(500, 7);
    keys.insert(keys.end(), keys.begin(), keys.begin() + 50);
    std::vector<std::uint32_t> expected = keys;
    std::sort(expected.begin(), expected.end());
    std::vector<std::uint32_t> scratch(keys.size());
    ASSERT_TRUE(quon::RadixSortKeys(keys.data(), scratch.data(), static_cast<std::uint32_t>(keys.size())));
    EXPECT_EQ(keys, expected);

    std::uint32_t untouched[] = {3, 1, 2};
    EXPECT_FALSE(quon::RadixSortKeys(untouched, nullptr, 3));
    EXPECT_EQ(untouched[0], 3u);
}

// Packs `groups` groups and returns the table in `storage`.
quon::SPackedWordTable* Pack(const std::vector<std::uint64_t>& words, std::vector<std::uint8_t>& storage) {
    const auto groups = static_cast<std::uint32_t>(words.size() / 128);
    storage.assign(sizeof(quon::SPackedWordTable) + quon::PackedWordTableSize(groups, words.data()), 0xCC);
    return quon::PackWordTable(groups, words.data(), storage.data());
}

TEST(PackedWordTable, EncodesRunsAndSignificantBytes) {
    std::vector<std::uint8_t> storage;
    // A group of 128 zero words is the single byte 127.
    std::vector<std::uint64_t> zeros(128, 0);
    EXPECT_EQ(quon::PackedWordTableSize(1, zeros.data()), 4u + 4u);
    quon::SPackedWordTable* table = Pack(zeros, storage);
    EXPECT_EQ(table->stream[0], 127);

    // 128 words of 1: 128 pairs (0x87, 0x01).
    std::vector<std::uint64_t> ones(128, 1);
    EXPECT_EQ(quon::PackedWordTableSize(1, ones.data()), 256u + 4u);
    table = Pack(ones, storage);
    for (int i = 0; i < 128; ++i) {
        ASSERT_EQ(table->stream[2 * i], 0x87);
        ASSERT_EQ(table->stream[2 * i + 1], 0x01);
    }

    // 0x0000000000ABCDEF packs to 0x85, 0xAB, 0xCD, 0xEF; the 127 zeros behind it to 126.
    std::vector<std::uint64_t> one(128, 0);
    one[0] = 0xABCDEFu;
    table = Pack(one, storage);
    const std::uint8_t expected[] = {0x85, 0xAB, 0xCD, 0xEF, 126};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(table->stream[i], expected[i]);
}

TEST(PackedWordTable, RoundTripsEveryWordAcrossGroups) {
    std::mt19937_64 random(3);
    std::vector<std::uint64_t> words(3 * 128, 0);
    for (std::size_t i = 0; i < words.size(); i += 1 + random() % 5) words[i] = random() >> (random() % 64);
    words[127] = ~0ull;
    std::vector<std::uint8_t> storage;
    quon::SPackedWordTable* table = Pack(words, storage);
    EXPECT_EQ(table->wordCount, 3u * 128u);
    EXPECT_EQ(table->offsets[0], 0u);
    for (std::uint32_t i = 0; i < words.size(); ++i) ASSERT_EQ(quon::PackedWordAt(*table, i), words[i]) << i;
    EXPECT_EQ(quon::PackedWordAt(*table, 3 * 128), 0u);
}

} // namespace

}  // namespace hash_index_test
