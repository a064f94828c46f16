// The animation type family: paths and parents, descriptor tables, creation defaults and
// refusals (with every count left as it was), and the data holders (AnimationParams,
// FootStamp, GeneralFBIKController, FaceData, Face, FullbodyIK, LinkTree).

#include "engine/scene/anim/player/animation_types.h"

#include "engine/core/object/type_path_hash.h"
#include "engine/scene/anim/player/simple_players.h"
#include "engine/scene/anim/player/util_objects.h"
#include "tests/engine/scene/anim/player/player_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace animation_types_test {

using player_test::Values;

class AnimationTypes : public player_test::PlayerFixture {};

TEST_F(AnimationTypes, PathsHashesAndParents) {
    struct Row {
        const char* path;
        std::uint32_t hash;
        std::uint32_t parents;
    } rows[] = {
        {"TypeInfo::Object::Animation::Util::AnimationParams", quon::kAnimationParamsTypeHash, 1},
        {"TypeInfo::Object::Animation::Util::BlendPlayer", quon::kBlendPlayerTypeHash, 2},
        {"TypeInfo::Object::Animation::Util::Default", quon::kDefaultPlayerTypeHash, 2},
        {"TypeInfo::Object::Animation::Util::Face", quon::kFaceTypeHash, 2},
        {"TypeInfo::Object::Animation::Util::FullbodyIK", quon::kFullbodyIKTypeHash, 2},
        {"TypeInfo::Object::Animation::Util::LinkTree", quon::kLinkTreeTypeHash, 1},
        {"TypeInfo::Object::Animation::Util::FootStamp", quon::kFootStampTypeHash, 1},
        {"TypeInfo::Object::Animation::Util::GeneralFBIKController", quon::kGeneralFBIKControllerTypeHash, 1},
        {"TypeInfo::Object::Animation::Util::MotionGraph", quon::kMotionGraphTypeHash, 2},
        {"TypeInfo::Object::Animation::Util::MultiplePlayer", quon::kMultiplePlayerTypeHash, 2},
        {"TypeInfo::Object::Animation::Util::Script", quon::kScriptPlayerTypeHash, 2},
        {"TypeInfo::Object::Animation::Util::SequentialPlayer", quon::kSequentialPlayerTypeHash, 2},
        {"TypeInfo::Object::Animation::Util::SpecifiedFramePlayer", quon::kSpecifiedFramePlayerTypeHash, 2},
        {"TypeInfo::Object::Animation::Util::UniformlyAccelerated", quon::kUniformlyAcceleratedTypeHash, 2},
        {"TypeInfo::Object::Animation::FaceData", quon::kFaceDataTypeHash, 1},
        {"TypeInfo::Object::Animation::RTRig::Visualizer", quon::kVisualizerTypeHash, 1},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(quon::TypePathHash(row.path), row.hash) << row.path;
        quon::IObjectTypeInfo* type = quon::GetAnimationTypeInfo(row.hash);
        ASSERT_NE(type, nullptr) << row.path;
        const char* name = nullptr;
        type->GetName(&name);
        EXPECT_EQ(std::string(row.path).substr(std::string(row.path).rfind(':') + 1), name);
        EXPECT_EQ(type->GetParentCount(), row.parents) << row.path;
        if (row.hash != quon::kFaceDataTypeHash && row.hash != quon::kVisualizerTypeHash) {
            EXPECT_EQ(type->GetParentHash(0), quon::TypePathHash("TypeInfo::Object::Animation::Util"));
        }
        EXPECT_EQ(type->GetParentHash(1), row.parents == 2 ? quon::TypePathHash("TypeInfo::Object::Animation::Data::Model")
                                                           : 0u);
        EXPECT_EQ(type->GetParentHash(2), 0u) << "past the parents";
    }
    EXPECT_EQ(quon::GetAnimationTypeInfo(quon::kFaceDataTypeHash)->GetParentHash(0),
              quon::TypePathHash("TypeInfo::Object::Animation"));
    EXPECT_EQ(quon::GetAnimationTypeInfo(quon::kVisualizerTypeHash)->GetParentHash(0),
              quon::TypePathHash("TypeInfo::Object::Animation::RTRig"));
    EXPECT_EQ(quon::TypePathHash("TypeInfo::Resource::MotionNoiseSet"), 0x2A7F3F74u);
}

