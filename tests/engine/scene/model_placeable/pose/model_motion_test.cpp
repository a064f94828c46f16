// Motions on a model's pose: the end test of a stepped motion (at 60 frames a second), a
// model motion writing the pose with the motion name remembered, a shape motion taking its
// time clamped to its length, missing and foreign motions refused, and the pose update; a new
// motion retires the attached objects and unit bones keep their reference translation.

#include "engine/core/data/animation/model_animation.h"
#include "engine/scene/anim/model_local_pose.h"
#include "engine/scene/anim/root_motion_source.h"
#include "engine/scene/model_placeable/pose/model_motion.h"
#include "engine/scene/model_placeable/pose/model_pose_binding.h"
#include "engine/scene/model_placeable/object/records/object_list.h"
#include "tests/engine/scene/model_placeable/model_placeable_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace model_motion_test {

using model_placeable_fixture::ModelFixture;
using model_placeable_fixture::Values;
using quon::CObjectRecord;
using namespace quon::impl_jxgl;

// A motion that moves joint 1 along x by the time it is applied at.
class SlideMotion final : public quon::IModelAnimationDataObject {
public:
    std::uint32_t GetChannelCount(float) override { return 1; }
    std::uint32_t GetTrackCount(float) override { return 1; }
    bool GetDataFlag() override { return true; }
    bool IsValid(quon::CTaskContext*, quon::ModelLocalPose*, float) override { return true; }
    std::int32_t GetChannelJointId(std::uint32_t, float) override { return 1; }
    std::uint32_t SampleChannel(std::uint32_t, float, quon::ChannelSample*) override { return 0; }
    void Apply(quon::CTaskContext*, quon::ModelLocalPose* pose, float, float time, float loopStart, std::int32_t,
               bool runJointLinks, quon::IApplyHook*, const void* extra) override {
        pose->local[1].position.x = time;
        lastTime = time;
        lastLoopStart = loopStart;
        lastMirrored = runJointLinks;
        lastExtra = extra;
        ++applies;
    }
    float lastTime = -1.0f;
    float lastLoopStart = 0.0f;
    bool lastMirrored = false;
    const void* lastExtra = nullptr;
    int applies = 0;
};

// Motion objects of a kind given by the parent hash.
class MotionType : public test::TestType {
public:
    MotionType(std::uint32_t hash, std::uint32_t parent) : test::TestType("Motion", hash, {parent}) {}
    bool Create(quon::CTaskContext*, quon::CQuonSystem*, CObjectRecord* record, const quon::PropertyValueList*) override {
        record->instance = static_cast<quon::IModelAnimationDataObject*>(&motion);
        return true;
    }
    void Destroy(quon::CTaskContext*, quon::CQuonSystem*, CObjectRecord* record) override { record->instance = nullptr; }
    SlideMotion motion;
};

TEST(ModelMotionEnd, TheStepReachesTheLastFrame) {
    EXPECT_FALSE(MotionEndsWithinStep(0.98f, 0.01f, 1.0f)) << "59 < 60";
    EXPECT_TRUE(MotionEndsWithinStep(0.98f, 0.02f, 1.0f));
    EXPECT_TRUE(MotionEndsWithinStep(2.0f, 0.0f, 1.0f));
}

// A root-motion source at a fixed offset and rotation.
class RootSourceType : public test::TestType, public quon::IRootMotionSourceTypeInfo, public quon::IRootMotionSource {
public:
    RootSourceType() : test::TestType("RootSource", 0xC0DE0310u, {quon::kObjectTypeHash}) {}
    bool Create(quon::CTaskContext*, quon::CQuonSystem*, CObjectRecord* record, const quon::PropertyValueList*) override {
        record->instance = static_cast<quon::IRootMotionSource*>(this);
        return true;
    }
    void Destroy(quon::CTaskContext*, quon::CQuonSystem*, CObjectRecord* record) override { record->instance = nullptr; }
    void GetRootMotion(quon::Vector4* offset, quon::Quaternion* rotation) override {
        *offset = quon::Vector4{4, 5, 6, 0};
        *rotation = quon::Quaternion{0, 1, 0, 0};
    }
};

