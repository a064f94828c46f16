// Sorted lookups (linear below five keys, bisection above, unsigned order), the stable
// radix sorts against std::stable_sort, and parameter block comparison.

#include "engine/scene/setting/sorted_lookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace sorted_lookup_test {

TEST(SortedLookup, FindsEveryKeyAndMissesTheGapsAtEverySize) {
    for (std::uint32_t count = 0; count <= 40; ++count) {
        std::vector<std::uint32_t> keys, values;
        for (std::uint32_t i = 0; i < count; ++i) {
            keys.push_back(1 + 4 * i + (i >= count / 2 ? 0x80000000u : 0));  // upper half above 2^31
            values.push_back(100 + i);
        }
        const quon::SSortedIndex index{values.data(), keys.data(), count};
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t* found = quon::FindByHashSorted(&index, keys[i]);
            ASSERT_NE(found, nullptr) << count << " " << i;
            EXPECT_EQ(*found, 100 + i);
            EXPECT_EQ(quon::FindByHashSorted(&index, keys[i] + 1), nullptr);
        }
        EXPECT_EQ(quon::FindByHashSorted(&index, 0), nullptr);
        EXPECT_EQ(quon::FindByHashSorted(&index, 0xFFFFFFFFu), nullptr);
    }
    const std::uint32_t keys[] = {1, 5, 9, 13, 17, 21}, values[] = {0, 1, 2, 3, 4, 5};
    const quon::SSortedIndex index{values, keys, 6};
    ASSERT_NE(quon::FindByHashSorted(&index, 17), nullptr);
    EXPECT_EQ(*quon::FindByHashSorted(&index, 17), 4u);
    EXPECT_EQ(quon::FindByHashSorted(&index, 16), nullptr);
}

TEST(SortedLookup, RadixSortsAreStableAndMatchStableSort) {
    quon::SKeyPair pairs[] = {{'a', 3}, {'b', 1}, {'c', 3}, {'d', 2}};
    quon::SKeyPair scratch[4];
    ASSERT_TRUE(quon::RadixSortPairsByKey(pairs, scratch, 4));
    EXPECT_EQ(pairs[0].first, 'b');
    EXPECT_EQ(pairs[1].first, 'd');
    EXPECT_EQ(pairs[2].first, 'a');
    EXPECT_EQ(pairs[3].first, 'c');
    EXPECT_FALSE(quon::RadixSortPairsByKey(pairs, nullptr, 4));

    std::mt19937 random(7);
    std::vector<quon::SKeyTriple> triples(5000);
    for (std::uint32_t i = 0; i < triples.size(); ++i) {
        // Few distinct low bytes and whole-range high bytes: stability and every byte matter.
        triples[i] = {i, static_cast<std::uint32_t>((random() & 0xFF000000u) | (random() % 3)), ~i};
    }
    std::vector<quon::SKeyTriple> expected = triples, work(triples.size());
    std::stable_sort(expected.begin(), expected.end(), [](auto& x, auto& y) { return x.key < y.key; });
    ASSERT_TRUE(quon::RadixSortTriplesByKey(triples.data(), work.data(), static_cast<std::uint32_t>(triples.size())));
    for (std::size_t i = 0; i < triples.size(); ++i) {
        ASSERT_EQ(triples[i].first, expected[i].first) << i;
        ASSERT_EQ(triples[i].third, expected[i].third) << i;
    }
}

TEST(SortedLookup, ParamBlocksCompareTheLayoutWords) {
    // n = 4 entries after the header, m = 2.
    std::vector<std::uint16_t> a = {4, 2, 7, 0, 0, 0,  // header
                                    9, 1, 9, 9, 9, 11,  //
                                    9, 2, 3, 4, 9, 12,  //
                                    5, 6, 9, 9, 9, 13,  //
                                    7, 8, 9, 9, 9, 14};
    EXPECT_TRUE(quon::EqualParamBlocks(a.data(), a.data()));
    std::vector<std::uint16_t> b = a;
    b[4 * 6 + 5] = 99;  // entry n's w5 is not compared
    b[1 * 6 + 0] = 99;  // nor entry 1's w0
    EXPECT_TRUE(quon::EqualParamBlocks(a.data(), b.data()));
    for (std::uint32_t place : {0u * 6 + 2, 1u * 6 + 1, 2u * 6 + 3, 1u * 6 + 5, 3u * 6 + 0, 4u * 6 + 1, 3u * 6 + 5}) {
        b = a;
        b[place] ^= 1;
        EXPECT_FALSE(quon::EqualParamBlocks(a.data(), b.data())) << place;
    }
    // m larger than n reads no entry past the n the header declares.
    std::vector<std::uint16_t> shortBlock = {1, 9, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
    EXPECT_TRUE(quon::EqualParamBlocks(shortBlock.data(), shortBlock.data()));
}

TEST(SortedLookup, SpinLockedMemberIsReadUnderTheLock) {
    std::atomic<std::int32_t> lock{0};
    int owner = 5;
    int* member = &owner;
    EXPECT_EQ(quon::GetSpinLockedMember(lock, member), &owner);
    EXPECT_EQ(lock.load(), 0);
}

} // namespace sorted_lookup_test
