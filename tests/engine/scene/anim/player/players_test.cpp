// The simple players, the blend player and the motion graph: fixed-frame clamps, layered
// children, set-up rules that empty a player, the blend types' source and destination
// passes, the direction weights, the ballistic root path, the script call-ins and the
// one-dimensional blend weights.

#include "engine/scene/anim/player/blend_player.h"
#include "engine/scene/anim/player/simple_players.h"
#include "engine/scene/anim/player/util_objects.h"

#include "engine/render/render_context.h"
#include "engine/scene/anim/model_local_pose.h"
#include "engine/scene/anim/pose_application.h"
#include "engine/scene/placeable/empty_object.h"
#include "engine/scene/anim/animation_data_runtime.h"
#include "tests/engine/scene/anim/player/player_test_support.h"
#include "tools/anim/g1a_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>

namespace players_test {

using anim_test::Sample;
using anim_test::TestAnimation;
using anim_test::TestChannel;
using player_test::RampAnimation;
using player_test::Values;

class Players : public player_test::PlayerFixture {
protected:
    anim_test::TestSkeleton skeleton{4};
    std::vector<quon::VectorSRT> storage;
    quon::ModelLocalPose MakePose() { return skeleton.MakePose(&storage, &fixture.services.Allocator()); }
};

TEST_F(Players, SpecifiedFrameClampsItsTimeAndIgnoresTheAskedOne) {
    RampAnimation ramp({1}, 2.0f, 3.0f);
    Name(0xA1, &ramp);
    struct Case {
        float frame, expected;
    } cases[] = {{-1.0f, 0.0f}, {5.0f, 2.0f}, {0.5f, 0.5f}, {NAN, 0.0f}};
    for (const Case& c : cases) {
        Values v;
        v.Word("AnimationDataObjectNameHash", 0xA1).Float("SpecifiedFrame", c.frame);
        quon::IModelAnimationDataObject* player = Player(Create(quon::kSpecifiedFramePlayerTypeHash, v));
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->length, c.expected) << c.frame;
        quon::ChannelSample early, late;
        EXPECT_EQ(player->SampleChannel(0, 0.0f, &early), quon::kSampleHasTranslation);
        player->SampleChannel(0, 9.0f, &late);
        EXPECT_EQ(early.translation[0], late.translation[0]);
        EXPECT_FLOAT_EQ(early.translation[0], 3.0f * c.expected);
    }
    // Applied at full weight it writes the animation at its fixed time.
    Values v;
    v.Word("AnimationDataObjectNameHash", 0xA1).Float("SpecifiedFrame", 1.0f);
    quon::IModelAnimationDataObject* player = Player(Create(quon::kSpecifiedFramePlayerTypeHash, v));
    quon::ModelLocalPose pose = MakePose();
    quon::ApplyAnimationObjectDefault(&pose, nullptr, player, 0.25f);
    EXPECT_FLOAT_EQ(pose.local[1].position.x, 3.0f);
    // A referenced object that is not a model animation fails the set-up.
    NameThing(0xA2);
    Values other;
    other.Word("AnimationDataObjectNameHash", 0xA2);
    bool failed = false;
    Create(quon::kSpecifiedFramePlayerTypeHash, other, &failed);
    EXPECT_TRUE(failed);
}