// The motion types outlive the fixture's system, which releases the objects made of them.
struct MotionTypes {
    MotionType model{0xC0DE0300u, 0xD7806262u};  // derives from Animation::Data::Model
    MotionType shape{0x2F1255DAu, quon::kObjectTypeHash};  // is Animation::Data::Shape
    MotionType sequence{0x11A85121u, 0xD7806262u};  // is Animation::Util::SequentialPlayer
    RootSourceType rootSource;
    model_placeable_fixture::BareModelDisplaysetType bareModel;
};

class ModelMotion : public testing::Test, protected MotionTypes, public ModelFixture {
protected:
    void SetUp() override {
        model.motion.length = 1.0f;
        shape.motion.length = 0.5f;
        Named(model, 0x600);
        Named(shape, 0x601);
        sequenceRecord = Named(sequence, 0x603);
        sequence.motion.length = 2.0f;
        Named(fixture.thing, 0x602);
        Named(displayset, 0x100);
        record = Create(Values().U32("DisplaysetObjectNameHash", {0x100}).F32("WorldQuaternion", {0, 0, 0, 1}));
        m = Model(record);
        GivePose(m);
    }
    // A pose of two joints, joint 1 under joint 0.
    static void GivePose(CModelPlaceable* target) {
        std::vector<quon::VectorSRT> joints(2);
        const std::int32_t parents[2] = {-1, 0};
        for (int j = 0; j < 2; ++j) std::memcpy(&joints[j].scale.w, &parents[j], 4);
        target->pose = CreateModelPose(target->allocator, joints.data(), 2, 0);
        target->pose->owner = target;
    }
    CObjectRecord* record = nullptr;
    CObjectRecord* sequenceRecord = nullptr;
    CModelPlaceable* m = nullptr;
};

TEST_F(ModelMotion, UntilEndAppliesWhileTheMotionLasts) {
    EXPECT_FALSE(ApplyMotionUntilEnd(m, system, nullptr, 0x600, 0.98f, 0.01f, nullptr));
    EXPECT_EQ(model.motion.applies, 1);
    EXPECT_EQ(m->pose->LocalJoints()[1].position.x, 0.98f);
    EXPECT_EQ(m->behaviorHash, 0x600u);
    CObjectRecord* attached = Named(placeableChild, 0x700);
    m->attachedObjects = quon::ObjectList::Create(m->allocator);
    ASSERT_TRUE(m->attachedObjects->AddFirstFree(attached));
    EXPECT_FALSE(ApplyMotionUntilEnd(m, system, nullptr, 0x600, 0.5f, 0.01f, nullptr));
    EXPECT_EQ(m->retiredAttachedObjects, nullptr) << "kept while the motion lasts";
    EXPECT_TRUE(ApplyMotionUntilEnd(m, system, nullptr, 0x600, 0.98f, 0.02f, nullptr));
    EXPECT_EQ(model.motion.applies, 3);
    ASSERT_NE(m->retiredAttachedObjects, nullptr);
    EXPECT_EQ(m->retiredAttachedObjects->GetAt(0), attached) << "retired at the end";
    EXPECT_EQ(m->attachedObjects->GetCount(), 1u) << "released by the next finish step";
    EXPECT_TRUE(ApplyMotionUntilEnd(m, system, nullptr, 0x600, 1.0f, 0.01f, nullptr));
    EXPECT_EQ(model.motion.applies, 3) << "at the length nothing is applied";
    EXPECT_TRUE(ApplyMotionUntilEnd(m, system, nullptr, 0x999, 0.0f, 0.01f, nullptr)) << "a missing motion has ended";
    EXPECT_TRUE(ApplyMotionUntilEnd(m, system, nullptr, 0x601, 0.0f, 0.01f, nullptr)) << "not a model motion";
}

