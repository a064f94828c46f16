#pragma once
// Applying a motion (an animation object found by name) to a model's pose, and the small
// pose operations of the model: the per-frame pose update and switching every render part.
//
//   float frame = 0;
//   quon::impl_jxgl::ApplyMotion(model, system, context, motionHash, time, nullptr, &frame);
//   bool ended = quon::impl_jxgl::ApplyMotionUntilEnd(model, system, context, motionHash, time, step, nullptr);
//
// Times are seconds; frames count at 60 a second.

#include <cstdint>

namespace quon {

class CQuonSystem;
class CTaskContext;
struct CObjectRecord;

namespace impl_jxgl {

class CModelPlaceable;

/// Frames a second of the motion frame counts.
inline constexpr float kMotionFramesPerSecond = 60.0f;

/// SModelMotionParams flag bits: which optional blocks a model motion is applied with, and
/// the mirror switch.
inline constexpr std::uint32_t kMotionParamsLoopStart = 0x1u;  ///< loop at `loopStart`
inline constexpr std::uint32_t kMotionParamsOptions = 0x4u;    ///< pass `options` on
inline constexpr std::uint32_t kMotionParamsExtra = 0x8u;      ///< pass `extra` on
inline constexpr std::uint32_t kMotionParamsFlipMirror = 0x10u;  ///< mirror opposite to the pose

/// What a caller may ask of a motion beyond its name and time. Without parameters a model
/// motion plays once (time clamped to its length), mirrored as the pose is.
struct SModelMotionParams {
    std::uint32_t flags = 0;
    float loopStart = 0.0f;     ///< seconds; with kMotionParamsLoopStart
    std::uint8_t options = 0;   ///< apply options; bit 0 (mirrored) is the mirror state's own
    const void* extra = nullptr;  ///< handed unchanged to the motion
    /// Treat the motion as a new one (retire attached objects, merge the active handles) even
    /// when it is the last one applied.
    bool reset = false;
};

/// Whether a motion of `length` seconds ends within the step from `time` to `time + step`:
/// floor((time + step) x 60 + 0.5) reaches floor(length x 60 + 0.5).
bool MotionEndsWithinStep(float time, float step, float length);

/// Applies the motion named `motionHash` to the model's pose at `time`: a model motion writes
/// its joints (looped or clamped, mirrored as the pose is or, with kMotionParamsFlipMirror,
/// the other way; the reached frame into `*result`), a shape motion takes the time clamped to its
/// length (the time used into `*result`); a motion other than the one in `behaviorHash` first
/// (or any motion with `parameters->reset`) retires the attached objects, merges the active
/// handles (MergeActiveHandles) and is then remembered there. A sequence player named as the expression animation plays after it (at
/// `expressionAnimationFrame` / 60 seconds, or at `time` while that frame is negative), then
/// unit bones get their reference translation back (not on rigid models). When no object has
/// the motion's name, the root record takes the offset and rotation of the model's
/// root-motion source (`simpleAnimationParamHash`), when it names one.
/// False when the model has no pose or the motion is missing or of another kind.
bool ApplyMotion(CModelPlaceable* model, CQuonSystem* system, CTaskContext* context, std::uint32_t motionHash,
                 float time, const SModelMotionParams* parameters, float* result);
/// ApplyMotion for a model motion with a step: true (ended) when the motion is missing, when
/// `time` is not below its length (nothing applied), or when the step reaches its end; in that
/// last case the attached objects are retired for the next finish step to release.
bool ApplyMotionUntilEnd(CModelPlaceable* model, CQuonSystem* system, CTaskContext* context, std::uint32_t motionHash,
                         float time, float step, const SModelMotionParams* parameters);
/// ApplyMotion for a motion record the caller holds: only a sequence player
/// (SequentialPlayer or derived) is applied, with the expression animation and the unit-bone
/// fix-up after it; the frame reached goes to `*result`. `behaviorHash` is left alone.
bool ApplyMotionByHandle(CModelPlaceable* model, CQuonSystem* system, CTaskContext* context, CObjectRecord* motion,
                         float time, const SModelMotionParams* parameters, float* result);
/// Plays an animation player into the model's pose at `time` (clamped to its length); a
/// BlendPlayer of the direction blend type then adds its direction poses as the model faces.
/// False without a pose or a player instance.
bool EvaluateAnimationObject(CModelPlaceable* model, CTaskContext* context, CObjectRecord* player, float time);
/// The animation rig of the model's Model displayset (its `rigAnimationDataRecord`; a
/// level-of-detail group's first level) played into the pose with `source`: a BlendPlayer
/// runs its direction blend with the source placeable, any other animation object is applied
/// whole at time 0. False (nothing done) without a pose, rig data or a source instance.
bool ApplyRigData(CModelPlaceable* model, CQuonSystem* system, CTaskContext* context, CObjectRecord* source);
/// Evaluates the pose with the model as its root when `dynamicFlag` is 0.
void UpdatePose(CModelPlaceable* model);
/// Every render part on (all mask bits, then groups 3 and 7 applied, which keeps them hidden)
/// or off; `recursive` also for the additional models.
void SetAllRenderParts(CModelPlaceable* model, CQuonSystem* system, bool on, bool recursive);

} // namespace impl_jxgl
} // namespace quon