TEST_F(AnimationTypes, DescriptorsAreWrittenFromAnyIndexWithZeroDefaults) {
    quon::PropertyDescriptor out[8];
    quon::IObjectTypeInfo* params = quon::GetAnimationTypeInfo(quon::kAnimationParamsTypeHash);
    ASSERT_EQ(params->GetDescriptors(out, 8, 0), 3u);
    EXPECT_EQ(out[0].nameHash, 0xB5FCAE50u) << "\"AnimationFlag\"";
    EXPECT_EQ(out[1].typeCode, 0x4000001u);
    EXPECT_EQ(out[2].typeCode, 0x8000001u);
    EXPECT_EQ(*reinterpret_cast<const std::uint64_t*>(out[2].annotation), 0u);

    quon::IObjectTypeInfo* linkTree = quon::GetAnimationTypeInfo(quon::kLinkTreeTypeHash);
    EXPECT_EQ(linkTree->GetDescriptors(out, 5, 20), 3u) << "23 rows: from 20 only three remain";
    EXPECT_EQ(out[2].nameHash, quon::TypePathHash("GeneralControllerObjectNameHash"));
    EXPECT_EQ(linkTree->GetDescriptors(out, 5, 23), 0u);
    EXPECT_EQ(quon::GetAnimationTypeInfo(quon::kVisualizerTypeHash)->GetDescriptors(out, 5, 0), 0u);
    EXPECT_EQ(quon::GetAnimationTypeInfo(quon::kFullbodyIKTypeHash)->GetDescriptors(out, 8, 7), 1u);
    EXPECT_EQ(out[0].typeCode, 0x1000001u) << "IsEnableResetLinkTreeAtFrame0 is one byte";
}

TEST_F(AnimationTypes, LengthsFromFrameCountAndFpsAndTheirRefusals) {
    Values none;
    quon::CObjectRecord* record = Create(quon::kDefaultPlayerTypeHash, none);
    ASSERT_NE(record, nullptr);
    EXPECT_FLOAT_EQ(Player(record)->length, 1.0f / 60.0f);
    record = Create(quon::kUniformlyAcceleratedTypeHash, none);
    ASSERT_NE(record, nullptr);
    EXPECT_FLOAT_EQ(Player(record)->length, 60.0f);
    EXPECT_TRUE(Player(record)->IsValid(nullptr, nullptr, 0.0f));

    Values half;
    half.Word("FrameCount", 30).Word("FPS", 60);
    EXPECT_FLOAT_EQ(Player(Create(quon::kDefaultPlayerTypeHash, half))->length, 0.5f);

    // FPS 0 would give an infinite length: refused, and nothing is left allocated.
    const std::uint64_t used = fixture.services.Allocator().GetUsedSize();
    Values zeroFps;
    zeroFps.Word("FPS", 0);
    for (std::uint32_t hash : {quon::kDefaultPlayerTypeHash, quon::kUniformlyAcceleratedTypeHash}) {
        EXPECT_EQ(Create(hash, zeroFps), nullptr) << std::hex << hash;
    }
    EXPECT_EQ(fixture.services.Allocator().GetUsedSize(), used);

    // A frame count of 0: length 0, and the ballistic player is not valid.
    Values noFrames;
    noFrames.Word("FrameCount", 0);
    quon::IModelAnimationDataObject* still = Player(Create(quon::kUniformlyAcceleratedTypeHash, noFrames));
    EXPECT_EQ(still->length, 0.0f);
    EXPECT_FALSE(still->IsValid(nullptr, nullptr, 0.0f));
}