TEST_F(ModelMotion, ApplyWritesThePoseOrClampsAShapeTime) {
    float result = 0.0f;
    ASSERT_TRUE(ApplyMotion(m, system, nullptr, 0x600, 0.5f, nullptr, &result));
    EXPECT_EQ(result, 30.0f) << "the frame reached";
    ASSERT_TRUE(ApplyMotion(m, system, nullptr, 0x601, 3.0f, nullptr, &result));
    EXPECT_EQ(result, 0.5f);
    EXPECT_EQ(shape.motion.lastTime, 0.5f);
    ASSERT_TRUE(ApplyMotion(m, system, nullptr, 0x601, -1.0f, nullptr, &result));
    EXPECT_EQ(result, 0.0f);
    EXPECT_FALSE(ApplyMotion(m, system, nullptr, 0x602, 0.0f, nullptr, &result)) << "no motion";
    EXPECT_EQ(named[0]->GetUserCount(), 1u) << "the lookups were given back";
    UpdatePose(m);
    EXPECT_EQ(m->pose->CurrentWorld()[1].position.x, 0.0f) << "the last shape call wrote 0";
    ApplyMotion(m, system, nullptr, 0x600, 0.25f, nullptr, nullptr);
    UpdatePose(m);
    EXPECT_EQ(m->pose->CurrentWorld()[1].position.x, 0.25f);
    SetAllRenderParts(m, system, false, true);
    EXPECT_EQ(m->partMask[2], 0u);
}

TEST_F(ModelMotion, ParametersLoopMirrorAndPassTheirExtra) {
    const int token = 0;
    struct Case {
        bool poseMirrored;
        std::uint32_t flags;
        std::uint8_t options;
        float time;
        bool mirrored;
        float used;
        float loopStart;
        const void* extra;
    } cases[] = {
        {false, 0, 0, 0.5f, false, 0.5f, -1.0f, nullptr},  // no parameters: as the pose, played once
        {true, 0, 0, 0.5f, true, 0.5f, -1.0f, nullptr},
        {false, kMotionParamsFlipMirror, 0, 0.5f, true, 0.5f, -1.0f, nullptr},
        {true, kMotionParamsFlipMirror, 0, 0.5f, false, 0.5f, -1.0f, nullptr},
        {false, kMotionParamsOptions, 1, 0.5f, false, 0.5f, -1.0f, nullptr},  // bit 0 is the mirror's own
        {false, 0, 0, 3.0f, false, 1.0f, -1.0f, nullptr},  // clamped to the length
        {false, kMotionParamsLoopStart, 0, 1.5f, false, 0.75f, 0.25f, nullptr},  // looped from 0.25
        {false, kMotionParamsExtra, 0, 0.5f, false, 0.5f, -1.0f, &token},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " time " << c.time);
        m->pose->animation->options = c.poseMirrored ? quon::kPoseMirrored : 0u;
        SModelMotionParams params;
        params.flags = c.flags;
        params.options = c.options;
        params.loopStart = 0.25f;
        params.extra = &token;
        float frame = 0.0f;
        ASSERT_TRUE(ApplyMotion(m, system, nullptr, 0x600, c.time, c.flags != 0 ? &params : nullptr, &frame));
        EXPECT_EQ(model.motion.lastMirrored, c.mirrored);
        EXPECT_FLOAT_EQ(model.motion.lastTime, c.used);
        EXPECT_FLOAT_EQ(frame, std::floor(c.used * 60.0f + 0.5f));
        EXPECT_FLOAT_EQ(model.motion.lastLoopStart, c.loopStart);
        EXPECT_EQ(model.motion.lastExtra, c.extra);
    }
    m->pose->animation->options = 0;
    SModelMotionParams mirror;
    mirror.flags = kMotionParamsFlipMirror;
    ASSERT_TRUE(ApplyMotionByHandle(m, system, nullptr, sequenceRecord, 0.5f, &mirror, nullptr));
    EXPECT_TRUE(sequence.motion.lastMirrored) << "a held sequence takes the parameters too";
}

