#pragma once
// The property tables of the seventeen animation types, in descriptor order. Row indices are
// what each class's creation reads by (SAnimationValues). Type codes: count in bits 0..23
// (0: an array of any length), element type in bits 24..27 (1 u8, 4 s32, 5 u32, 8 f32).

#include "engine/scene/anim/player/animation_type_info.h"

namespace quon::animation_tables {

inline constexpr std::uint32_t kU32 = 0x5000001u;
inline constexpr std::uint32_t kS32 = 0x4000001u;
inline constexpr std::uint32_t kF32 = 0x8000001u;
inline constexpr std::uint32_t kU32Array = 0x5000000u;
inline constexpr std::uint32_t kF32Array = 0x8000000u;
inline constexpr std::uint32_t kByteArray = 0x1000000u;

inline constexpr SAnimationProperty kAnimationParams[] = {
    {"AnimationFlag", kU32}, {"LoopPosition", kS32}, {"FrameOffset", kF32}};
inline constexpr SAnimationProperty kBlendPlayer[] = {
    {"SrcAnimationDataObjectNameHash", kU32}, {"DstAnimationDataObjectNameHash", kU32},
    {"FCurveAnimationDataObjectNameHash", kU32}, {"BlendType", kU32}, {"RigAngleRange", 0x8000004u},
    {"RigEffectorID", kS32}, {"RigAngleRange2", 0x8000002u}, {"RigAngleRange3", 0x8000002u},
    {"RigAngleRange4", 0x8000002u}};
inline constexpr SAnimationProperty kDefault[] = {{"FrameCount", kU32}, {"FPS", kU32}};
inline constexpr SAnimationProperty kFace[] = {{"ByteCode", kByteArray}, {"FaceDataObjectNameHash", kU32}};
inline constexpr SAnimationProperty kFaceData[] = {{"ByteCode", kByteArray}};
inline constexpr SAnimationProperty kFullbodyIK[] = {
    {"BaseAnimationDataObjectNameHash", kU32}, {"FCurveAnimationDataObjectNameHash", kU32},
    {"RelativeRetainingParent", kS32}, {"RelativeRetainingChild", kS32},
    {"ByLinkFCurveAnimationDataObjectNameHash", kU32Array}, {"FCurveAnimation2LinkID", kU32Array},
    {"FCurveAnimation2ConstraintFlag", kU32Array}, {"IsEnableResetLinkTreeAtFrame0", 0x1000001u}};
inline constexpr SAnimationProperty kFootStamp[] = {{"StampFrameArray", kF32Array}, {"FootPositionArray", kF32Array}};
inline constexpr SAnimationProperty kGeneralFBIKController[] = {
    {"Flags", kU32}, {"IterationNum", kU32}, {"MomentumGain", kF32}, {"FootOnGroundGain", kF32},
    {"FootOnGroundScaleHeight", kF32}, {"FootToHeelOffset", 0x8000004u}, {"FootToToeOffset", 0x8000004u}};
inline constexpr SAnimationProperty kLinkTree[] = {
    {"LinkTreeType", kU32}, {"ObjectIDArray", kU32Array}, {"LocalPositionArray", kF32Array},
    {"MassArray", kF32Array}, {"InertiaTensorArray", kF32Array}, {"JointTypeArray", kU32Array},
    {"JointLocalQuaternionArray", kF32Array}, {"JointLocalBaseQuaternionArray", kF32Array},
    {"HingeJointAngleMinMaxArray", kF32Array}, {"BallJointAngleMinMaxArray", kF32Array},
    {"UniversalJointAngleMinMaxArray", kF32Array}, {"PhysSceneObjectNameHash", kU32},
    {"SkeletonParentIDArray", 0x4000000u}, {"LinkTreeParentIDArray", 0x4000000u},
    {"JointLocalPositionArray", kF32Array}, {"EffectorLinearVelocityMax", kF32},
    {"EffectorAngularVelocityMax", kF32}, {"PoseGain", kF32}, {"RootRotationStiffness", 0x8000003u},
    {"RootTranslationStiffness", 0x8000003u}, {"RootJointPositionLS", 0x8000004u},
    {"RootJointOrientationLS", 0x8000004u}, {"GeneralControllerObjectNameHash", kU32}};
inline constexpr SAnimationProperty kMotionGraph[] = {
    {"ScriptCodeObjectNameHash", kU32}, {"WorldPQModelObjectNameHash", kU32}};
inline constexpr SAnimationProperty kMultiplePlayer[] = {{"AnimationDataObjectNameHashArray", kU32Array}};
inline constexpr SAnimationProperty kScript[] = {{"ScriptCodeObjectNameHash", kU32}, {"FrameCount", kU32}, {"FPS", kU32}};
inline constexpr SAnimationProperty kSequentialPlayer[] = {
    {"AnimationDataObjectNameHashArray", kU32Array}, {"DopeSheetObjectNameHashArray", kU32Array},
    {"StartFrame", kF32Array}, {"FrameLength", kF32Array}, {"OffsetFrameLengthFromEnd", kF32Array},
    {"InterpolateFrame", kF32Array}, {"TranslationContinuationTarget", kS32}, {"RotationContinuationTarget", kS32},
    {"Flag", kU32}, {"ActionID", kU32}, {"LoopStartFrame", kF32}};
inline constexpr SAnimationProperty kSpecifiedFramePlayer[] = {
    {"AnimationDataObjectNameHash", kU32}, {"SpecifiedFrame", kF32}};
inline constexpr SAnimationProperty kUniformlyAccelerated[] = {
    {"Acceleration", 0x8000003u}, {"InitialVelocity", kF32}, {"FrameCount", kU32}, {"FPS", kU32}};

} // namespace quon::animation_tables
