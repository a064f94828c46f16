// Tests of engine/physics/geometry/mesh/mesh_tree_walk.h: the order in which leaves are
// reached, early stops, boxes that fail the test, and a leaf root.

#include "engine/physics/geometry/mesh/mesh_tree_walk.h"

#include "tests/engine/physics/geometry/mesh/mesh_test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace mesh_tree_walk_test {

using mesh_test::MeshFixture;
using mesh_test::Row;

// The first triangle index of each leaf reached, in order.
struct Visits {
    std::vector<uint32_t> leaves;
    int nodeTests = 0;
};

TEST_F(MeshFixture, ChildLeavesRunInChildOrderAndNothingIsDescended) {
    jxgl::BvhMeshData* data = LoadMesh(Row(4, 1, 4));
    ASSERT_EQ(data->Root().childCount, 4u);
    Visits v;
    const bool stopped = jxgl::MeshTreeVisit(
        *data, [&](const jxgl::MeshTreeNode&) { return ++v.nodeTests, true; },
        [&](const jxgl::MeshTreeNode& leaf) { return v.leaves.push_back(leaf.firstTriangle), false; });
    EXPECT_FALSE(stopped);
    EXPECT_EQ(v.leaves, (std::vector<uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(v.nodeTests, 1);  // the root only
}

// 16 triangles, four inner nodes of four leaves each: leaves of one parent before any deeper
// node, parents in child order.
TEST_F(MeshFixture, DescentIsDepthFirstInChildOrder) {
    jxgl::BvhMeshData* data = LoadMesh(Row(16, 1, 4));
    Visits v;
    jxgl::MeshTreeVisit(
        *data, [](const jxgl::MeshTreeNode&) { return true; },
        [&](const jxgl::MeshTreeNode& leaf) { return v.leaves.push_back(leaf.firstTriangle), false; });
    std::vector<uint32_t> expected;
    for (uint32_t t = 0; t < 16; ++t) expected.push_back(t);
    EXPECT_EQ(v.leaves, expected);
}

TEST_F(MeshFixture, AHitInTheFirstLeafEndsTheWholeWalk) {
    jxgl::BvhMeshData* data = LoadMesh(Row(16, 1, 4));
    Visits v;
    const bool stopped = jxgl::MeshTreeVisit(
        *data, [&](const jxgl::MeshTreeNode&) { return ++v.nodeTests, true; },
        [&](const jxgl::MeshTreeNode& leaf) { return v.leaves.push_back(leaf.firstTriangle), true; });
    EXPECT_TRUE(stopped);
    EXPECT_EQ(v.leaves, (std::vector<uint32_t>{0}));
    EXPECT_EQ(v.nodeTests, 5);  // the root and its four children, before any descent
}

TEST_F(MeshFixture, AFailedBoxHidesItsWholeSubtree) {
    jxgl::BvhMeshData* data = LoadMesh(Row(16, 1, 4));
    // Triangles 4..7 lie in x 8..15: the second inner child's box fails.
    Visits v;
    jxgl::MeshTreeVisit(
        *data, [](const jxgl::MeshTreeNode& n) { return !(n.box.min.x >= 8.0f && n.box.max.x <= 15.0f); },
        [&](const jxgl::MeshTreeNode& leaf) { return v.leaves.push_back(leaf.firstTriangle), false; });
    EXPECT_EQ(v.leaves, (std::vector<uint32_t>{0, 1, 2, 3, 8, 9, 10, 11, 12, 13, 14, 15}));
}

TEST_F(MeshFixture, ALeafRootGoesStraightToTheLeafStep) {
    jxgl::BvhMeshData* data = LoadMesh(Row(3, 4, 2));
    ASSERT_TRUE(data->Root().IsLeaf());
    Visits v;
    jxgl::MeshTreeVisit(
        *data, [&](const jxgl::MeshTreeNode&) { return ++v.nodeTests, false; },
        [&](const jxgl::MeshTreeNode& leaf) { return v.leaves.push_back(leaf.triangleCount), false; });
    EXPECT_EQ(v.leaves, (std::vector<uint32_t>{3}));
    EXPECT_EQ(v.nodeTests, 0);
}

TEST_F(MeshFixture, DescendFormsStopOnlyInOverlapMode) {
    jxgl::BvhMeshData* data = LoadMesh(Row(8, 1, 2));
    int leaves = 0;
    const auto always = [](const jxgl::MeshTreeNode&) { return true; };
    jxgl::MeshPenetrationDescend(data->Root(), always, [&](const jxgl::MeshTreeNode&) { ++leaves; });
    EXPECT_EQ(leaves, 8);
    leaves = 0;
    EXPECT_TRUE(jxgl::MeshOverlapDescend(data->Root(), always,
                                         [&](const jxgl::MeshTreeNode& l) { return ++leaves, l.firstTriangle == 2; }));
    EXPECT_EQ(leaves, 3);
}

} // namespace mesh_tree_walk_test
