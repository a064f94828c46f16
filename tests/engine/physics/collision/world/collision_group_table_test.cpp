// Tests of the collision group table: slots, sides, thresholds, end reports.

#include "tests/engine/physics/collision/collision_test_support.h"

#include "engine/physics/collision/world/collision_group_table.h"

#include <memory>

namespace collision_group_table_test {

using collision_test_support::CollisionFixture;

struct Report {
    jxgl::CCollisionShape* a;
    jxgl::CCollisionShape* b;
    int64_t framesBefore;
};

class RecordingHandler final : public jxgl::ICollisionGroupHandler {
public:
    void OnGroupPair(const jxgl::CollisionGroup&, jxgl::CCollisionShape* a, jxgl::CCollisionShape* b, int64_t framesBefore,
                     void*) override {
        reports.push_back({a, b, framesBefore});
    }
    std::vector<Report> reports;
};

class GroupTable : public CollisionFixture {
protected:
    void SetUp() override {
        CollisionFixture::SetUp();
        table = std::make_unique<jxgl::CollisionGroupTable>();
        jxgl::InitCollisionGroupTable(*table);
        a = Ball({0, 0, 0, 0}, 1.0f);
        b = Ball({1, 0, 0, 0}, 1.0f);
    }
    void TearDown() override {
        jxgl::DestroyCollisionGroupTable(*table);
        a->Release();
        b->Release();
        CollisionFixture::TearDown();
    }
    // Frames in which the pair touches (true) or not; the handler's reports afterwards.
    std::vector<int64_t> RunFrames(const jxgl::CollisionGroupDesc& desc, std::initializer_list<bool> touching) {
        RecordingHandler handler;
        const int g = jxgl::RegisterCollisionGroup(*table, desc, &handler);
        EXPECT_GE(g, 0);
        EXPECT_TRUE(jxgl::AddShapeToCollisionGroup(*table, uint32_t(g), a, 0, 0, 0));
        EXPECT_TRUE(jxgl::AddShapeToCollisionGroup(*table, uint32_t(g), b, 1, 0, 0));
        for (bool touch : touching) {
            jxgl::BeginCollisionGroupFrame(*table);
            if (touch) jxgl::DispatchGroupPair(*table, a, b, nullptr);
            jxgl::EndCollisionGroupFrame(*table);
        }
        jxgl::UnregisterCollisionGroup(*table, uint32_t(g));
        std::vector<int64_t> frames;
        for (const Report& r : handler.reports) frames.push_back(r.framesBefore);
        return frames;
    }