TEST_F(AnimationTypes, AnimationParamsTimeTheModelsAnimation) {
    Values none;
    auto* defaults = static_cast<quon::CAnimationParamsObject*>(Create(quon::kAnimationParamsTypeHash, none)->instance);
    EXPECT_EQ(defaults->LoopStart(), nullptr) << "no loop flag: the time is clamped";
    std::int32_t bits = 0;
    std::memcpy(&bits, &defaults->loopPosition, 4);
    EXPECT_EQ(bits, -1) << "the -1 default kept as its four bytes";

    const float loop = 0.75f;
    std::int32_t loopBits = 0;
    std::memcpy(&loopBits, &loop, 4);
    Values set;
    set.Word("AnimationFlag", 1).Int("LoopPosition", loopBits).Float("FrameOffset", 30.0f);
    auto* params = static_cast<quon::CAnimationParamsObject*>(Create(quon::kAnimationParamsTypeHash, set)->instance);
    EXPECT_FLOAT_EQ(params->AnimationTime(2.0f), 2.5f);
    ASSERT_NE(params->LoopStart(), nullptr);
    EXPECT_EQ(*params->LoopStart(), 0.75f);
}

TEST_F(AnimationTypes, FootStampsBecomeStepsFromTheStampBefore) {
    Values v;
    v.Floats("StampFrameArray", {0, 10, 25}).Floats("FootPositionArray", {1, 2, 3, 4, 6, 8, 5, 5, 5});
    auto* stamp = static_cast<quon::CFootStampObject*>(Create(quon::kFootStampTypeHash, v)->instance);
    ASSERT_EQ(stamp->count, 3u);
    EXPECT_EQ(stamp->kind, 2u);
    const float times[3] = {0, 10, 15};
    const float positions[3][3] = {{1, 2, 3}, {3, 4, 5}, {1, -1, -3}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(stamp->stamps[i].time, times[i]) << i;
        for (int k = 0; k < 3; ++k) EXPECT_EQ(stamp->stamps[i].position[k], positions[i][k]) << i << k;
        EXPECT_EQ(stamp->stamps[i].position[3], 0.0f);
    }
    // Positions run short: the later stamps keep zero positions (and their steps).
    Values shortPositions;
    shortPositions.Floats("StampFrameArray", {1, 2}).Floats("FootPositionArray", {1, 1});
    auto* partial = static_cast<quon::CFootStampObject*>(Create(quon::kFootStampTypeHash, shortPositions)->instance);
    EXPECT_EQ(partial->stamps[1].time, 1.0f);
    EXPECT_EQ(partial->stamps[0].position[0], 0.0f);
    Values one;
    one.Floats("StampFrameArray", {4});
    EXPECT_EQ(Create(quon::kFootStampTypeHash, one), nullptr);
}

TEST_F(AnimationTypes, HoldersOfTheLaterRuntimesKeepTheirValues) {
    Values controller;
    controller.Word("IterationNum", 4).Floats("FootToToeOffset", {1, 2, 3, 4});
    auto* c = static_cast<quon::CGeneralFBIKControllerObject*>(
        Create(quon::kGeneralFBIKControllerTypeHash, controller)->instance);
    EXPECT_EQ(c->iterations, 4u);
    EXPECT_EQ(c->footToToe[3], 4.0f);
    Values none;
    EXPECT_EQ(static_cast<quon::CGeneralFBIKControllerObject*>(
                  Create(quon::kGeneralFBIKControllerTypeHash, none)->instance)->iterations, 1u);
    EXPECT_EQ(static_cast<quon::CVisualizerObject*>(Create(quon::kVisualizerTypeHash, none)->instance)->head, nullptr);

    EXPECT_EQ(Create(quon::kFaceDataTypeHash, none), nullptr) << "face data needs its stream";
    Values data;
    data.Bytes("ByteCode", {1, 2, 3});
    quon::CObjectRecord* faceData = Create(quon::kFaceDataTypeHash, data);
    ASSERT_NE(faceData, nullptr);
    EXPECT_EQ(static_cast<quon::CFaceDataObject*>(faceData->instance)->bytes[2], 3u);

    Values links;
    links.Words("ObjectIDArray", {7});
    EXPECT_EQ(Create(quon::kLinkTreeTypeHash, links), nullptr) << "one link is no tree";
    Values tree;
    tree.Words("ObjectIDArray", {7, 8, 9}).Word("LinkTreeType", 1).Word("PhysSceneObjectNameHash", 0xDEAD);
    quon::CObjectRecord* linkTree = Create(quon::kLinkTreeTypeHash, tree);
    ASSERT_NE(linkTree, nullptr);
    auto* t = static_cast<quon::CLinkTreeObject*>(linkTree->instance);
    EXPECT_EQ(t->linkCount, 3u);
    EXPECT_EQ(t->objectIds[2], 9u);
    EXPECT_EQ(t->physicsScene, nullptr) << "an optional name that finds nothing";
}

