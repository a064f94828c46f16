// The pose driver's inputs: the wind phase generator's sequence and its draws from several
// threads (every step drawn once), the wind table index clamped at 300 steps, and bone pair
// ratios by distance; the driver evaluating, freezing or copying the pose and choosing the
// wind from the model's angles or the view's table.

#include "engine/scene/model_placeable/pose/model_pose_binding.h"
#include "engine/scene/model_placeable/pose/model_pose_driver.h"
#include "tests/engine/scene/model_placeable/model_placeable_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace model_pose_driver_test {

using namespace quon::impl_jxgl;

TEST(ModelPoseDriver, WindPhasesFollowTheGeneratorOncePerStepAcrossThreads) {
    ResetWindPhaseGenerator(1);
    EXPECT_FLOAT_EQ(DrawWindPhase(), static_cast<float>(69070u >> 16) / 65535.0f);
    const std::uint32_t second = 69070u * 69069u + 1u;
    EXPECT_FLOAT_EQ(DrawWindPhase(), static_cast<float>(second >> 16) / 65535.0f);
    // Four workers draw 5000 each: together they walk exactly the first 20000 steps.
    ResetWindPhaseGenerator(1);
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([] {
            for (int i = 0; i < 5000; ++i) DrawWindPhase();
        });
    }
    for (std::thread& w : workers) w.join();
    std::uint32_t state = 1;
    for (int i = 0; i < 20001; ++i) state = state * 69069u + 1u;
    EXPECT_FLOAT_EQ(DrawWindPhase(), static_cast<float>(state >> 16) / 65535.0f) << "no step lost or repeated";
}

TEST(ModelPoseDriver, WindTableIndexClampsThePhase) {
    EXPECT_EQ(WindTableIndex(10.0f, 0), 0u) << "300 steps wrap to the start";
    EXPECT_EQ(WindTableIndex(10.0f, 1), 3u);
    EXPECT_EQ(WindTableIndex(0.5f, 2), 96u);
    EXPECT_EQ(WindTableIndex(-1.0f, 0), 0u);
}

TEST(ModelPoseDriver, BonePairRatiosFallWithDistance) {
    EXPECT_FLOAT_EQ(BonePairRatio(0.5f, 1.0f, 3.0f), 1.0f);
    EXPECT_FLOAT_EQ(BonePairRatio(2.0f, 1.0f, 3.0f), 0.5f);
    EXPECT_FLOAT_EQ(BonePairRatio(4.0f, 1.0f, 3.0f), 0.0f);
    EXPECT_FLOAT_EQ(BonePairRatio(1.0f, 1.0f, 1.0f), 1.0f) << "an empty range does not divide by zero";
}

class ModelPoseDriving : public testing::Test, public model_placeable_fixture::ModelFixture {
protected:
    CModelPlaceable* MakeWithPose(float z) {
        if (named.empty()) Named(displayset, 0x100);
        CModelPlaceable* m = Model(Create(model_placeable_fixture::Values()
                                              .U32("DisplaysetObjectNameHash", {0x100})
                                              .F32("WorldQuaternion", {0, 0, 0, 1})
                                              .F32("WorldPosition", {0, 0, z})));
        std::vector<quon::VectorSRT> joints(2);
        const std::int32_t parents[2] = {-1, 0};
        for (int j = 0; j < 2; ++j) std::memcpy(&joints[j].scale.w, &parents[j], 4);
        joints[1].position = quon::Vector4{0, 1, 0, 1};
        m->pose = CreateModelPose(m->allocator, joints.data(), 2, 0);
        m->pose->owner = m;
        m->pose->reference = nullptr;
        m->pose->flags |= kPoseFlagUseRoot;
        return m;
    }
};

TEST_F(ModelPoseDriving, ThePoseIsEvaluatedFrozenOrCopiedAndAlwaysMarked) {
    CModelPlaceable* m = MakeWithPose(7.0f);
    const SPoseDriveView view;
    float wind[3];
    DrivePose(m, system, view, nullptr, 1, 0, true, wind);
    EXPECT_FLOAT_EQ(m->pose->CurrentWorld()[1].position.z, 7.0f) << "placed at the model";
    EXPECT_NE(m->dynamicFlag & kDynamicFlagDriven, 0u);
    m->dynamicFlag = 0;
    m->pose->flags |= kPoseFlagFrozen;
    m->pose->LocalJoints()[1].position.y = 5.0f;
    DrivePose(m, system, view, nullptr, 1, 0, true, wind);
    EXPECT_FLOAT_EQ(m->pose->CurrentWorld()[1].position.y, 1.0f) << "frozen";
    EXPECT_NE(m->dynamicFlag & kDynamicFlagDriven, 0u) << "marked all the same";
    m->pose->flags &= ~kPoseFlagFrozen;

    CModelPlaceable* source = MakeWithPose(-3.0f);
    EvaluatePose(source->pose, true, true);
    DrivePose(m, system, view, source, 1, 0, true, wind);
    EXPECT_FLOAT_EQ(m->pose->CurrentWorld()[1].position.z, -3.0f) << "the source's world records";
}

