#pragma once
// The small animation players and the animation parameters object:
//   Default               an empty animation of FrameCount / FPS seconds;
//   SpecifiedFramePlayer  one pose of another animation, at a fixed time;
//   MultiplePlayer        several animations applied one after the other into one pose;
//   Script                motion written by a script function;
//   UniformlyAccelerated  a ballistic path for the model's root joint;
//   AnimationParams       how a model times its animation (offset, loop, loop position).
//
//   // a model's frame, with the player created from its database:
//   auto* player = quon::GetModelAnimation(record, system);
//   quon::ApplyAnimationObjectDefault(pose, context, player, time);
//
// FPS 0 would give an infinite length: such objects are refused. A FrameCount of 0 gives
// length 0 (and an UniformlyAccelerated object that is not valid): nothing is applied.

#include "engine/core/data/animation/model_animation.h"
#include "engine/scene/anim/player/dataless_animation.h"
#include "engine/scene/anim/player/animation_type_info.h"
#include "engine/scene/placeable/vector_srt.h"

#include <cstdint>

namespace quon {

struct CObjectRecord;
class CQuonSystem;

/// An empty animation of a known length.
class CDefaultAnimationPlayerObject final : public TDatalessAnimation<0> {
public:
    static constexpr std::uint32_t kSetupSteps = 0;
    static std::size_t ExtraBytes(const SAnimationValues&) { return 0; }
    CDefaultAnimationPlayerObject(CObjectRecord*, void*) {}
    /// length = FrameCount / FPS; FPS 0 refused.
    const char* Create(CTaskContext* context, CQuonSystem* system, const SAnimationValues& values);
    bool SetupStep(CTaskContext*, CQuonSystem*, std::uint32_t*, std::uint8_t*) { return true; }
    void ReleaseReferences(CTaskContext*, CQuonSystem*) {}

    /// Writes nothing.
    void Apply(CTaskContext*, ModelLocalPose*, float, float, float, std::int32_t, bool, IApplyHook*,
               const void*) override {}
};

/// One pose of another animation, at a fixed time (seconds).
class CSpecifiedFrameAnimationPlayerObject final : public IModelAnimationDataObject {
public:
    static constexpr std::uint32_t kSetupSteps = 2;
    static std::size_t ExtraBytes(const SAnimationValues&) { return 0; }
    CSpecifiedFrameAnimationPlayerObject(CObjectRecord*, void*) {}
    /// The animation is required.
    const char* Create(CTaskContext* context, CQuonSystem* system, const SAnimationValues& values);
    /// Step 0 waits for the animation; step 1 clamps the time into [0, its length] and makes
    /// that the length. A missing, invalid or non-model animation fails the set-up.
    bool SetupStep(CTaskContext* context, CQuonSystem* system, std::uint32_t* step, std::uint8_t* failed);
    void ReleaseReferences(CTaskContext* context, CQuonSystem* system);

    std::uint32_t GetChannelCount(float) override;
    std::uint32_t GetTrackCount(float) override;
    bool GetDataFlag() override;
    bool IsValid(CTaskContext* context, ModelLocalPose* pose, float time) override;
    std::int32_t GetChannelJointId(std::uint32_t channel, float) override;
    /// The animation's sample at the fixed time, whatever `time` is.
    std::uint32_t SampleChannel(std::uint32_t channel, float, ChannelSample* out) override;
    void Apply(CTaskContext* context, ModelLocalPose* pose, float weight, float time, float loopStart,
               std::int32_t loopCount, bool runJointLinks, IApplyHook* hook, const void* extra) override;

    CObjectRecord* animation = nullptr;
    float fixedTime = 0.0f;  ///< "SpecifiedFrame", seconds
    IModelAnimationDataObject* m_target = nullptr;  ///< the animation's instance once set up
};

/// Several animations applied in order into the same pose.
class CMultipleAnimationPlayerObject final : public IModelAnimationDataObject {
public:
    static constexpr std::uint32_t kSetupSteps = 2;
    static std::size_t ExtraBytes(const SAnimationValues& values);
    CMultipleAnimationPlayerObject(CObjectRecord*, void* extra) : children(static_cast<CObjectRecord**>(extra)) {}
    /// A child that names nothing leaves the player with none (not a failure).
    const char* Create(CTaskContext* context, CQuonSystem* system, const SAnimationValues& values);
    /// Step 0 waits for every child (one without instance releases all); step 1 checks them
    /// (model animations, valid, one data flag) and takes the longest length.
    bool SetupStep(CTaskContext* context, CQuonSystem* system, std::uint32_t* step, std::uint8_t* failed);
    void ReleaseReferences(CTaskContext* context, CQuonSystem* system);

    std::uint32_t GetChannelCount(float time) override;
    std::uint32_t GetTrackCount(float time) override;
    bool GetDataFlag() override;
    bool IsValid(CTaskContext*, ModelLocalPose*, float) override { return true; }
    std::int32_t GetChannelJointId(std::uint32_t channel, float time) override;
    /// Every child into the same sample; the masks or-ed.
    std::uint32_t SampleChannel(std::uint32_t channel, float time, ChannelSample* out) override;
    void Apply(CTaskContext* context, ModelLocalPose* pose, float weight, float time, float loopStart,
               std::int32_t loopCount, bool runJointLinks, IApplyHook* hook, const void* extra) override;
    /// Leaves the flag byte as it is.
    void AfterApply(CTaskContext*, ModelLocalPose*, float, std::uint8_t*, const SDopeSheetPlayParams*) override {}

    /// The child's animation (null for an empty slot).
    IModelAnimationDataObject* Child(std::uint32_t i) const;