TEST_F(AnimationTypes, RequiredReferencesAndFailedCreatesLeaveCountsUnchanged) {
    anim_test::TestAnimation base({}, 2.0f);
    quon::CObjectRecord* named = Name(0xB0, &base);
    const std::uint32_t counts = named->counts.load();

    // FullbodyIK: the three per-link arrays must agree; the base is required.
    Values mismatch;
    mismatch.Word("BaseAnimationDataObjectNameHash", 0xB0).Words("ByLinkFCurveAnimationDataObjectNameHash", {0xB0})
        .Words("FCurveAnimation2LinkID", {1, 2}).Words("FCurveAnimation2ConstraintFlag", {0});
    EXPECT_EQ(Create(quon::kFullbodyIKTypeHash, mismatch), nullptr);
    Values missingBase;
    missingBase.Word("BaseAnimationDataObjectNameHash", 0xB1).Words("ByLinkFCurveAnimationDataObjectNameHash", {})
        .Words("FCurveAnimation2LinkID", {}).Words("FCurveAnimation2ConstraintFlag", {});
    EXPECT_EQ(Create(quon::kFullbodyIKTypeHash, missingBase), nullptr);
    Values missingCurve;
    missingCurve.Word("BaseAnimationDataObjectNameHash", 0xB0).Words("ByLinkFCurveAnimationDataObjectNameHash", {0xB0, 0xB9})
        .Words("FCurveAnimation2LinkID", {1, 2}).Words("FCurveAnimation2ConstraintFlag", {0, 0});
    EXPECT_EQ(Create(quon::kFullbodyIKTypeHash, missingCurve), nullptr);
    Values face;
    face.Bytes("ByteCode", {1}).Word("FaceDataObjectNameHash", 0xB9);
    EXPECT_EQ(Create(quon::kFaceTypeHash, face), nullptr);
    Values blend;
    blend.Word("SrcAnimationDataObjectNameHash", 0xB0);
    EXPECT_EQ(Create(quon::kBlendPlayerTypeHash, blend), nullptr) << "no destination";
    Values frame;
    frame.Word("AnimationDataObjectNameHash", 0xB9);
    EXPECT_EQ(Create(quon::kSpecifiedFramePlayerTypeHash, frame), nullptr);
    EXPECT_EQ(named->counts.load(), counts) << "every reference taken was given back";

    Values fine;
    fine.Word("BaseAnimationDataObjectNameHash", 0xB0).Words("ByLinkFCurveAnimationDataObjectNameHash", {0xB0})
        .Words("FCurveAnimation2LinkID", {3}).Words("FCurveAnimation2ConstraintFlag", {1});
    quon::CObjectRecord* ik = Create(quon::kFullbodyIKTypeHash, fine);
    ASSERT_NE(ik, nullptr);
    EXPECT_EQ(Player(ik)->length, 2.0f);
    EXPECT_EQ(static_cast<quon::CFullbodyIKAnimationPlayerObject*>(Player(ik))->resetAtFrame0, 1u);
    EXPECT_EQ(named->GetUserCount(), 3u) << "the base and one per-link curve";
    ik->Release(nullptr, system());
    m_records.pop_back();
    EXPECT_EQ(named->counts.load(), counts);
}

TEST_F(AnimationTypes, OnlyModelAnimationTypesAreSeenThroughTheInterface) {
    Values none;
    EXPECT_EQ(Player(Create(quon::kAnimationParamsTypeHash, none)), nullptr);
    EXPECT_EQ(Player(NameThing(0xC0)), nullptr);
    EXPECT_NE(Player(Create(quon::kDefaultPlayerTypeHash, none)), nullptr);
}

} // namespace animation_types_test