TEST_F(Players, PlayersPlayG1AModelDataObjectsMadeFromBuilderFiles) {
    quon::InstallAnimationDataRuntime();
    // Joint 2 slides from x = 0 at 0 s to x = 8 at 2 s (one raw segment).
    tools::G1ACurveKeys slide{{2.0f}, {}, {0.0f, 0.0f, 8.0f, 0.0f}};
    tools::G1ACurveKeys zero{{2.0f}, {}, {0.0f, 0.0f, 0.0f, 0.0f}};
    tools::G1ACurveKeys one{{2.0f}, {}, {0.0f, 0.0f, 0.0f, 1.0f}};
    const tools::G1AChannel channel{2, 4, {zero, zero, zero, one, slide, zero, zero}};
    Values data;
    data.Bytes("ByteCode", tools::WriteG1A({channel}, 2.0f, 0));
    NameCreated(0xA5, quon::impl_jxgl::GetModelMemoryAnimationDataTypeInfo(), data);

    Values v;
    v.Word("AnimationDataObjectNameHash", 0xA5).Float("SpecifiedFrame", 0.5f);
    quon::IModelAnimationDataObject* player = Player(Create(quon::kSpecifiedFramePlayerTypeHash, v));
    ASSERT_NE(player, nullptr) << "a G1A data object is a model animation";
    quon::ModelLocalPose pose = MakePose();
    quon::ApplyAnimationObjectDefault(&pose, nullptr, player, 1.75f);
    EXPECT_FLOAT_EQ(pose.local[2].position.x, 2.0f) << "sampled at the fixed 0.5 s";
    EXPECT_EQ(pose.local[2].rotation.w, 1.0f);
}

TEST_F(Players, PairPlaysOntoTheTargetsAnimationTargetsThenRigsAndUpdatesThem) {
    RampAnimation source({1}, 2.0f, 3.0f);
    RampAnimation destination({2}, 2.0f, 5.0f);
    Name(0xD1, &source);
    Name(0xD2, &destination);
    player_test::TestModel first, second;
    quon::CObjectRecord* firstRecord = NameModel(0xD5, &first);
    quon::CObjectRecord* secondRecord = NameModel(0xD6, &second);
    Values v;
    v.Word("SrcAnimationDataObjectNameHash", 0xD1).Word("DstAnimationDataObjectNameHash", 0xD2).Word("BlendType", 1);
    quon::IModelAnimationDataObject* blend = Player(Create(quon::kBlendPlayerTypeHash, v));
    ASSERT_NE(blend, nullptr);
    quon::RenderContext owner;
    owner.layerMasks[0] = 0x10;
    owner.layerMasks[1] = 0x20;
    owner.layerMasks[2] = 0x40;
    const std::uint32_t flags[3] = {1, 2, 4};
    EXPECT_TRUE(blend->ApplyPair(nullptr, system(), &owner, firstRecord, secondRecord, flags, 1.0f, true));
    EXPECT_FLOAT_EQ(first.pose.local[1].position.x, 3.0f) << "the source onto the first";
    EXPECT_FLOAT_EQ(second.pose.local[2].position.x, 5.0f) << "the destination onto the second";
    EXPECT_EQ(first.pose.local[2].position.x, first.skeleton.bind[2].position.x);
    EXPECT_EQ(first.rigs, 1);
    EXPECT_EQ(second.rigs, 1);
    ASSERT_EQ(first.updates.size(), 1u);
    EXPECT_EQ(first.updates[0], (std::array<std::uint32_t, 3>{0x11, 0x22, 0x44})) << "flags or-ed with the owner's";
    EXPECT_EQ(second.updates.size(), 1u);

    EXPECT_FALSE(blend->ApplyPair(nullptr, system(), nullptr, firstRecord, secondRecord, flags, 1.0f, false));
    EXPECT_FALSE(blend->ApplyPair(nullptr, system(), &owner, firstRecord, nullptr, flags, 1.0f, false));
    EXPECT_EQ(first.updates.size(), 1u) << "a missing target plays and updates nothing";

    // Full-body IK plays its base onto one target; a target without an animation target
    // gives false and nothing is played.
    Values ik;
    ik.Word("BaseAnimationDataObjectNameHash", 0xD1).Words("ByLinkFCurveAnimationDataObjectNameHash", {})
        .Words("FCurveAnimation2LinkID", {}).Words("FCurveAnimation2ConstraintFlag", {});
    quon::IModelAnimationDataObject* fullbody = Player(Create(quon::kFullbodyIKTypeHash, ik));
    ASSERT_NE(fullbody, nullptr);
    player_test::TestModel third;
    quon::CObjectRecord* thirdRecord = NameModel(0xD7, &third);
    modelType.withTarget = false;
    EXPECT_FALSE(fullbody->ApplyPair(nullptr, system(), &owner, thirdRecord, nullptr, flags, 0.5f, true));
    EXPECT_EQ(third.rigs, 0);
    EXPECT_TRUE(third.updates.empty());
    modelType.withTarget = true;
    EXPECT_TRUE(fullbody->ApplyPair(nullptr, system(), &owner, thirdRecord, nullptr, flags, 0.5f, false));
    EXPECT_FLOAT_EQ(third.pose.local[1].position.x, 1.5f);
    EXPECT_EQ(third.rigs, 0) << "no rig without the flag";
    EXPECT_EQ(third.updates.size(), 1u);
}

