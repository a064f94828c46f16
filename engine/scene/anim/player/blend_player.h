#pragma once
// BlendPlayer: an optional source played at full weight, then a destination laid over it
// with the weight of an optional curve (frames at 60 per second). Blend types: 0 additive
// relative to the bind pose, 1 override, 2 additive relative to the current pose, 3 the
// direction blend (eight key poses for looking in a direction, run by the model through
// ApplyDirectionBlend), 4 plain additive, 5..7 the source only.
//
//   float w[8];
//   quon::ComputeDirectionWeights(model, pose, player->direction, player->effectorJoint, w);

#include "engine/core/data/animation/model_animation.h"
#include "engine/scene/anim/player/animation_type_info.h"

#include <cstdint>

namespace quon {

struct CObjectRecord;
class CQuonSystem;
class IPlaceable;

/// The eight direction weights of the direction blend for a model looking along the
/// effector joint's -X axis. `range` holds "RigAngleRange" [0..3], "RigAngleRange2" [4..5],
/// "RigAngleRange3" [6..7] and "RigAngleRange4" [8..9], in degrees.
void ComputeDirectionWeights(IPlaceable* model, const float* range, std::int32_t effectorJoint, float* weights);
/// The same from a direction (x, y, z) in the model's frame, normalised inside.
void ComputeDirectionWeightsFrom(float x, float y, float z, const float* range, float* weights);

class CBlendAnimationPlayerObject final : public IModelAnimationDataObject {
public:
    static constexpr std::uint32_t kSetupSteps = 2;
    static std::size_t ExtraBytes(const SAnimationValues&) { return 0; }
    CBlendAnimationPlayerObject(CObjectRecord*, void*) {}
    /// The destination is required; source and curve are optional.
    const char* Create(CTaskContext* context, CQuonSystem* system, const SAnimationValues& values);
    /// Step 0 waits for the three; step 1 checks them (model animations, valid, one data
    /// flag; the curve of the FCurve type) and takes the longer length.
    bool SetupStep(CTaskContext* context, CQuonSystem* system, std::uint32_t* step, std::uint8_t* failed);
    void ReleaseReferences(CTaskContext* context, CQuonSystem* system);

    std::uint32_t GetChannelCount(float time) override;
    std::uint32_t GetTrackCount(float time) override;
    bool GetDataFlag() override;
    bool IsValid(CTaskContext*, ModelLocalPose*, float) override { return true; }
    std::int32_t GetChannelJointId(std::uint32_t channel, float time) override;
    std::uint32_t SampleChannel(std::uint32_t channel, float time, ChannelSample* out) override;
    bool NeedsFullEvaluation() override { return true; }
    /// The source (when there is one) onto `first`'s animation target and the destination
    /// onto `second`'s, then both rigs and both updates (first, then second).
    bool ApplyPair(IRenderJob* job, CQuonSystem* system, RenderContext* owner, CObjectRecord* first,
                   CObjectRecord* second, const std::uint32_t* flags, float time, bool applyRig) override;
    void Apply(CTaskContext* context, ModelLocalPose* pose, float weight, float time, float loopStart,
               std::int32_t loopCount, bool runJointLinks, IApplyHook* hook, const void* extra) override;

    /// The curve's weight at `time` (1 without a curve).
    float CurveWeight(float time);
    /// Runs the direction blend for blend type 3 and answers 3; any other type answers itself.
    std::uint32_t ApplyDirectionBlend(CTaskContext* context, ModelLocalPose* pose, IPlaceable* model);

    CObjectRecord* source = nullptr;
    CObjectRecord* destination = nullptr;
    CObjectRecord* curve = nullptr;
    float direction[10] = {};
    std::int32_t effectorJoint = -1;
    std::uint32_t blendType = 0;

private:
    IModelAnimationDataObject* m_source = nullptr;
    IModelAnimationDataObject* m_destination = nullptr;
    IModelAnimationDataObject* m_curve = nullptr;
    void WriteInto(CTaskContext* context, ModelLocalPose* pose, float time, IApplyHook* hook);
};

/// Adds the eight key poses of `destination` (frame k holds key pose k) relative to the bind
/// pose, by weight × w[k], in the order 0, 1, 6, 7, 2, 3, 4, 5.
void ApplyDirectionPoses(CTaskContext* context, ModelLocalPose* pose, IModelAnimationDataObject* destination,
                         float weight, const float* weights);

} // namespace quon
