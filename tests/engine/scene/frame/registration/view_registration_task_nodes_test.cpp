// The view registration nodes: sorted buckets (K = 5, W = 2; W above K), BeginRegisterLight
// with a list that names nothing, light and placeable registration split or sorted on the
// scheduler with 1 and 4 workers (every object once per frame, the view's layer masks ORed
// in), the sorted walk's fall-back when no entry has an instance, and the end nodes.

#include "engine/scene/frame/registration/view_registration_task_nodes.h"

#include "engine/core/system/quon_system_run.h"
#include "tests/engine/core/task_test_arena.h"
#include "tests/engine/scene/frame/frame_graph_runner.h"
#include "tests/engine/scene/frame/frame_objects.h"

#include <gtest/gtest.h>

namespace view_registration_task_nodes_test {

using frame_objects::U32;

TEST(SortedBuckets, DealsTheSortedOrderOutInTurn) {
    struct Case {
        std::uint32_t entries, workers;
        std::vector<std::uint32_t> order, starts;
    };
    for (const Case& c : {Case{5, 2, {0, 2, 4, 1, 3}, {0, 3, 5}}, Case{3, 8, {0, 1, 2}, {0, 1, 2, 3}},
                          Case{7, 3, {0, 3, 6, 1, 4, 2, 5}, {0, 3, 5, 7}}, Case{4, 0, {0, 1, 2, 3}, {0, 4}}}) {
        std::vector<std::uint32_t> order(c.entries), starts(c.starts.size());
        const std::uint32_t buckets = quon::DealSortedBuckets(c.entries, c.workers, order.data(), starts.data());
        EXPECT_EQ(buckets, c.starts.size() - 1) << c.entries << "/" << c.workers;
        EXPECT_EQ(order, c.order) << c.entries << "/" << c.workers;
        EXPECT_EQ(starts, c.starts) << c.entries << "/" << c.workers;
    }
    EXPECT_EQ(quon::DealSortedBuckets(0, 4, nullptr, nullptr), 0u);
}

class TestLight final : public quon::IViewLight {
public:
    void PrepareForView(quon::CQuonSystem*, quon::CFrameView*) override { ++prepared; }
    void RegisterToView(quon::CQuonSystem*, quon::CFrameView*, std::uint32_t m, std::uint32_t all) override {
        ++registered;
        mask = m;
        EXPECT_EQ(all, 0xFFFFFFFFu);
    }
    std::atomic<int> prepared{0}, registered{0};
    std::uint32_t mask = 0;
};

constexpr std::uint32_t kViewHash = 0xF8000001u, kParallelHash = 0xF8000002u, kListHash = 0xF8000003u,
                        kLightListHash = 0xF8000004u;

class ViewRegistration : public ::testing::Test {
protected:
    void SetUp() override {
        objects.Register({});
        objects.Named(kViewHash, &view);
        objects.Named(kParallelHash, &parallel);
    }
    quon::ITaskNode* Make(quon::CTaskNodeTypeInfo* type, std::vector<quon::PropertyValue> values) {
        return keeper.Make(type, std::move(values));
    }