TEST_F(Players, MultiplePlayerLayersChildrenAndEmptiesOnAMismatch) {
    // A writes joint 2's rotation and joint 1's translation; B writes translations only.
    TestAnimation a({TestChannel{2, quon::kSampleHasRotation, Sample(0, 0, 0, 0, 1, 0, 0, 1, 1, 1)},
                     TestChannel{1, quon::kSampleHasTranslation, Sample(1, 1, 1, 0, 0, 0, 1, 1, 1, 1)}},
                    1.0f);
    RampAnimation b({2, 1}, 3.0f, 10.0f);
    Name(0xB1, &a);
    Name(0xB2, &b);
    Values v;
    v.Words("AnimationDataObjectNameHashArray", {0xB1, 0xB2});
    quon::IModelAnimationDataObject* player = Player(Create(quon::kMultiplePlayerTypeHash, v));
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->length, 3.0f) << "the longest child";
    quon::ChannelSample sample;
    EXPECT_EQ(player->SampleChannel(0, 0.5f, &sample), quon::kSampleHasRotation | quon::kSampleHasTranslation);
    EXPECT_EQ(sample.rotation[1], 1.0f);
    EXPECT_EQ(sample.translation[0], 5.0f);

    quon::ModelLocalPose pose = MakePose();
    quon::ApplyAnimationObjectDefault(&pose, nullptr, player, 0.5f);
    EXPECT_EQ(pose.local[1].position.x, 5.0f) << "the later child wins the joint both drive";
    EXPECT_EQ(pose.local[2].position.x, 5.0f);

    // Children that disagree on the data flag, or a name that finds nothing: no children.
    RampAnimation odd({1}, 1.0f, 1.0f, false);
    Name(0xB3, &odd);
    for (std::vector<std::uint32_t> names : {std::vector<std::uint32_t>{0xB1, 0xB3}, {0xB1, 0xBF}}) {
        Values bad;
        bad.Words("AnimationDataObjectNameHashArray", names);
        auto* empty = static_cast<quon::CMultipleAnimationPlayerObject*>(Player(Create(quon::kMultiplePlayerTypeHash, bad)));
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->count, 0u);
        EXPECT_EQ(empty->GetChannelJointId(0, 0.0f), -1);
        EXPECT_TRUE(empty->GetDataFlag());
    }
}