TEST_F(ModelMotion, AResetRequestRetiresTheAttachedObjectsOfTheSameMotion) {
    CObjectRecord* attached = Named(placeableChild, 0x700);
    ASSERT_TRUE(ApplyMotion(m, system, nullptr, 0x600, 0.25f, nullptr, nullptr));
    m->attachedObjects = quon::ObjectList::Create(m->allocator);
    ASSERT_TRUE(m->attachedObjects->AddFirstFree(attached));
    SModelMotionParams params;
    ASSERT_TRUE(ApplyMotion(m, system, nullptr, 0x600, 0.5f, &params, nullptr));
    EXPECT_EQ(m->attachedObjects->GetCount(), 1u);
    params.reset = true;
    EXPECT_FALSE(ApplyMotionUntilEnd(m, system, nullptr, 0x600, 0.5f, 0.01f, &params));
    EXPECT_EQ(m->attachedObjects->GetCount(), 0u) << "the reset retires them";
    EXPECT_EQ(m->behaviorHash, 0x600u);
}

TEST_F(ModelMotion, ANewMotionRetiresTheAttachedObjectsAndUnitBonesStayPut) {
    CObjectRecord* attached = Named(placeableChild, 0x700);
    ASSERT_TRUE(ApplyMotion(m, system, nullptr, 0x600, 0.25f, nullptr, nullptr));
    m->attachedObjects = quon::ObjectList::Create(m->allocator);
    ASSERT_TRUE(m->attachedObjects->AddFirstFree(attached));
    ASSERT_TRUE(ApplyMotion(m, system, nullptr, 0x600, 0.5f, nullptr, nullptr));
    EXPECT_EQ(m->attachedObjects->GetCount(), 1u) << "the same motion keeps them";
    ASSERT_TRUE(ApplyMotion(m, system, nullptr, 0x601, 0.1f, nullptr, nullptr));
    EXPECT_EQ(m->attachedObjects->GetCount(), 0u) << "another motion retires them";
    EXPECT_EQ(m->retiredAttachedObjects->GetAt(0), attached) << "held as retired";

    std::vector<quon::VectorSRT> reference(2);
    reference[1].position = quon::Vector4{-7, 0, 0, 1};
    m->pose->reference = reference.data();
    std::uint32_t bits[2] = {1, 0x2};  // bone 1
    m->unitBoneTranslations = bits;
    ASSERT_TRUE(ApplyMotion(m, system, nullptr, 0x600, 0.75f, nullptr, nullptr));
    EXPECT_EQ(m->pose->LocalJoints()[1].position.x, -7.0f);
    m->renderFlags |= kRenderFlagRigid;
    ASSERT_TRUE(ApplyMotion(m, system, nullptr, 0x600, 0.75f, nullptr, nullptr));
    EXPECT_EQ(m->pose->LocalJoints()[1].position.x, 0.75f) << "rigid models keep the motion's translation";
    m->unitBoneTranslations = nullptr;
    m->pose->reference = nullptr;
}

TEST_F(ModelMotion, AnExpressionSequencePlaysAfterTheMotionAtItsOwnFrame) {
    sequenceRecord->AddRef();  // the model's own, given back by its destroy
    m->expressionAnimationRecord = sequenceRecord;
    m->expressionAnimationFrame = 30;
    ASSERT_TRUE(ApplyMotion(m, system, nullptr, 0x600, 0.25f, nullptr, nullptr));
    EXPECT_EQ(sequence.motion.lastTime, 0.5f) << "frame 30 at 60 a second";
    EXPECT_EQ(m->pose->LocalJoints()[1].position.x, 0.5f) << "written after the motion";
    m->expressionAnimationFrame = -1;
    ASSERT_TRUE(ApplyMotion(m, system, nullptr, 0x600, 0.75f, nullptr, nullptr));
    EXPECT_EQ(sequence.motion.lastTime, 0.75f) << "a negative frame follows the motion's time";
    m->expressionAnimationRecord = Named(model, 0x604);
    m->expressionAnimationRecord->AddRef();
    const int sequenceApplies = sequence.motion.applies;
    const int modelApplies = model.motion.applies;
    ASSERT_TRUE(ApplyMotion(m, system, nullptr, 0x601, 0.1f, nullptr, nullptr));
    EXPECT_EQ(sequence.motion.applies, sequenceApplies);
    EXPECT_EQ(model.motion.applies, modelApplies) << "only a sequence player plays as the expression";
    sequenceRecord->Release(nullptr, system);
}

