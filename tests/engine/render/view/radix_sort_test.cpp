#include "engine/render/view/radix_sort.h"

#include "engine/render/view/display_list.h"
#include "engine/scene/display/draw_item.h"
#include "tests/support/system_heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace radix_sort_test {

// Entries with a payload that shows the input order.
struct Fixture {
    std::vector<quon::DisplayListEntry> entries;
    std::vector<void*> pointers;

    explicit Fixture(const std::vector<std::uint64_t>& keys) : entries(keys.size()) {
        for (std::size_t i = 0; i < keys.size(); ++i) entries[i] = {nullptr, keys[i]};
        for (auto& e : entries) pointers.push_back(&e);
    }
    std::vector<std::size_t> Order() const {
        std::vector<std::size_t> order;
        for (void* p : pointers) order.push_back(static_cast<quon::DisplayListEntry*>(p) - entries.data());
        return order;
    }
};

std::vector<std::uint64_t> Keys(std::size_t n, std::uint64_t seed) {
    std::vector<std::uint64_t> keys(n);
    for (auto& k : keys) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        k = seed >> 60;  // few distinct values: many ties
    }
    return keys;
}

TEST(RadixSort, OrdersByTheKeyAndKeepsTiesInInputOrder) {
    struct Case {
        const char* name;
        std::vector<std::uint64_t> keys;
    };
    const Case cases[] = {
        {"empty", {}},
        {"top byte only", {0x0100000000000000ull, 0xFF00000000000000ull, 0x0200000000000000ull, 0}},
        {"bit 63 against small", {1ull << 63, 5, (1ull << 63) + 1, 4}},
        {"ties", Keys(300, 7)},
    };
    for (const Case& c : cases) {
        Fixture f(c.keys);
        std::vector<void*> scratch(c.keys.size() + 1);
        ASSERT_TRUE((quon::RadixSortPointers<8, 1>(f.pointers.data(), scratch.data(), c.keys.size()))) << c.name;
        std::vector<std::size_t> expected(c.keys.size());
        std::iota(expected.begin(), expected.end(), 0);
        std::stable_sort(expected.begin(), expected.end(), [&](auto a, auto b) { return c.keys[a] < c.keys[b]; });
        EXPECT_EQ(f.Order(), expected) << c.name;
    }
    // No scratch array: refused, the array untouched.
    Fixture f({3, 1, 2});
    EXPECT_FALSE((quon::RadixSortPointers<8, 1>(f.pointers.data(), nullptr, 3)));
    EXPECT_EQ(f.Order(), (std::vector<std::size_t>{0, 1, 2}));
}

TEST(RadixSort, JobsKeepSmallScratchOnTheStackAndLeaveTheOrderWhenMemoryRunsOut) {
    // The worker's allocator refuses its next request: 2048 elements sort (stack scratch), 2049
    // take the allocator path and stay in input order; nothing is freed.
    quon::SortJob table[quon::kSortKeySlots];
    quon::SortJobTableEntries(table);
    for (const std::uint32_t n : {2048u, 2049u}) {
        test::SystemHeap heap;
        heap.failAfter = 0;
        const quon::SSortWorker worker{&heap};
        std::vector<std::uint64_t> keys(n);
        for (std::uint32_t i = 0; i < n; ++i) keys[i] = n - i;
        Fixture f(keys);
        table[1](&worker, n, f.pointers.data(), nullptr);
        const bool sorted = static_cast<quon::DisplayListEntry*>(f.pointers[0])->key == 1;
        EXPECT_EQ(sorted, n == 2048) << n;
        EXPECT_EQ(heap.liveBlocks, 0);
    }
    // Without a worker the scratch comes from the system allocator and goes back to it.
    test::SystemHeap heap;
    Fixture f({9, 8, 7});
    table[1](nullptr, 3, f.pointers.data(), &heap);
    EXPECT_EQ(f.Order(), (std::vector<std::size_t>{2, 1, 0}));
    EXPECT_EQ(heap.liveBlocks, 0);
    // A count of 0 is fine on both paths.
    table[1](nullptr, 0, f.pointers.data(), &heap);
    const quon::SSortWorker worker{&heap};
    table[1](&worker, 0, f.pointers.data(), nullptr);
    EXPECT_EQ(f.Order(), (std::vector<std::size_t>{2, 1, 0}));
}

TEST(RadixSort, SlotOneThenSlotZeroOrdersByItemAddressTiesByKey) {
    quon::DrawItem* items = reinterpret_cast<quon::DrawItem*>(std::uintptr_t{0x1000});
    quon::DisplayListEntry e[4] = {{items + 1, 5}, {items, 9}, {items + 1, 2}, {items, 3}};
    void* array[4] = {&e[0], &e[1], &e[2], &e[3]};
    quon::SortJob table[quon::kSortKeySlots];
    quon::SortJobTableEntries(table);
    const quon::SSortWorker worker{nullptr};
    table[1](&worker, 4, array, nullptr);
    table[0](&worker, 4, array, nullptr);
    EXPECT_EQ(array[0], &e[3]);
    EXPECT_EQ(array[1], &e[1]);
    EXPECT_EQ(array[2], &e[2]);
    EXPECT_EQ(array[3], &e[0]);
}

TEST(RadixSort, ItemTableReadsInsideTheDrawItemAndEntryFourteenReadsTheEntryKey) {
    // Two draw records whose word 3 (the shader table) differs; entries keyed in reverse.
    std::uint64_t recordA[14] = {}, recordB[14] = {};
    recordA[3] = 20;
    recordB[3] = 10;
    quon::DisplayListEntry e[2] = {{reinterpret_cast<quon::DrawItem*>(recordA), 1},
                                   {reinterpret_cast<quon::DrawItem*>(recordB), 2}};
    void* array[2] = {&e[0], &e[1]};
    // Chain: slot 14 first, then slot 3 (most significant).
    std::uint16_t chain[15];
    for (auto& w : chain) w = 0x0F00;
    chain[14] = 0x2000 | (3 << 8) | 10;
    chain[3] = 0x2000 | (15 << 8) | 5;
    std::uint32_t slots[15];
    ASSERT_EQ(quon::DecodeSortChain(chain, 15, slots), 2u);
    EXPECT_EQ(slots[0], 14u);
    EXPECT_EQ(slots[1], 3u);
    const quon::SSortWorker worker{nullptr};
    quon::RunSortChain(&worker, chain, 15, array, 2, nullptr);
    EXPECT_EQ(array[0], &e[1]);
    // A chain where every active entry is named by another has no first slot: nothing runs.
    std::uint16_t loop[2] = {0x2000 | (1 << 8), 0x2000 | (0 << 8)};
    EXPECT_EQ(quon::DecodeSortChain(loop, 2, slots), 0u);
    std::uint16_t none[2] = {0x0200, 0x0200};
    EXPECT_EQ(quon::DecodeSortChain(none, 2, slots), 0u);
}

} // namespace radix_sort_test