TEST_F(Players, BlendTypesChooseTheSourceAndDestinationPasses) {
    // Joint 1: source translation x 2, destination 10; the weight curve's value is the test's.
    TestAnimation source({TestChannel{1, quon::kSampleHasTranslation, Sample(2, 0, 0, 0, 0, 0, 1, 1, 1, 1)}}, 1.0f);
    TestAnimation destination({TestChannel{1, quon::kSampleHasTranslation, Sample(10, 0, 0, 0, 0, 0, 1, 1, 1, 1)}}, 2.0f);
    Name(0xC1, &source);
    Name(0xC2, &destination);
    const float bindX = skeleton.bind[1].position.x;
    struct Case {
        std::uint32_t type;
        bool withCurve;
        float curve;
        float expected;
    } cases[] = {
        {1, false, 1.0f, 10.0f},                      // override at full weight: destination only
        {1, true, 0.3f, 2.0f + 0.3f * (10.0f - 2.0f)},  // source, then destination by 0.3
        {1, true, 1.0f, 10.0f},                       // curve at 1: the source pass is skipped
        {0, true, 0.0f, 2.0f},                        // curve 0: only the source is written
        {4, false, 1.0f, 12.0f},                      // plain additive
        {0, false, 1.0f, 2.0f + (10.0f - bindX)},       // additive relative to the bind pose
        {5, false, 1.0f, 2.0f},                       // the source only
    };
    std::deque<TestAnimation> curves;
    std::uint32_t curveName = 0xC10;
    for (const Case& c : cases) {
        Values v;
        v.Word("SrcAnimationDataObjectNameHash", 0xC1).Word("DstAnimationDataObjectNameHash", 0xC2).Word("BlendType", c.type);
        if (c.withCurve) {
            // Channel 0 of a curve gives the weight in translation x.
            curves.emplace_back(std::vector<TestChannel>{TestChannel{0, quon::kSampleHasTranslation,
                                                                     Sample(c.curve, 0, 0, 0, 0, 0, 1, 1, 1, 1)}},
                                100.0f);
            Name(++curveName, &curves.back(), true);
            v.Word("FCurveAnimationDataObjectNameHash", curveName);
        }
        quon::IModelAnimationDataObject* player = Player(Create(quon::kBlendPlayerTypeHash, v));
        ASSERT_NE(player, nullptr) << c.type;
        EXPECT_EQ(player->length, 2.0f);
        EXPECT_TRUE(player->NeedsFullEvaluation());
        quon::ModelLocalPose pose = MakePose();
        quon::ApplyAnimationObjectDefault(&pose, nullptr, player, 0.5f);
        EXPECT_FLOAT_EQ(pose.local[1].position.x, c.expected) << "type " << c.type;
    }
    // Type 2 with weight 0 or below writes nothing at all; a blend type keeps its low 3 bits.
    Values v;
    v.Word("SrcAnimationDataObjectNameHash", 0xC1).Word("DstAnimationDataObjectNameHash", 0xC2).Word("BlendType", 9);
    auto* player = static_cast<quon::CBlendAnimationPlayerObject*>(Player(Create(quon::kBlendPlayerTypeHash, v)));
    EXPECT_EQ(player->blendType, 1u);
    quon::ModelLocalPose pose = MakePose();
    player->Apply(nullptr, &pose, 0.0f, 0.5f, -1.0f, 0, false, nullptr, nullptr);
    EXPECT_EQ(pose.local[1].position.x, bindX);
}

TEST_F(Players, DirectionWeightsForwardUpAndSideways) {
    const float ranges[10] = {30, 30, 40, 40, -1, -1, 0, 0, 0, 0};
    float w[8];
    quon::ComputeDirectionWeightsFrom(0.0f, 0.0f, 1.0f, ranges, w);
    for (float x : w) EXPECT_EQ(x, 0.0f) << "straight ahead: the pose stays";
    quon::ComputeDirectionWeightsFrom(0.5f, 1.0f, 1.0f, ranges, w);
    EXPECT_EQ(w[4], 0.0f);
    EXPECT_EQ(w[5], 0.0f);
    EXPECT_GT(w[2], 0.0f);
    // Level, 15 degrees to the right: half of the inner range.
    const float yaw = 15.0f * 0.017453292f;
    quon::ComputeDirectionWeightsFrom(std::sin(yaw), 0.0f, std::cos(yaw), ranges, w);
    EXPECT_NEAR(w[1], 0.5f, 1e-4f);
    EXPECT_EQ(w[0], 0.0f);
    EXPECT_EQ(w[5], 0.0f) << "level: the side pose is faded out by the pitch";
    // A zero range would divide by zero: the weight is dropped, never NaN.
    const float zero[10] = {0, 0, 0, 0, -1, -1, 0, 0, 0, 0};
    quon::ComputeDirectionWeightsFrom(0.2f, -0.3f, 1.0f, zero, w);
    for (float x : w) EXPECT_FALSE(std::isnan(x));
}

// A model whose path starts where it stands.
class StandingModel : public quon::CEmptyObject {
public:
    using CEmptyObject::CEmptyObject;
    void GetParentPosition(quon::Vector4* out) override { GetWorldPosition(out); }
    void GetParentRotation(quon::Quaternion* out) override { GetWorldRotation(out); }
};

