#pragma once
// The animation interface: everything that writes a model's local pose at a time and a weight
// (animation data objects and the animation players) begins with IModelAnimationDataObject
// and its play length. SampleChannel writes a ChannelSample and answers which components it
// wrote as a SampleMask; the single bits 0, 3 and 7 of the mask (translation x, rotation x,
// scale x) are the "part present" tests of the pose kernels.
//
//   quon::ChannelSample sample;
//   std::uint32_t mask = animation->SampleChannel(i, t, &sample);
//   if (mask & quon::kSampleHasRotation) ...
//
// Names used elsewhere for the same things: ModelAnimation (this interface), JointSample
// (ChannelSample), GetJointRange (GetTrackCount), GetModeFlag (GetDataFlag), IsReady
// (IsValid), AnimationLength (length), ApplyToModels (ApplyPair).
//
// The interface sits with the object system's data types because the animation data objects
// (engine/core/data/animation/animation_data_object.h) are its first implementers; the
// players and the pose kernels of the animation runtime (engine/scene/anim) build on it.

#include <cstdint>

namespace quon {

struct CObjectRecord;
class CQuonSystem;
class CTaskContext;
class IRenderJob;
struct ModelLocalPose;
struct RenderContext;
struct SDopeSheetPlayParams;

/// SampleMask components.
inline constexpr std::uint32_t kSampleTranslation = 0x007u;
inline constexpr std::uint32_t kSampleRotation = 0x078u;
inline constexpr std::uint32_t kSampleScale = 0x380u;
inline constexpr std::uint32_t kSampleExtra = 0x400u;
/// The part tests the pose kernels use.
inline constexpr std::uint32_t kSampleHasTranslation = 0x01u;
inline constexpr std::uint32_t kSampleHasRotation = 0x08u;
inline constexpr std::uint32_t kSampleHasScale = 0x80u;

/// One sampled joint channel.
struct ChannelSample {
    float translation[3] = {0.0f, 0.0f, 0.0f};
    float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float scale[3] = {1.0f, 1.0f, 1.0f};
    float extra = 0.0f;  ///< cameras only
};
using JointSample = ChannelSample;

/// What Apply and the kernels tell when they write a pose (may be absent).
class IApplyHook {
public:
    virtual ~IApplyHook() = default;
    /// The pose now holds the applied values.
    virtual void AfterWrite(CTaskContext* context, ModelLocalPose* pose) = 0;
    /// A pose was written by a whole-object evaluation (`full`: a scratch pose of an override).
    virtual void OnPoseWritten(CTaskContext* context, ModelLocalPose* pose, bool full) = 0;
};

/// 1.1920929e-5: the time kept below a length, and the smallest quaternion part.
inline constexpr float kAnimationTimeEpsilon = 1.1920929e-5f;

/// The shared time wrap with play length `length`: times below the length stay; otherwise
/// the time is folded into [loopStart, length) and the number of loops stored. A NaN time
/// counts as 0; loop counts saturate at the largest 32-bit value.
float WrapAnimationTime(float length, float time, float loopStart, std::int32_t* loopCount);
/// 0 for a negative (or NaN) time, else min(time, length).
float ClampAnimationTime(float length, float time);

/// Marks type infos whose instances are IModelAnimationDataObject (stored in the record as
/// that interface pointer, so the record's instance can be read as the interface).
class IModelAnimationTypeInfo {
public:
    virtual ~IModelAnimationTypeInfo() = default;
};

/// Every object that writes a model's local pose (slot order fixed).
class IModelAnimationDataObject {
public:
    /// 0
    virtual ~IModelAnimationDataObject() = default;
    /// 1: joint channels SampleChannel serves at `time`.
    virtual std::uint32_t GetChannelCount(float time) = 0;
    /// 2: the second count (joint range); players report it like GetChannelCount.
    virtual std::uint32_t GetTrackCount(float time) = 0;
    /// 3: a one-bit property of the underlying data (1 for types without data).
    virtual bool GetDataFlag() = 0;
    /// 4: whether the object can be applied now.
    virtual bool IsValid(CTaskContext* context, ModelLocalPose* pose, float time) = 0;
    /// 5: the skeleton joint id a channel drives, -1 when none.
    virtual std::int32_t GetChannelJointId(std::uint32_t channel, float time) = 0;
    /// 6: samples one channel; answers the SampleMask of what it wrote.
    virtual std::uint32_t SampleChannel(std::uint32_t channel, float time, ChannelSample* out) = 0;
    /// 7: must be applied whole into a scratch pose rather than sampled per channel.
    virtual bool NeedsFullEvaluation() { return false; }
    /// 8 (ApplyToModels): plays onto the animation targets of one or two model objects, runs
    /// each target's realtime rig when `applyRig`, then each target's update with the three
    /// flag words or-ed with the owner's (the owner's render context, which also takes the
    /// ticks). False when a required record, instance or animation target is missing; data
    /// objects and the simple players answer false and play nothing.
    virtual bool ApplyPair(IRenderJob* /*job*/, CQuonSystem* /*system*/, RenderContext* /*owner*/,
                           CObjectRecord* /*first*/, CObjectRecord* /*second*/, const std::uint32_t* /*flags*/,
                           float /*time*/, bool /*applyRig*/) {
        return false;
    }
    /// 9: the shared wrap rule over `length`.
    virtual float WrapTime(float time, float loopStart, std::int32_t* loopCount) {
        return WrapAnimationTime(length, time, loopStart, loopCount);
    }
    /// 10: writes the object into `pose`.
    virtual void Apply(CTaskContext* context, ModelLocalPose* pose, float weight, float time, float loopStart,
                       std::int32_t loopCount, bool runJointLinks, IApplyHook* hook, const void* extra) = 0;
    /// 11: post step of the weighted apply; clears the flag byte by default.
    virtual void AfterApply(CTaskContext* /*context*/, ModelLocalPose* /*pose*/, float /*time*/, std::uint8_t* flag,
                            const SDopeSheetPlayParams* /*params*/) {
        *flag = 0;
    }

    /// Play length in seconds.
    float length = 0.0f;
};

} // namespace quon
