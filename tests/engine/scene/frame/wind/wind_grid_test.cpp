// The wind grid: degenerate boxes, node choice by level (one finest cell, two level-1 cells),
// masks carried up to the root, collection by mask, a full grid and a node count too small,
// flat sides, and emptying that gives back every reference whatever the item's mask.

#include "engine/scene/frame/wind/wind_grid.h"

#include "engine/core/object/object_record.h"
#include "tests/engine/core/quon_system_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace wind_grid_test {

using quon::CWindGrid;
using V = jxgl::S_FLOAT_VECTOR4;

const V kOnes{1, 1, 1, 1};

// A grid over (0,0,0)-(80,80,80): cells of 10 per axis.
CWindGrid Grid(std::uint16_t capacity = 8, std::uint32_t nodes = CWindGrid::kNodeCount) {
    CWindGrid grid(capacity, nodes);
    grid.Reset({0, 0, 0, 0}, {80, 80, 80, 0});
    return grid;
}

TEST(WindGrid, DegenerateBoxesLeaveTheGridAsItWas) {
    for (const V max : {V{80, 0, 80, 0}, V{80, 80, -1, 0}, V{0, 80, 80, 0}}) {
        CWindGrid grid = Grid();
        ASSERT_TRUE(grid.Insert(nullptr, nullptr, {11, 21, 31, 0}, {19, 29, 39, 0}, kOnes, kOnes, 1));
        grid.Reset({0, 0, 0, 0}, max);
        EXPECT_EQ(grid.GetUsedCount(), 1u);
        EXPECT_EQ(grid.CellCode({15, 25, 35, 0}), 53u) << "still cells of 10 over the first box";
    }
}

TEST(WindGrid, BoxesGoToTheSmallestNodeThatHoldsThem) {
    CWindGrid grid = Grid();
    struct Case {
        V min, max;
        std::uint32_t node;
    };
    // Cell (1,2,3): code bits x0=1,y0=0,z0=1 | x1=0,y1=1,z1=1 | all level-2 bits 0 -> 0b000'110'101 = 53.
    const Case cases[] = {
        {{11, 21, 31, 0}, {19, 29, 39, 0}, 73 + 53},  // inside one finest cell: level 3
        {{21, 21, 31, 0}, {39, 29, 39, 0}, 9 + (grid.CellCode({39, 29, 39, 0}) >> 3)},  // x cells 2, 3: one level-2 cell
        {{11, 21, 31, 0}, {29, 29, 39, 0}, 1},  // x cells 1, 2: two level-2 cells in level-1 cell 0
        {{5, 5, 5, 0}, {45, 5, 5, 0}, 0},  // x cells 0 and 4: two level-1 cells, the root
        {{-50, -50, -50, 0}, {-40, -40, -40, 0}, 73},  // outside, clamped into cell (0,0,0)
    };
    for (const Case& c : cases) {
        quon::SWindGridItem* item = nullptr;
        ASSERT_TRUE(grid.Insert(&item, nullptr, c.min, c.max, kOnes, kOnes, 0x10)) << c.node;
        EXPECT_EQ(item->node, c.node);
        for (std::uint32_t n = c.node;; n = CWindGrid::ParentOf(n)) {
            EXPECT_NE(grid.Node(n).mask & 0x10, 0u) << "the mask reaches node " << n;
            if (n == 0) break;
        }
    }
    EXPECT_EQ(grid.GetUsedCount(), 5u);
}

TEST(WindGrid, CollectionByMaskAndFlatSides) {
    CWindGrid grid = Grid();
    quon::SWindGridItem* flat = nullptr;
    ASSERT_TRUE(grid.Insert(&flat, nullptr, {12, 12, 12, 0}, {12, 18, 18, 0}, kOnes, kOnes, 0x1));
    EXPECT_FLOAT_EQ(flat->min.x, 12 - 0.0011920929f);
    EXPECT_EQ(flat->min.y, 12.0f);
    EXPECT_FLOAT_EQ(flat->expandedMin.x, 12 - 0.0011920929f);
    ASSERT_TRUE(grid.Insert(nullptr, nullptr, {50, 50, 50, 0}, {55, 55, 55, 0}, kOnes, kOnes, 0x2));
    ASSERT_TRUE(grid.Insert(nullptr, nullptr, {51, 51, 51, 0}, {54, 54, 54, 0}, kOnes, kOnes, 0x3));
    quon::SWindGridItem* out[8] = {};
    EXPECT_EQ(grid.Collect(0x1, out, 8), 2u);
    EXPECT_EQ(grid.Collect(0x2, out, 8), 2u);
    EXPECT_EQ(grid.Collect(0x4, out, 8), 0u);
    EXPECT_EQ(grid.Collect(0xFF, out, 1), 1u) << "never more than the room given";
}

TEST(WindGrid, AFullGridOrATooSmallNodeCountLeavesAWindOut) {
    CWindGrid grid = Grid(2);
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(grid.Insert(nullptr, nullptr, {1, 1, 1, 0}, {2, 2, 2, 0}, kOnes, kOnes, 1));
    EXPECT_FALSE(grid.Insert(nullptr, nullptr, {1, 1, 1, 0}, {2, 2, 2, 0}, kOnes, kOnes, 1));
    EXPECT_EQ(grid.GetUsedCount(), 2u);

    CWindGrid shallow = Grid(4, 9);  // root and level 1 only
    EXPECT_TRUE(shallow.Insert(nullptr, nullptr, {5, 5, 5, 0}, {45, 5, 5, 0}, kOnes, kOnes, 1));
    EXPECT_FALSE(shallow.Insert(nullptr, nullptr, {11, 11, 11, 0}, {12, 12, 12, 0}, kOnes, kOnes, 1));
    EXPECT_EQ(shallow.GetUsedCount(), 1u);
}

TEST(WindGrid, EmptyingGivesBackEveryReferenceWhateverTheMask) {
    test::QuonSystemFixture fixture;
    fixture.Register({&fixture.root, &fixture.object, &fixture.thing});
    quon::CQuonSystem* system = fixture.system.get();
    CWindGrid grid = Grid();
    std::vector<quon::CObjectRecord*> winds;
    for (const std::uint32_t mask : {0x1u, 0x80000000u, 0xF0000000u, 0xFFFFFFFFu}) {
        quon::CObjectRecord* wind = system->CreateObject(nullptr, &fixture.thing, nullptr, 0);
        wind->AddRef();  // the grid's reference
        winds.push_back(wind);
        ASSERT_TRUE(grid.Insert(nullptr, wind, {1, 1, 1, 0}, {60, 2, 2, 0}, kOnes, kOnes, mask));
    }
    const std::uint32_t held = winds[0]->counts.load();
    grid.Empty(nullptr, system);
    EXPECT_EQ(grid.GetUsedCount(), 0u);
    for (quon::CObjectRecord* wind : winds) {
        EXPECT_LT(wind->counts.load(), held) << "bits 28 to 31 are emptied too";
        wind->Release(nullptr, system);
    }
    // A degenerate box after emptying leaves the grid empty; the slots are free again.
    grid.Reset({0, 0, 0, 0}, {0, 0, 0, 0});
    EXPECT_EQ(grid.GetUsedCount(), 0u);
    EXPECT_EQ(grid.Node(0).firstItem, quon::SWindGridNode::kNotCreated);
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(grid.Insert(nullptr, nullptr, {1, 1, 1, 0}, {2, 2, 2, 0}, kOnes, kOnes, 1));
}

} // namespace wind_grid_test