TEST_F(Players, UniformlyAcceleratedContinuesOrResimulates) {
    const float position[3] = {100, 0, 0};
    const float rotation[4] = {0, 0, 0, 1};
    const float scale[3] = {1, 1, 1};
    StandingModel model(position, rotation, scale);
    quon::SUniformMotionState state;
    quon::ModelLocalPose pose = MakePose();
    pose.flags = quon::kPoseOwnedByModel;
    pose.model = static_cast<quon::IPlaceable*>(&model);
    pose.motionState = &state;

    Values still;
    quon::IModelAnimationDataObject* rest = Player(Create(quon::kUniformlyAcceleratedTypeHash, still));
    quon::ApplyAnimationObjectDefault(&pose, nullptr, rest, 2.0f);
    EXPECT_EQ(pose.local[0].position.x, 0.0f) << "no speed, no acceleration: the root stays";
    EXPECT_EQ(state.frames, 120u);

    Values moving;
    moving.Float("InitialVelocity", 1.0f).Floats("Acceleration", {0.0f, 0.0f, 0.5f});
    quon::IModelAnimationDataObject* player = Player(Create(quon::kUniformlyAcceleratedTypeHash, moving));
    state = quon::SUniformMotionState{};
    quon::ApplyAnimationObjectDefault(&pose, nullptr, player, 100.0f / 60.0f);
    ASSERT_EQ(state.frames, 100u);
    // z after f frames: sum of (1 + 0.5 k) for k < f = f + 0.25 f (f - 1).
    auto distance = [](float f) { return f + 0.25f * f * (f - 1.0f); };
    EXPECT_NEAR(pose.local[0].position.z, distance(100), 1e-2f);
    quon::ApplyAnimationObjectDefault(&pose, nullptr, player, 2.0f);
    EXPECT_EQ(state.frames, 120u) << "continued 20 steps";
    EXPECT_NEAR(pose.local[0].position.z, distance(120), 1e-1f);
    quon::ApplyAnimationObjectDefault(&pose, nullptr, player, 80.0f / 60.0f);
    EXPECT_EQ(state.frames, 80u) << "an earlier frame resimulates from the model";
    EXPECT_NEAR(pose.local[0].position.z, distance(80), 1e-2f);
    EXPECT_NEAR(pose.local[0].position.x, 0.0f, 1e-4f) << "relative to the model's world position";
}

// The script layer's stand-ins: they record what the players hand over.
struct CallInLog {
    static inline int calls = 0;
    static inline double time = 0.0;
    static inline quon::CObjectRecord* code = nullptr;
    static bool Motion(quon::CTaskContext*, quon::CQuonSystem*, quon::CObjectRecord* c, quon::CObjectRecord*, double t,
                       quon::ModelLocalPose* pose) {
        ++calls;
        time = t;
        code = c;
        pose->local[1].position.x = 40.0f;
        return true;
    }
};

TEST_F(Players, ScriptPlayerHandsTimeAndPoseToTheScriptAndBlendsBelowFullWeight) {
    quon::CObjectRecord* code = NameThing(0xD1);
    Values v;
    v.Word("ScriptCodeObjectNameHash", 0xD1).Word("FrameCount", 120);
    quon::IModelAnimationDataObject* player = Player(Create(quon::kScriptPlayerTypeHash, v));
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->length, 2.0f);
    quon::ModelLocalPose pose = MakePose();
    player->Apply(nullptr, &pose, 1.0f, 0.5f, -1.0f, 0, false, nullptr, nullptr);
    EXPECT_EQ(pose.local[1].position.x, skeleton.bind[1].position.x) << "no call-in installed: nothing";
    quon::SetScriptMotionCallIn(&CallInLog::Motion);
    player->Apply(nullptr, &pose, 0.25f, 0.5f, -1.0f, 0, false, nullptr, nullptr);
    quon::SetScriptMotionCallIn(nullptr);
    EXPECT_EQ(CallInLog::calls, 1);
    EXPECT_EQ(CallInLog::time, 0.5);
    EXPECT_EQ(CallInLog::code, code);
    EXPECT_FLOAT_EQ(pose.local[1].position.x, 0.75f * skeleton.bind[1].position.x + 0.25f * 40.0f);
    Values missing;
    missing.Word("ScriptCodeObjectNameHash", 0xD9);
    EXPECT_EQ(Create(quon::kScriptPlayerTypeHash, missing), nullptr);
}