    frame_objects::FrameObjects objects;
    frame_objects::TestView view;
    quon::ParallelParam parallel{};
    frame_objects::NodeKeeper keeper{objects};  // after the objects: goes first
};

TEST_F(ViewRegistration, BeginRegisterLightPassesSixteenSlotsWithEmptyOnes) {
    objects.List(kLightListHash, {});
    std::uint32_t lists[16] = {kLightListHash, 0xF80000FFu, kLightListHash};
    quon::ITaskNode* node = Make(quon::GetBeginRegisterLightTypeInfo(),
                                 {U32("ViewObjectNameHash", &kViewHash), U32("LightListContainerObjectNameHash", lists, 16)});
    ASSERT_NE(node, nullptr);
    node->Run(nullptr);
    ASSERT_EQ(view.lightLists.size(), 16u);
    EXPECT_NE(view.lightLists[0], nullptr);
    EXPECT_EQ(view.lightLists[1], nullptr) << "a list that names nothing leaves its slot empty";
    EXPECT_EQ(view.lightLists[2], view.lightLists[0]);
    EXPECT_EQ(view.lightMask, 0xFFFFFFFFu) << "the node's default mask";
}

TEST_F(ViewRegistration, EveryLightAndPlaceableRegistersOncePerFrameSplitOrSorted) {
    TestLight lights[3];
    std::vector<quon::CObjectRecord*> lightRecords;
    for (TestLight& light : lights) lightRecords.push_back(objects.Named(0, &light));
    objects.List(kLightListHash, lightRecords);
    frame_objects::TestPlaceable placeables[5];
    std::vector<quon::CObjectRecord*> records;
    for (int i = 0; i < 5; ++i) {
        placeables[i].sortKey = 10 * i;
        records.push_back(objects.Named(0, &placeables[i]));
    }
    quon::CObjectRecord* empty = objects.Named(0, nullptr);
    empty->instance = nullptr;  // registered by nobody
    records.push_back(empty);
    objects.List(kListHash, records);
    view.placeableContext.layerMasks[0] = 0x100;
    const std::uint32_t opaque = 0x1, alpha = 0x2, shadow = 0x4, lightMask = 0x8;
    quon::ITaskNode* light =
        Make(quon::GetRegisterLightByListContainerTypeInfo(),
             {U32("ParallelParamObjectNameHash", &kParallelHash), U32("ViewObjectNameHash", &kViewHash),
              U32("ListContainerObjectNameHash", &kLightListHash), U32("TargetViewMask", &lightMask)});
    quon::ITaskNode* placeable = Make(
        quon::GetRegisterScenePlaceableByListContainerTypeInfo(),
        {U32("ParallelParamObjectNameHash", &kParallelHash), U32("ViewObjectNameHash", &kViewHash),
         U32("ListContainerObjectNameHash", &kListHash), U32("OpaqueTargetViewMask", &opaque),
         U32("AlphaTargetViewMask", &alpha), U32("ShadowTargetViewMask", &shadow)});
    ASSERT_NE(light, nullptr);
    ASSERT_NE(placeable, nullptr);
    frame_objects::RecordingHandler handler;
    objects.renderer.SetTaskCallbackHandler(&handler);

    struct Run {
        const char* name;
        std::uint32_t threshold;
        std::int32_t mode;
        std::uint32_t workers, adjustedWorkers;
    };
    for (const Run& run : {Run{"walked in place", 0, 0, 1, 0}, Run{"split to single entries", 1, 0, 4, 0},
                           Run{"sorted into two buckets", 0, 1, 4, 2}, Run{"sorted, more workers than entries", 1, 1, 4, 9},
                           Run{"sorted on one worker", 2, 1, 1, 0}}) {
        SCOPED_TRACE(run.name);
        parallel = {run.threshold, run.mode};
        handler.workers = run.adjustedWorkers;
        for (auto& p : placeables) p.draws = 0;
        for (auto& l : lights) l.registered = 0;
        test::TaskArena arena;
        const int frames = frame_graph_runner::RunChain(objects.System(), arena, {light, placeable}, 3, run.workers);
        ASSERT_GE(frames, 3);
        for (const TestLight& l : lights) EXPECT_EQ(l.registered.load(), frames);
        EXPECT_EQ(lights[0].mask, lightMask);
        for (const auto& p : placeables) {
            EXPECT_EQ(p.draws.load(), frames);
            EXPECT_EQ(p.masks[0], opaque | 0x100u);
            EXPECT_EQ(p.masks[2], shadow);
        }
        EXPECT_EQ(arena.Used(), 0u) << "every child task went back";
    }
    objects.renderer.SetTaskCallbackHandler(nullptr);
}

TEST_F(ViewRegistration, SortedModeWithoutInstancesFallsBackToThePlainWalk) {
    std::vector<quon::CObjectRecord*> records;
    for (int i = 0; i < 3; ++i) {
        records.push_back(objects.Named(0, nullptr));
        records.back()->instance = nullptr;
    }
    objects.List(kListHash, records);
    parallel = {0, 1};
    quon::ITaskNode* node =
        Make(quon::GetRegisterScenePlaceableByListContainerTypeInfo(),
             {U32("ParallelParamObjectNameHash", &kParallelHash), U32("ViewObjectNameHash", &kViewHash),
              U32("ListContainerObjectNameHash", &kListHash)});
    ASSERT_NE(node, nullptr);
    node->Run(nullptr);  // nothing to draw, nothing to crash on
}

TEST_F(ViewRegistration, EndNodesCloseRegistrationAndCommitMovesTheFrameOn) {
    quon::ITaskNode* endLight =
        Make(quon::GetEndRegisterLightAndBeginRegisterPrimitiveTypeInfo(), {U32("ViewObjectNameHash", &kViewHash)});
    quon::ITaskNode* endPrimitive = Make(quon::GetEndRegisterPrimitiveTypeInfo(), {U32("ViewObjectNameHash", &kViewHash)});
    quon::ITaskNode* commit = Make(quon::GetCommitToNextRenderTypeInfo(), {});
    const std::uint32_t missing = 0xF80000FEu;
    EXPECT_EQ(Make(quon::GetEndRegisterPrimitiveTypeInfo(), {U32("ViewObjectNameHash", &missing)}), nullptr);
    ASSERT_NE(commit, nullptr);
    const std::uint8_t serial = objects.System()->GetFrameSerial();
    endLight->Run(nullptr);
    endPrimitive->Run(nullptr);
    commit->Run(nullptr);
    EXPECT_EQ(view.events, (std::vector<std::string>{"end-light", "end-primitive"}));
    EXPECT_NE(objects.System()->GetFrameSerial(), serial);
}

} // namespace view_registration_task_nodes_test
