// The joint link pass: pairs once each, never the root, links clamped, stray ids ignored.

#include "engine/scene/anim/joint_links.h"

#include "engine/scene/anim/model_local_pose.h"
#include "tests/engine/core/core_services_fixture.h"
#include "tests/engine/scene/anim/anim_test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <vector>

namespace joint_links_test {

using anim_test::TestSkeleton;

struct Link {
    std::int32_t linked;
    std::uint32_t kind;
    std::uint32_t parameter;
};

class TableAndVisitor : public quon::IJointLinkTable, public quon::IJointLinkVisitor {
public:
    explicit TableAndVisitor(quon::ModelLocalPose* pose) : m_pose(pose) {}
    void GetLink(std::int32_t id, std::int32_t* linked, std::uint32_t* kind, std::uint32_t* parameter) override {
        const auto it = links.find(id);
        const Link link = it != links.end() ? it->second : Link{-1, 0, 0};
        *linked = link.linked;
        *kind = link.kind;
        *parameter = link.parameter;
    }
    quon::ModelLocalPose* GetPose() override { return m_pose; }
    void CopyJointPair(std::int32_t f, std::int32_t h, std::uint32_t p) override { pairs.emplace_back(f, h, p); }
    void ApplyLink(std::int32_t l, std::uint32_t kind, std::uint32_t p) override { applied.emplace_back(l, kind, p); }

    std::map<std::int32_t, Link> links;
    std::vector<std::tuple<std::int32_t, std::int32_t, std::uint32_t>> pairs;
    std::vector<std::tuple<std::int32_t, std::uint32_t, std::uint32_t>> applied;

private:
    quon::ModelLocalPose* m_pose;
};

int g_model = 0;

quon::ModelLocalPose ModelPose(const TestSkeleton& skeleton, std::vector<quon::VectorSRT>* joints,
                               jxgl::IMemoryAllocator* allocator) {
    quon::ModelLocalPose pose = skeleton.MakePose(joints, allocator);
    pose.flags = quon::kPoseOwnedByModel;
    pose.model = &g_model;
    return pose;
}

TEST(JointLinks, PairsEachJointOnceAndNeverTheRoot) {
    TestSkeleton skeleton(6, 8);  // ids 6 and 7 are in the map but the model lacks them
    std::vector<quon::VectorSRT> joints;
    quon::ModelLocalPose pose = ModelPose(skeleton, &joints, nullptr);
    TableAndVisitor table(&pose);
    pose.linkTable = &table;
    table.links = {{0, {1, 0, 0}},    // the root never pairs
                   {1, {2, 0, 5}},    // 1 <-> 2, parameter 5
                   {2, {1, 0, 5}},    // already paired
                   {3, {2, 1, 0}},    // 2 is taken
                   {4, {6, 0, 0}},    // 6 has no pose index
                   {5, {900, 0, 0}}};  // an id beyond the map
    quon::RunJointLinks(nullptr, &table);
    ASSERT_EQ(table.pairs.size(), 1u);
    EXPECT_EQ(table.pairs[0], std::make_tuple(1, 2, 5u));
    // Links: every joint with a link of kind < 3 and a pose index of at least 1, parameter at most 3.
    std::vector<std::tuple<std::int32_t, std::uint32_t, std::uint32_t>> expected{
        {1, 0, 3}, {2, 0, 3}, {3, 1, 0}, {4, 0, 0}, {5, 0, 0}};
    EXPECT_EQ(table.applied, expected);
}

TEST(JointLinks, NothingWithoutAModelOrTable) {
    TestSkeleton skeleton(3);
    std::vector<quon::VectorSRT> joints;
    quon::ModelLocalPose pose = ModelPose(skeleton, &joints, nullptr);
    TableAndVisitor table(&pose);
    table.links = {{1, {2, 0, 0}}};
    quon::RunJointLinks(nullptr, &table);  // no link table
    pose.linkTable = &table;
    pose.flags = 0;                        // not a model's pose
    quon::RunJointLinks(nullptr, &table);
    EXPECT_TRUE(table.pairs.empty());
    EXPECT_TRUE(table.applied.empty());
}

TEST(JointLinks, LargeSkeletonsMarkFromTheAllocator) {
    test::ServicesInBlock services(std::size_t{4} << 20);
    TestSkeleton skeleton(20000);
    std::vector<quon::VectorSRT> joints;
    quon::ModelLocalPose pose = ModelPose(skeleton, &joints, &services.Allocator());
    TableAndVisitor table(&pose);
    pose.linkTable = &table;
    table.links = {{19998, {19999, 2, 1}}, {19999, {19998, 2, 1}}};
    const std::uint64_t used = services.Allocator().GetUsedSize();
    quon::RunJointLinks(nullptr, &table);
    ASSERT_EQ(table.pairs.size(), 1u);
    EXPECT_EQ(table.pairs[0], std::make_tuple(19998, 19999, 1u));
    EXPECT_EQ(services.Allocator().GetUsedSize(), used);
}

} // namespace joint_links_test
