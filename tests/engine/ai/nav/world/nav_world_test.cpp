// World creation inside a budget, teardown, edge states and the search circle.

#include "engine/ai/nav/world/nav_world.h"

#include "tests/engine/ai/nav/nav_test_fixture.h"

#include <gtest/gtest.h>

namespace nav_world_test {

namespace {

using jxgl::NavCreateParams;
using jxgl::NavWorld;
using jxgl::NavWorldHandle;
using nav_test::Heap;

NavWorldHandle Create(Heap& heap, const tools::NavMeshSpec& spec, NavCreateParams params) {
    void* image = nav_test::LoadImage(tools::BuildNavMeshImage(spec), heap.Get());
    if (image == nullptr) return nullptr;
    NavWorldHandle handle = jxgl::NavCreateWorld(image, params, &heap.Get());
    if (handle == nullptr) heap->Free(image);
    return handle;
}

TEST(NavWorld, ABudgetOfZeroSizesThePoolFromTheCountsAndTeardownReturnsEverything) {
    Heap heap;
    const uint64_t before = heap->GetUsedSize();
    const std::vector<uint8_t> bytes = tools::BuildNavMeshImage(nav_test::Grid(5, 2));
    const NavCreateParams params{1, 0, 0, 0};
    NavWorldHandle handle = Create(heap, nav_test::Grid(5, 2), params);
    ASSERT_NE(handle, nullptr);
    NavWorld& world = **handle;
    EXPECT_EQ(*handle, &world);
    EXPECT_EQ(world.PoolBytes(), jxgl::NavWorldPoolBytes(bytes.data(), params, 256, 32));
    // One path over ten polygons and ten regions: 1 page + ceil(2 x 20 / 8) pages.
    EXPECT_EQ(world.PoolBytes(), 256u * 6u + 32u + 12u);
    EXPECT_EQ(world.PeekRefCount(), 1);
    world.Release();
    EXPECT_EQ(heap->GetUsedSize(), before);
}

TEST(NavWorld, BudgetsThatLeaveNoRoomForThePoolAreRefused) {
    Heap heap;
    const std::vector<uint8_t> bytes = tools::BuildNavMeshImage(nav_test::Grid(5, 2));
    const uint64_t least = bytes.size() + jxgl::NavWorldHeaderBytes() + jxgl::NavWorldFixedBytes(bytes.data());
    const uint64_t before = heap->GetUsedSize();
    for (uint64_t budget : {least, least + 20}) {
        NavCreateParams params{1, 0, int32_t(budget), 0};
        EXPECT_EQ(Create(heap, nav_test::Grid(5, 2), params), nullptr) << budget;
    }
    EXPECT_EQ(heap->GetUsedSize(), before);
    NavCreateParams params{1, 0, int32_t(least + 28 + 16 + 288 * 4), 1};
    params.polygonBoxes = 0;
    NavWorldHandle handle = Create(heap, nav_test::Grid(5, 2), params);
    ASSERT_NE(handle, nullptr);
    EXPECT_GE((**handle).Pool().PageSlotCount(), 3u);
    (**handle).Release();
    // More than the heap has: refused before allocating.
    Heap small(64 << 10);
    NavCreateParams huge{1000, 1000, 0, 0};
    EXPECT_EQ(Create(small, nav_test::Grid(5, 2), huge), nullptr);
}

TEST(NavWorld, EdgeStatesRefusePortsAndOneWayNeedsDifferentAttributes) {
    Heap heap;
    tools::NavMeshSpec spec = nav_test::ThreeFloors();
    spec.floors[1].polygons[1].attribute = 5;
    NavWorldHandle handle = Create(heap, spec, NavCreateParams{4, 0, 0, 1});
    ASSERT_NE(handle, nullptr);
    NavWorld& world = **handle;
    const jxgl::NavMesh& mesh = world.Mesh();
    // Edge 0: floor 0's two squares; edge 1: the port of floor 0.
    ASSERT_EQ(mesh.Edge(0).polygon1, 1);
    ASSERT_NE(mesh.Edge(1).linkedEdge, -1);
    EXPECT_TRUE(world.SetEdgeEnabled(0, false));
    EXPECT_FALSE(world.IsEdgeOpen(0));
    EXPECT_FALSE(world.EdgePassable(0, 0));
    EXPECT_TRUE(world.SetEdgeEnabled(0, true));
    EXPECT_FALSE(world.SetEdgeEnabled(1, false));
    EXPECT_FALSE(world.SetEdgeEnabled(-1, false));
    EXPECT_FALSE(world.SetEdgeEnabled(mesh.EdgeCount(), false));
    EXPECT_TRUE(world.IsEdgeOpen(mesh.EdgeCount()));
    EXPECT_FALSE(world.SetEdgeOneWay(0, 1, 0));  // both sides without attribute
    int32_t floor1Edge = -1;
    for (int32_t e = 0; e < mesh.EdgeCount(); ++e)
        if (mesh.Edge(e).polygon0 == 2 && mesh.Edge(e).polygon1 == 3) floor1Edge = e;
    ASSERT_GE(floor1Edge, 0);
    EXPECT_TRUE(world.SetEdgeOneWay(floor1Edge, 1, 0));
    uint8_t side = 9;
    EXPECT_EQ(world.GetEdgeOneWay(floor1Edge, &side), 1);
    EXPECT_EQ(side, 0);
    EXPECT_TRUE(world.EdgePassableInto(floor1Edge, 3));   // from side 0 into side 1
    EXPECT_FALSE(world.EdgePassableInto(floor1Edge, 2));
    EXPECT_FALSE(world.EdgePassableInto(floor1Edge, 0));  // neither side
    EXPECT_EQ(world.GetEdgeOneWay(-3, &side), 0);
    ASSERT_NE(world.PolygonBox(1), nullptr);
    EXPECT_EQ(world.PolygonBox(1)->minX, 100.0f);
    EXPECT_EQ(world.PolygonBox(6), nullptr);
    world.Release();
}

TEST(NavWorld, ASecondSearchCircleIsRefusedUntilTheFirstIsCleared) {
    Heap heap;
    NavWorldHandle handle = Create(heap, nav_test::Grid(5, 2), NavCreateParams{4, 0, 0, 0});
    ASSERT_NE(handle, nullptr);
    NavWorld& world = **handle;
    EXPECT_TRUE(world.SetSearchCircle({100, 100}, 50));
    EXPECT_FALSE(world.SetSearchCircle({300, 100}, 80));
    EXPECT_EQ(world.SearchCircle()[0], 100.0f);
    EXPECT_EQ(world.SearchCircle()[2], 50.0f);
    EXPECT_TRUE(world.HasSearchCircle());
    world.ClearSearchCircle();
    EXPECT_FALSE(world.HasSearchCircle());
    EXPECT_TRUE(world.SetSearchCircle({300, 100}, 0));  // inactive
    EXPECT_FALSE(world.HasSearchCircle());
    world.Release();
}

TEST(NavWorld, AnImageTheMeshRefusesCreatesNoWorld) {
    Heap heap;
    std::vector<uint8_t> bytes = tools::BuildNavMeshImage(nav_test::Grid(5, 2));
    nav_test::PutU32(bytes, 52, 40000);  // edges
    void* image = nav_test::LoadImage(bytes, heap.Get());
    ASSERT_NE(image, nullptr);
    const uint64_t used = heap->GetUsedSize();
    EXPECT_EQ(jxgl::NavCreateWorld(image, NavCreateParams{1, 0, 0, 0}, &heap.Get()), nullptr);
    EXPECT_EQ(heap->GetUsedSize(), used);
    heap->Free(image);
}

} // namespace

}  // namespace nav_world_test