    std::unique_ptr<jxgl::CollisionGroupTable> table;
    jxgl::CCollisionShape* a = nullptr;
    jxgl::CCollisionShape* b = nullptr;
};

TEST_F(GroupTable, SlotsAreReusedLowestFirstAndRunOutAtThirtyTwo) {
    RecordingHandler handler;
    EXPECT_EQ(jxgl::RegisterCollisionGroup(*table, {}, &handler), 0);
    EXPECT_EQ(jxgl::RegisterCollisionGroup(*table, {}, &handler), 1);
    EXPECT_TRUE(jxgl::UnregisterCollisionGroup(*table, 0));
    EXPECT_FALSE(jxgl::UnregisterCollisionGroup(*table, 0));
    EXPECT_FALSE(jxgl::UnregisterCollisionGroup(*table, 32));
    EXPECT_EQ(jxgl::RegisterCollisionGroup(*table, {}, &handler), 0);
    for (int g = 2; g < 32; ++g) EXPECT_EQ(jxgl::RegisterCollisionGroup(*table, {}, &handler), g);
    EXPECT_EQ(jxgl::RegisterCollisionGroup(*table, {}, &handler), -1);
}

TEST_F(GroupTable, ThresholdPoliciesSelectTheReportedFrames) {
    using jxgl::GroupFromThreshold;
    using jxgl::GroupPassOn;
    using jxgl::GroupRepeat;
    using jxgl::GroupReportEnd;
    struct Case {
        const char* what;
        jxgl::CollisionGroupDesc desc;
        std::vector<int64_t> expected;
    };
    const Case cases[] = {
        {"physics setting: every frame from 0", {0, 0, 0, GroupRepeat | GroupFromThreshold | GroupPassOn}, {0, 1, 2, 3}},
        {"threshold 3, no repeat: the fourth frame", {0, 0, 3, 0}, {3}},
        {"threshold 2 with repeat, below", {0, 0, 2, GroupRepeat}, {0, 1, 2}},
        {"all ones: only the end", {0, 0, ~uint64_t(0), 0}, {-1}},
        {"report end flag", {0, 0, 0, GroupReportEnd}, {0, -1}},
    };
    for (const Case& c : cases) EXPECT_EQ(RunFrames(c.desc, {true, true, true, true, false}), c.expected) << c.what;
    // A frame without the pair ends it: the count starts again at 0.
    EXPECT_EQ(RunFrames({0, 0, 0, GroupRepeat | GroupFromThreshold}, {true, true, false, true}),
              (std::vector<int64_t>{0, 1, 0}));
}

TEST_F(GroupTable, SidesDecideEligibilityAndAPairIsReportedOncePerFrame) {
    RecordingHandler handler;
    const int g = jxgl::RegisterCollisionGroup(*table, {0, 0, 0, jxgl::GroupRepeat | jxgl::GroupFromThreshold}, &handler);
    ASSERT_TRUE(jxgl::AddShapeToCollisionGroup(*table, uint32_t(g), a, 0, 0, 0));
    ASSERT_TRUE(jxgl::AddShapeToCollisionGroup(*table, uint32_t(g), b, 0, 1, 0));  // b: any side
    jxgl::BeginCollisionGroupFrame(*table);
    EXPECT_FALSE(jxgl::DispatchGroupPair(*table, a, b, nullptr)) << "same side; only A's any-side bits count";
    EXPECT_TRUE(handler.reports.empty());
    EXPECT_TRUE(jxgl::DispatchGroupPair(*table, b, a, nullptr)) << "B first: its any-side bit counts; consumed";
    EXPECT_TRUE(jxgl::DispatchGroupPair(*table, b, a, nullptr));
    jxgl::EndCollisionGroupFrame(*table);
    EXPECT_EQ(handler.reports.size(), 1u) << "a second dispatch in one frame reaches the handler once";
    EXPECT_EQ(handler.reports[0].a, b) << "shapes in the caller's order";
}

TEST_F(GroupTable, ExclusiveTagsAndMembershipReferences) {
    RecordingHandler handler;
    const int g0 = jxgl::RegisterCollisionGroup(*table, {}, &handler);
    const int g1 = jxgl::RegisterCollisionGroup(*table, {}, &handler);
    const int32_t before = a->PeekRefCount();
    ASSERT_TRUE(jxgl::AddShapeToCollisionGroup(*table, uint32_t(g0), a, 1, 0, 5));
    EXPECT_EQ(a->PeekRefCount(), before + 1);
    EXPECT_EQ(a->exclusiveGroupTag, 5);
    EXPECT_FALSE(jxgl::AddShapeToCollisionGroup(*table, uint32_t(g1), a, 0, 0, 0)) << "tagged: no other group";
    ASSERT_TRUE(jxgl::AddShapeToCollisionGroup(*table, uint32_t(g1), b, 0, 0, 0));
    EXPECT_FALSE(jxgl::AddShapeToCollisionGroup(*table, uint32_t(g0), b, 0, 0, 3)) << "tagged add of a grouped shape";
    EXPECT_TRUE(jxgl::RemoveShapeFromCollisionGroup(*table, uint32_t(g0), a));
    EXPECT_FALSE(jxgl::RemoveShapeFromCollisionGroup(*table, uint32_t(g0), a));
    EXPECT_EQ(a->PeekRefCount(), before);
    EXPECT_EQ(a->exclusiveGroupTag, 0);
    EXPECT_EQ(a->groupBits, 0u);
}

TEST_F(GroupTable, AShapeLeavingItsGroupTakesItsPairStatesAlong) {
    // An end-reporting group would otherwise report a removed (possibly destroyed) shape.
    RecordingHandler handler;
    const int g = jxgl::RegisterCollisionGroup(*table, {0, 0, 0, jxgl::GroupReportEnd}, &handler);
    jxgl::AddShapeToCollisionGroup(*table, uint32_t(g), a, 0, 0, 0);
    jxgl::AddShapeToCollisionGroup(*table, uint32_t(g), b, 1, 0, 0);
    jxgl::BeginCollisionGroupFrame(*table);
    jxgl::DispatchGroupPair(*table, a, b, nullptr);
    jxgl::EndCollisionGroupFrame(*table);
    ASSERT_EQ(handler.reports.size(), 1u);
    jxgl::RemoveShapeFromCollisionGroup(*table, uint32_t(g), b);
    EXPECT_EQ(jxgl::FindPairState(table->pairMaps[0], a, b), nullptr);
    jxgl::BeginCollisionGroupFrame(*table);
    jxgl::EndCollisionGroupFrame(*table);
    EXPECT_EQ(handler.reports.size(), 1u) << "no end report for a shape that left";
}

} // namespace collision_group_table_test
