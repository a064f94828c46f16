#pragma once
// The blend kernels the animation players combine. Each maps a channel's joint id through the
// skeleton (channels whose id the model lacks are skipped), blends scale and translation per
// component and rotation by the engine's slerp on the shorter arc, and renormalises every
// rotation it writes. Parts a sample lacks come from the bind pose (override blends) or are
// left alone (additive blends).
//
//   quon::BlendDataIntoPose(pose, context, animation, time, 0.5f);
//   quon::AddDataToPose(context, pose, layer, time, 1.0f, nullptr, nullptr);

#include "engine/scene/placeable/vector_srt.h"

#include <cstdint>

namespace quon {

class CTaskContext;
class IApplyHook;
class IModelAnimationDataObject;
struct ModelLocalPose;

/// Override blend of one object by weight a; 0 (nothing written) when the object is not valid.
int BlendDataIntoPose(ModelLocalPose* pose, CTaskContext* context, IModelAnimationDataObject* object, float time,
                      float weight);
/// Blends `pose` toward `other` (same skeleton) by w.
void BlendPoses(ModelLocalPose* pose, CTaskContext* context, float weight, const ModelLocalPose* other);
/// Plain additive layer: scale multiplied toward the sample, rotation pre-multiplied by a
/// partial turn, translation added.
void AddDataToPose(CTaskContext* context, ModelLocalPose* pose, IModelAnimationDataObject* object, float time,
                   float weight, const float* loopStart, const std::uint8_t* options);
/// Additive relative to a reference: the bind pose over the current pose, or the reverse
/// when `relativeToCurrent`.
void AddRelativeDataToPose(CTaskContext* context, ModelLocalPose* pose, IModelAnimationDataObject* object, float time,
                           float weight, bool relativeToCurrent, float loopStart);
/// The players' override blend with an optional root offset: the translation of
/// `translationJoint` turned by `offsetRotation` and moved by `offsetTranslation`, or the
/// rotation of `rotationJoint` turned by `offsetRotation`.
void BlendDataOverride(CTaskContext* context, ModelLocalPose* pose, IModelAnimationDataObject* object, float time,
                       float weight, const float* loopStart, const std::uint8_t* options, IApplyHook* hook,
                       std::int32_t translationJoint, std::int32_t rotationJoint, const Quaternion& offsetRotation,
                       const Vector4& offsetTranslation);

/// Per-channel weights of BlendDataMasked: a mode byte per channel (0 or 1 weight 0, 2 weight
/// 1, 4 ends the mask, others the call's weight) and which parts use that channel weight
/// (bit 0 translation, bit 1 rotation, bit 2 scale).
struct ChannelMask {
    const std::uint8_t* modes = nullptr;
    std::uint32_t modeCount = 0;  ///< channels past the bytes count as the end of the mask
    std::uint32_t parts = 0;
};
/// The sequence engine's masked override blend.
void BlendDataMasked(CTaskContext* context, ModelLocalPose* pose, IModelAnimationDataObject* object, float time,
                     float weight, const float* loopStart, const std::uint8_t* options, const ChannelMask& mask,
                     IApplyHook* hook);

} // namespace quon