TEST_F(Players, MotionGraphKeepsOnlyAModelReference) {
    NameThing(0xE1);
    NameThing(0xE2);  // a plain object, not a model placeable
    Values v;
    v.Word("ScriptCodeObjectNameHash", 0xE1).Word("WorldPQModelObjectNameHash", 0xE2);
    auto* graph = static_cast<quon::CMotionGraphAnimationPlayerObject*>(Player(Create(quon::kMotionGraphTypeHash, v)));
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->model, nullptr) << "another type is released at once";
    EXPECT_EQ(graph->length, 0.0f);
    EXPECT_EQ(graph->GetTrackCount(0.0f), 0xFFFFFFFFu);
}

TEST(BlendWeights, OneDimensionalTableAndTwoDimensionalModes) {
    struct Case {
        std::vector<float> positions;
        float x;
        std::vector<float> weights;
    } cases[] = {
        {{0, 1, 2}, 1.5f, {0, 0.5f, 0.5f}}, {{0, 1, 2}, 3.0f, {0, 0, 1}}, {{0, 1, 2}, -1.0f, {1, 0, 0}},
        {{0, 1, 2}, 1.0f, {0, 1, 0}},       {{-2, -1}, 0.0f, {0, 1}},      {{1, 1}, 1.0f, {1, 0}},
        {{2, 0, 1}, 0.25f, {0, 0.75f, 0.25f}}, {{4}, -9.0f, {1}},
    };
    for (const Case& c : cases) {
        std::vector<float> w(c.positions.size(), -1.0f);
        ASSERT_TRUE(quon::ComputeBlendWeights1D(c.positions.data(), static_cast<std::uint32_t>(w.size()), c.x, w.data()));
        for (std::size_t i = 0; i < w.size(); ++i) EXPECT_FLOAT_EQ(w[i], c.weights[i]) << c.x << " #" << i;
    }
    float w[2];
    const float nan[2] = {0, 1};
    EXPECT_FALSE(quon::ComputeBlendWeights1D(nan, 2, NAN, w));

    const float points[8] = {0, 0, 0, 0, 1, 2, 3, 4};
    const float query[4] = {1, 2, 3, 4};
    const float near[4] = {1, 2, 3, 5};
    ASSERT_TRUE(quon::FindExactPoint2D(points, 2, query, w));
    EXPECT_EQ(w[1], 1.0f);
    EXPECT_EQ(w[0], 0.0f);
    EXPECT_FALSE(quon::FindExactPoint2D(points, 2, near, w)) << "all four components take part";

    // Joined with the blend-space modes: an exact point still wins; between two points on x
    // the Cartesian weights split by distance; an unknown mode is not handled.
    const float line[8] = {0, 0, 0, 0, 2, 0, 0, 0};
    const float middle[4] = {0.5f, 0, 0, 0};
    ASSERT_TRUE(quon::ComputeBlendWeights2D(line, 2, middle, w, 1));
    EXPECT_NEAR(w[0], 0.75f, 1e-5f);
    EXPECT_NEAR(w[1], 0.25f, 1e-5f);
    ASSERT_TRUE(quon::ComputeBlendWeights2D(points, 2, query, w, 7)) << "the exact match comes first";
    EXPECT_EQ(w[1], 1.0f);
    EXPECT_FALSE(quon::ComputeBlendWeights2D(line, 2, middle, w, 2));
    EXPECT_FALSE(quon::ComputeBlendWeights2D(line, 0, middle, w, 1));
}

} // namespace players_test
