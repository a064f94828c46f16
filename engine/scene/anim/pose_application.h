#pragma once
// The two apply drivers that models, dope sheets, script host functions and sequences call
// to write an animation object into a pose, the apply request they take, and scratch poses.
//
//   quon::MotionApplyRequest request{&loopStart, &options, nullptr};
//   float used = 0.0f;
//   quon::ApplyAnimationObject(animation, context, pose, time, request, &used);
//
// Scratch poses are one block (the pose record and one VectorSRT per joint) from the source
// pose's allocator, set to the bind pose; they live inside one kernel or Apply call.

#include "engine/core/data/animation/model_animation.h"
#include "engine/scene/placeable/vector_srt.h"

#include <cstdint>

namespace quon {

struct ModelLocalPose;
struct SDopeSheetPlayParams;

/// Loop start (seconds) and option byte (bit 0 mirrored playback) pointers, each optional,
/// and a value handed unchanged to Apply.
struct MotionApplyRequest {
    const float* loopStart = nullptr;
    const std::uint8_t* options = nullptr;
    const void* extra = nullptr;
};

/// The shared empty request.
const MotionApplyRequest& GetDefaultMotionApplyRequest();

/// Rewrites the joints a cross-fade fixes up.
class IJointFixupProvider {
public:
    virtual ~IJointFixupProvider() = default;
    /// The previous animation's values of fix-up joint `slot` (0..2), read from the pose.
    virtual void TakePrevious(std::uint32_t slot, const VectorSRT& joint) = 0;
    /// Rewrites fix-up joint `slot` after the new animation was applied.
    virtual void Rewrite(std::uint32_t slot, VectorSRT* joint) = 0;
};

/// Cross-fade record flag bits: pass the record's loop start (31) and option byte (30).
inline constexpr std::uint32_t kCrossFadeUsesLoopStart = 0x80000000u;
inline constexpr std::uint32_t kCrossFadeUsesOptions = 0x40000000u;

/// What a cross-fade from the previous animation needs.
struct CrossFadeRecord {
    float weight = 1.0f;  ///< blend-in weight of the new animation, clamped to [0, 1]
    IModelAnimationDataObject* previous = nullptr;
    float previousTime = 0.0f;
    std::uint32_t flags = 0;
    float loopStart = 0.0f;
    std::uint8_t options = 0;
    IJointFixupProvider* fixup = nullptr;
    std::int32_t fixupJoints[3] = {-1, -1, -1};  ///< joint ids; -1 unused
    std::uint32_t fixupCount = 0;
};

/// The blend record of ApplyAnimationObjectWeighted.
struct BlendRecord {
    const CrossFadeRecord* crossFade = nullptr;
    IApplyHook* hook = nullptr;
    const SDopeSheetPlayParams* params = nullptr;
};

/// What ApplyAnimationObjectWeighted reports.
struct WeightedApplyResult {
    bool flag = false;
    float usedTime = 0.0f;
};

/// Wraps (with a loop start) or clamps the time and applies the object at weight 1.
void ApplyAnimationObject(IModelAnimationDataObject* object, CTaskContext* context, ModelLocalPose* pose, float time,
                          const MotionApplyRequest& request, float* usedTime);
/// ApplyAnimationObject with the empty request.
void ApplyAnimationObjectDefault(ModelLocalPose* pose, CTaskContext* context, IModelAnimationDataObject* object,
                                 float time);
/// The base layer of a weighted apply: without a record 1; otherwise the record's weight
/// clamped to [0, 1] (NaN counts as 0), and, when the record has joint fix-ups or that weight
/// is below 1, its previous animation applied whole at its time, the hook told
/// (OnPoseWritten, false) and the fix-up joints handed to the provider.
float PrepareBaseLayer(CTaskContext* context, ModelLocalPose* pose, const CrossFadeRecord* crossFade,
                       IApplyHook* hook);
/// Transforms one joint record for OverrideJointComponents.
class IJointTransformProvider {
public:
    virtual ~IJointTransformProvider() = default;
    /// The joint ids whose scale, rotation and translation make the record (-1: none).
    virtual void GetJointIds(std::int32_t ids[3]) = 0;
    /// The transformed record.
    virtual VectorSRT Transform(CTaskContext* context, float time, const VectorSRT& record) = 0;
};
/// Builds a record from the scale of the provider's first joint, the rotation of its second
/// and the translation of its third (zero for joints the pose lacks), hands it to the
/// provider and writes the parts back (scale and translation x, y, z; the whole rotation).
void OverrideJointComponents(CTaskContext* context, float time, ModelLocalPose* pose, IJointTransformProvider* provider);
/// Applies with the cross-fade of `blend` (previous animation, weight, joint fix-ups), the
/// hook's AfterWrite and the object's AfterApply.
void ApplyAnimationObjectWeighted(IModelAnimationDataObject* object, CTaskContext* context, ModelLocalPose* pose,
                                  float time, const MotionApplyRequest& request, const BlendRecord* blend,
                                  float* usedTime, WeightedApplyResult* result);

/// A pose sharing `pose`'s skeleton, model and allocator, every joint at the bind pose; null
/// when the allocation fails or `pose` has no skeleton or allocator.
ModelLocalPose* CreateScratchPose(const ModelLocalPose* pose);
/// Gives a scratch pose back to its allocator.
void ReleaseScratchPose(ModelLocalPose* pose);

} // namespace quon