TEST_F(ModelPoseDriving, WindComesFromTheAnglesOrTheViewsTableAndOnlyForWindModes) {
    CModelPlaceable* m = MakeWithPose(0.0f);
    float wind[3];
    SPoseDriveView view;
    std::vector<float> table(3 * kWindTableVectors);
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<float>(i);
    view.windTable = table.data();
    view.frameCounter = 4;
    m->windAngleA = 90.0f;
    m->windAngleB = 0.0f;
    m->windFlags = kWindFlagAngles;
    // Without a dynamics step the direction stays set from frame to frame.
    DrivePose(m, system, view, nullptr, 1, 0, false, wind);
    EXPECT_NEAR(wind[1], 1.0f, 1e-6f) << "straight up";
    DrivePose(m, system, view, nullptr, 2, 0, false, wind);
    EXPECT_EQ(wind[1], 0.0f) << "mode without bits 0 and 6";
    DrivePose(m, system, view, nullptr, 0x40, 0, true, wind);
    EXPECT_NEAR(wind[1], 1.0f, 1e-6f);
    EXPECT_EQ(m->windAngleB, kWindAngleUnset) << "a dynamics step uses the direction up";

    m->windAngleB = kWindAngleUnset;
    m->windFlags = kWindFlagTable;
    m->windPhase = 0.5f;
    view.flags = SPoseDriveView::kNewWindPhase;
    DrivePose(m, system, view, nullptr, 1, 0, true, wind);
    EXPECT_EQ(m->windPhase, 0.5f) << "no camera: no new phase";
    EXPECT_EQ(wind[0], static_cast<float>(WindTableIndex(0.5f, 4)));
    view.hasCamera = true;
    view.windPeriod = 10.0f;
    ResetWindPhaseGenerator(1);
    DrivePose(m, system, view, nullptr, 1, 0, true, wind);
    EXPECT_FLOAT_EQ(m->windPhase, static_cast<float>(69070u >> 16) / 65535.0f * 10.0f);
    EXPECT_EQ(wind[2], static_cast<float>(WindTableIndex(m->windPhase, 4) + 2));
}

TEST_F(ModelPoseDriving, BonePairRatiosPlaceThePointsByTheirBones) {
    CModelPlaceable* m = MakeWithPose(0.0f);
    jxgl::SkeletonHeader skeleton[2] = {};  // the header and room for its node table behind
    skeleton[0].jointCount = 2;
    skeleton[0].indexCountA = 2;
    const std::int16_t nodes[2] = {1, 0};
    std::memcpy(&skeleton[1], nodes, sizeof(nodes));
    m->pose->skeleton = reinterpret_cast<const std::int16_t*>(&skeleton[0]);
    EvaluatePose(m->pose, true, true);  // joint 1 at (0, 1, 0)
    SBonePairRecord records[3];
    records[0].boneA = 0;  // joint 1
    records[0].boneB = 1;  // joint 0
    records[0].nearDistance = 1.0f;
    records[0].farDistance = 3.0f;
    records[0].pointA[1] = 1.0f;  // (0, 2, 0): 2 from joint 0
    records[1] = records[0];
    records[1].boneB = 7;         // no such bone: the point as given
    records[1].pointB[1] = -2.0f; // 4 away
    records[2] = records[0];
    float ratios[3] = {-1, -1, -1};
    bool physics = true;
    EXPECT_EQ(ComputeBonePairRatios(m, records, 3, 2, ratios, &physics), 2u);
    EXPECT_FLOAT_EQ(ratios[0], 0.5f);
    EXPECT_FLOAT_EQ(ratios[1], 0.0f);
    EXPECT_EQ(ratios[2], -1.0f) << "past maxCount";
    EXPECT_FALSE(physics);
    m->pose->skeleton = nullptr;
}

} // namespace model_pose_driver_test
