// RegisterWindByOctreeManager: each wind kind needs its camera record bit, winds outside the
// view's box or without a grid mask stay out, the grid's capacity leaves the extra winds out
// and keeps the others, a wind inside one finest cell lands on a level-3 node and one across
// the middle on the root, a degenerate box empties the grid and gives every reference back,
// and the wind callback goes with the manager.

#include "engine/scene/frame/registration/wind_registration_task_node.h"

#include "engine/scene/frame/wind/particle_wind_hook.h"
#include "engine/scene/setting/type_kind_tests.h"
#include "tests/engine/scene/frame/frame_objects.h"

#include <gtest/gtest.h>

namespace wind_registration_task_node_test {

using frame_objects::U32;

class TestWind final : public quon::CEmptyObject, public quon::IWindMaskSource {
public:
    TestWind(quon::Vector4 min, quon::Vector4 max, std::int32_t mask)
        : CEmptyObject(kZero, kIdentity, kOne), m_min(min), m_max(max), m_mask(mask) {}
    bool GetWorldBounds(quon::CQuonSystem*, quon::Vector4* min, quon::Vector4* max, std::int32_t) override {
        *min = m_min;
        *max = m_max;
        return true;
    }
    std::int32_t GetWindGridMask() override { return m_mask; }

private:
    static constexpr float kZero[3] = {0, 0, 0};
    static constexpr float kIdentity[4] = {0, 0, 0, 1};
    static constexpr float kOne[3] = {1, 1, 1};
    quon::Vector4 m_min, m_max;
    std::int32_t m_mask;
};

constexpr std::uint32_t kViewHash = 0xF9000001u, kManagerHash = 0xF9000002u, kListHash = 0xF9000003u;

class WindRegistration : public ::testing::Test {
protected:
    void SetUp() override {
        objects.Register({&wind, &point, &spot, &area});
        objects.Named(kViewHash, &view);
        objects.Named(kManagerHash, nullptr);
        view.hasMainCamera = true;
        view.windOctreeManager = &manager;
    }
    void TearDown() override {
        if (node != nullptr) quon::GetRegisterWindByOctreeManagerTypeInfo()->DestroyNode(nullptr, objects.System(), node);
        manager.grid.Empty(nullptr, objects.System());
    }
    void MakeNode() {
        node = frame_objects::Create(quon::GetRegisterWindByOctreeManagerTypeInfo(), objects,
                                     {U32("ViewObjectNameHash", &kViewHash),
                                      U32("OctreeManagerObjectNameHash", &kManagerHash),
                                      U32("ListContainerObjectNameHash", &kListHash)});
        ASSERT_NE(node, nullptr);
    }
    quon::CObjectRecord* Wind(test::TestType* type, quon::Vector4 min, quon::Vector4 max, std::int32_t mask = 0) {
        winds.push_back(std::make_unique<TestWind>(min, max, mask));
        return objects.Named(0, static_cast<quon::IPlaceable*>(winds.back().get()), type);
    }

    test::TestType wind{"Wind", quon::kWindTypeHash, {quon::kObjectTypeHash}};
    test::TestType point{"Point", quon::kPointWindTypeHash, {quon::kWindTypeHash}};
    test::TestType spot{"Spot", quon::kSpotWindTypeHash, {quon::kWindTypeHash}};
    test::TestType area{"Area", quon::kAreaWindTypeHash, {quon::kWindTypeHash}};
    quon::CWindOctreeManager manager{2};
    frame_objects::FrameObjects objects;
    frame_objects::TestView view;
    std::vector<std::unique_ptr<TestWind>> winds;
    quon::ITaskNode* node = nullptr;
};

TEST_F(WindRegistration, EachKindNeedsItsCameraBit) {
    quon::CObjectRecord* p = Wind(&point, {1, 1, 1, 0}, {2, 2, 2, 0});
    quon::CObjectRecord* s = Wind(&spot, {1, 1, 1, 0}, {2, 2, 2, 0});
    objects.List(kListHash, {p, s, Wind(&wind, {100, 100, 100, 0}, {101, 101, 101, 0}),
                             Wind(&wind, {1, 1, 1, 0}, {2, 2, 2, 0}, -1)});
    MakeNode();
    struct Case {
        std::uint32_t flags, count;
    };
    for (const Case& c : {Case{0, 0}, Case{quon::kCameraPointWinds, 1}, Case{quon::kCameraSpotWinds, 1},
                          Case{quon::kCameraPointWinds | quon::kCameraSpotWinds | quon::kCameraAreaWinds, 2}}) {
        view.cameraFlags = c.flags;
        node->Run(nullptr);
        EXPECT_EQ(manager.windCount, c.count) << std::hex << c.flags << " (outside the box, mask -1: never)";
        EXPECT_EQ(manager.grid.GetUsedCount(), c.count);
    }
}

TEST_F(WindRegistration, CapacityLevelsAndTheDegenerateBox) {
    view.cameraFlags = quon::kCameraAreaWinds;
    // Cells are 10 units: the first lies inside cell (0, 0, 0), the second spans the middle.
    quon::CObjectRecord* small = Wind(&area, {1, 1, 1, 0}, {2, 2, 2, 0}, 0);
    quon::CObjectRecord* wide = Wind(&area, {30, 30, 30, 0}, {50, 50, 50, 0}, 0);
    quon::CObjectRecord* extra = Wind(&area, {5, 5, 5, 0}, {6, 6, 6, 0}, 0);
    objects.List(kListHash, {small, wide, extra});
    const std::uint32_t before[3] = {small->counts.load(), wide->counts.load(), extra->counts.load()};
    MakeNode();
    objects.renderer.windMember = true;
    node->Run(nullptr);
    EXPECT_EQ(manager.windCount, 2u) << "the third does not fit";
    EXPECT_EQ(manager.grid.Node(0).firstItem != quon::SWindGridNode::kNotCreated, true);
    // Slots come off the top of the free-slot stack: the first wind takes slot 1.
    EXPECT_GE(manager.grid.Item(1).node, 73u) << "inside one finest cell: level 3";
    EXPECT_EQ(manager.grid.Item(0).node, 0u) << "across the middle: the root";
    EXPECT_EQ(quon::GetParticleWindContext(), &manager);
    float out[3];
    const float inside[3] = {1.5f, 1.5f, 1.5f}, outside[3] = {70, 70, 70};
    EXPECT_TRUE(quon::SampleParticleWind(objects.System(), inside, out));
    EXPECT_FALSE(quon::SampleParticleWind(objects.System(), outside, out));

    view.boxMax.y = view.boxMin.y;  // flat box
    node->Run(nullptr);
    EXPECT_EQ(manager.windCount, 0u);
    EXPECT_EQ(manager.grid.GetUsedCount(), 0u);
    EXPECT_EQ(small->counts.load() + wide->counts.load() + extra->counts.load(), before[0] + before[1] + before[2])
        << "every reference the grid held went back";
    {
        quon::CWindOctreeManager other(4);
        quon::InstallParticleWindCallback(&quon::SampleWindGrid, &other);
    }
    EXPECT_EQ(quon::GetParticleWindContext(), nullptr) << "a manager takes its callback away";
}

} // namespace wind_registration_task_node_test
