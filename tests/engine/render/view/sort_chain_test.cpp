#include "engine/render/view/sort_chain.h"

#include "engine/render/view/display_list.h"
#include "engine/render/view/frame_arena.h"
#include "engine/render/view/radix_sort.h"

#include <gtest/gtest.h>

#include <vector>

namespace sort_chain_test {

std::vector<std::uint32_t> Order(const std::uint16_t* chain, std::uint32_t n) {
    std::uint32_t slots[32];
    const std::uint32_t count = quon::DecodeSortChain(chain, n, slots);
    return {slots, slots + count};
}

TEST(SortChain, InsertsByPriorityNewestFirstAmongEqualsAndRemoves) {
    std::uint16_t two[2] = {0x0200, 0x0200};
    quon::SetSortMethodPriority2(two, 0, true, 100);
    EXPECT_EQ(Order(two, 2), (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(two[0], 0x2000 | (2 << 8) | 100);
    quon::SetSortMethodPriority2(two, 1, true, 100);
    EXPECT_EQ(Order(two, 2), (std::vector<std::uint32_t>{1, 0})) << "equal priority: the newest first";
    quon::SetSortMethodPriority2(two, 1, false, 0);
    EXPECT_EQ(Order(two, 2), (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(two[1], 0x0200);
    quon::SetSortMethodPriority2(two, 1, false, 0);  // inactive and not activated: nothing
    EXPECT_EQ(two[1], 0x0200);

    std::uint16_t fifteen[15];
    quon::ClearSortChain(fifteen, 15);
    quon::SetSortMethodPriority15(fifteen, 4, true, 10);
    quon::SetSortMethodPriority15(fifteen, 7, true, 30);
    quon::SetSortMethodPriority15(fifteen, 2, true, 20);
    EXPECT_EQ(Order(fifteen, 15), (std::vector<std::uint32_t>{7, 2, 4}));
    quon::SetSortMethodPriority15(fifteen, 7, true, 5);  // moved to the end
    EXPECT_EQ(Order(fifteen, 15), (std::vector<std::uint32_t>{2, 4, 7}));

    // The ViewParam default opaque methods: by the entry's key, then by the shader table.
    const std::uint8_t methods[15] = {14, 3, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15};
    quon::BuildSortChainFromMethods(fifteen, methods);
    EXPECT_EQ(Order(fifteen, 15), (std::vector<std::uint32_t>{14, 3}));
}

TEST(SortChain, LightWorkListsAreSizedFromTheLargestClusterCount) {
    struct Case {
        std::uint32_t g;
        std::int32_t tile;
        std::uint32_t t;
    };
    for (const Case c : {Case{4096, 0, 64}, Case{8192, 0, 128}, Case{100, 3, 64}, Case{8192, -1, 0}}) {
        EXPECT_EQ(quon::ComputeLightWorkListSizes(c.g, c.tile, false, 0).t, c.t) << c.g;
    }
    const quon::SLightWorkListSizes sizes = quon::ComputeLightWorkListSizes(3, 0, true, 1);
    EXPECT_EQ(sizes.bytes, 176u + 2 * 32 + 4 * 32 + 4 * 512 + 32);
    std::vector<std::uint8_t> block(sizes.bytes + 16);
    quon::FrameArena arena;
    arena.Reset(block.data(), static_cast<std::uint32_t>(sizes.bytes - 16));
    EXPECT_EQ(quon::CarveLightWorkLists(&arena, sizes), nullptr) << "no room: no work lists";
    EXPECT_EQ(arena.used.load(), 0u);
    arena.Reset(block.data(), static_cast<std::uint32_t>(sizes.bytes));
    quon::DisplayList* lists = quon::CarveLightWorkLists(&arena, sizes);
    ASSERT_NE(lists, nullptr);
    EXPECT_EQ(lists[0].capacity, 3u);
    EXPECT_EQ(lists[6].capacity, 64u);
    EXPECT_EQ(lists[10].capacity, 3u);
    EXPECT_EQ(lists[10].counter.load(), -1);
    EXPECT_EQ(quon::CarveLightWorkLists(&arena, quon::ComputeLightWorkListSizes(0, 0, true, 1)), nullptr);
}

} // namespace sort_chain_test