TEST_F(ModelMotion, ByHandleAppliesOnlyASequencePlayer) {
    float frame = 0.0f;
    ASSERT_TRUE(ApplyMotionByHandle(m, system, nullptr, sequenceRecord, 1.5f, nullptr, &frame));
    EXPECT_EQ(frame, 90.0f);
    EXPECT_EQ(m->pose->LocalJoints()[1].position.x, 1.5f);
    EXPECT_EQ(m->behaviorHash, 0u);
    EXPECT_FALSE(ApplyMotionByHandle(m, system, nullptr, named[0], 0.5f, nullptr, &frame)) << "a model motion";
    EXPECT_FALSE(ApplyMotionByHandle(m, system, nullptr, nullptr, 0.5f, nullptr, &frame));
    EXPECT_EQ(frame, 90.0f);
}

TEST_F(ModelMotion, WithoutTheMotionTheRootFollowsItsSource) {
    m->simpleAnimationParamHash = 0x605;
    EXPECT_FALSE(ApplyMotion(m, system, nullptr, 0x999, 0.0f, nullptr, nullptr));
    EXPECT_EQ(m->pose->LocalJoints()[0].position.x, 0.0f) << "no source of that name yet";
    CObjectRecord* source = Named(rootSource, 0x605);
    EXPECT_FALSE(ApplyMotion(m, system, nullptr, 0x999, 0.0f, nullptr, nullptr));
    const quon::VectorSRT& root = m->pose->LocalJoints()[0];
    EXPECT_EQ(root.position.x, 4.0f);
    EXPECT_EQ(root.position.z, 6.0f);
    EXPECT_EQ(root.rotation.y, 1.0f);
    std::int32_t parent = 0;
    std::memcpy(&parent, &root.scale.w, 4);
    EXPECT_EQ(parent, -1) << "the parent index stays";
    EXPECT_EQ(source->GetUserCount(), 1u) << "the lookup was given back";
    m->simpleAnimationParamHash = 0x600;  // names a motion, not a source
    m->pose->LocalJoints()[0].position.x = 0.0f;
    EXPECT_FALSE(ApplyMotion(m, system, nullptr, 0x999, 0.0f, nullptr, nullptr));
    EXPECT_EQ(m->pose->LocalJoints()[0].position.x, 0.0f);
}

TEST_F(ModelMotion, AnimationObjectsPlayWithTheirTimeClamped) {
    EXPECT_TRUE(EvaluateAnimationObject(m, nullptr, sequenceRecord, 5.0f));
    EXPECT_EQ(sequence.motion.lastTime, 2.0f) << "clamped to the length";
    EXPECT_FALSE(EvaluateAnimationObject(m, nullptr, nullptr, 0.0f));
}

TEST_F(ModelMotion, TheRigDataOfTheModelDisplaysetPlaysWithASource) {
    CObjectRecord* source = Named(fixture.thing, 0x702);
    EXPECT_FALSE(ApplyRigData(m, system, nullptr, source)) << "not a Model displayset";
    Named(bareModel, 0x110);
    quon::ModelDisplaysetInstance* instance = bareModel.last;
    CModelPlaceable* rigged =
        Model(Create(Values().U32("DisplaysetObjectNameHash", {0x110}).F32("WorldQuaternion", {0, 0, 0, 1})));
    ASSERT_NE(rigged, nullptr);
    EXPECT_FALSE(ApplyRigData(rigged, system, nullptr, source)) << "no pose";
    GivePose(rigged);
    EXPECT_FALSE(ApplyRigData(rigged, system, nullptr, source)) << "no rig data";
    instance->rigAnimationDataRecord = named[0];  // the model motion 0x600
    model.motion.lastTime = -1.0f;
    ASSERT_TRUE(ApplyRigData(rigged, system, nullptr, source));
    EXPECT_EQ(model.motion.lastTime, 0.0f);
    EXPECT_EQ(rigged->pose->LocalJoints()[1].position.x, 0.0f);
    EXPECT_FALSE(ApplyRigData(rigged, system, nullptr, nullptr)) << "no source";
    instance->rigAnimationDataRecord = source;  // not an animation object
    EXPECT_FALSE(ApplyRigData(rigged, system, nullptr, source));
    instance->rigAnimationDataRecord = nullptr;
}

} // namespace model_motion_test