    std::uint32_t count = 0;
    CObjectRecord** children = nullptr;
    CQuonSystem* m_system = nullptr;
};

/// What runs a script's motion function: the system, the script code record, the player's
/// own record, the time and the pose whose local SRTs the script writes. Installed by the
/// script layer at start-up (InstallAnimationScriptCallIns); answers whether the script ran.
using ScriptMotionCallIn = bool (*)(CTaskContext* context, CQuonSystem* system, CObjectRecord* code,
                                    CObjectRecord* self, double time, ModelLocalPose* pose);
/// Installs the call-in (null: scripts write nothing).
void SetScriptMotionCallIn(ScriptMotionCallIn callIn);

/// Motion written by "zor::from_quonhost::ApplyMotionWithScript" of a script code object.
class CScriptAnimationPlayerObject final : public TDatalessAnimation<0xFFFFFFFFu> {
public:
    static constexpr std::uint32_t kSetupSteps = 1;
    static std::size_t ExtraBytes(const SAnimationValues&) { return 0; }
    CScriptAnimationPlayerObject(CObjectRecord* self, void*) : self(self) {}
    /// The script code object is required; length = FrameCount / FPS (FPS 0 refused).
    const char* Create(CTaskContext* context, CQuonSystem* system, const SAnimationValues& values);
    /// Waits for the script code object.
    bool SetupStep(CTaskContext* context, CQuonSystem* system, std::uint32_t* step, std::uint8_t* failed);
    void ReleaseReferences(CTaskContext* context, CQuonSystem* system);

    /// The script writes the pose (a scratch pose blended in by the weight below 1).
    void Apply(CTaskContext* context, ModelLocalPose* pose, float weight, float time, float loopStart,
               std::int32_t loopCount, bool runJointLinks, IApplyHook* hook, const void* extra) override;

    CObjectRecord* code = nullptr;
    CObjectRecord* self = nullptr;  ///< the player's own record (not counted)
    CQuonSystem* m_system = nullptr;  ///< the system the player was made in
};

/// The simulated state of a uniformly accelerated pose (kept in the pose's motionState).
struct SUniformMotionState {
    Vector4 position{0.0f, 0.0f, 0.0f, 1.0f};
    Quaternion rotation{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 velocity{0.0f, 0.0f, 0.0f, 0.0f};
    std::uint32_t frames = 0;  ///< frames simulated so far
    bool valid = false;        ///< false until the first simulation
};

/// A ballistic path for the root joint: a start speed along the model's forward axis and a
/// constant acceleration (x right and z forward along the path, y world vertical), per frame.
class CUniformlyAcceleratedAnimationPlayerObject final : public IModelAnimationDataObject {
public:
    static constexpr std::uint32_t kSetupSteps = 0;
    static std::size_t ExtraBytes(const SAnimationValues&) { return 0; }
    CUniformlyAcceleratedAnimationPlayerObject(CObjectRecord*, void*) {}
    /// length = FrameCount / FPS; FPS 0 refused.
    const char* Create(CTaskContext* context, CQuonSystem* system, const SAnimationValues& values);
    bool SetupStep(CTaskContext*, CQuonSystem*, std::uint32_t*, std::uint8_t*) { return true; }
    void ReleaseReferences(CTaskContext*, CQuonSystem*) {}

    std::uint32_t GetChannelCount(float) override { return 1; }
    std::uint32_t GetTrackCount(float) override { return 0; }
    bool GetDataFlag() override { return true; }
    /// False with a frame count of 0.
    bool IsValid(CTaskContext*, ModelLocalPose*, float) override { return frameCount != 0; }
    std::int32_t GetChannelJointId(std::uint32_t channel, float) override { return channel == 0 ? 0 : -1; }
    std::uint32_t SampleChannel(std::uint32_t, float, ChannelSample*) override { return 0; }
    /// Simulates (or continues) up to the frame of `time` and writes pose index 0 relative to
    /// the model's world transform. A pose without a model or without state is left alone.
    void Apply(CTaskContext* context, ModelLocalPose* pose, float weight, float time, float loopStart,
               std::int32_t loopCount, bool runJointLinks, IApplyHook* hook, const void* extra) override;

    /// One frame of the step rule; false when the path has come to rest.
    bool Step(SUniformMotionState* state) const;

    float acceleration[3] = {0.0f, 0.0f, 0.0f};
    float initialVelocity = 0.0f;
    std::uint32_t frameCount = 3600;
};

/// How a model times its animation.
class CAnimationParamsObject final {
public:
    static constexpr std::uint32_t kSetupSteps = 0;
    static std::size_t ExtraBytes(const SAnimationValues&) { return 0; }
    CAnimationParamsObject(CObjectRecord*, void*) {}
    const char* Create(CTaskContext* context, CQuonSystem* system, const SAnimationValues& values);
    bool SetupStep(CTaskContext*, CQuonSystem*, std::uint32_t*, std::uint8_t*) { return true; }
    void ReleaseReferences(CTaskContext*, CQuonSystem*) {}

    /// The model's animation time: its own time + FrameOffset / 60.
    float AnimationTime(float modelTime) const { return modelTime + frameOffset / 60.0f; }
    /// The loop start a model's request points at, or null when AnimationFlag bit 0 is clear
    /// (the time is then clamped).
    const float* LoopStart() const { return (animationFlag & 1u) != 0 ? &loopPosition : nullptr; }

    float frameOffset = 0.0f;         ///< frames at 60 per second
    std::uint32_t animationFlag = 0;  ///< bit 0 loop
    float loopPosition = 0.0f;        ///< "LoopPosition"'s four bytes read as seconds
};

} // namespace quon
