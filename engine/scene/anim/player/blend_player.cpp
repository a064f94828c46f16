// BlendPlayer and the direction blend (see blend_player.h).

#include "engine/scene/anim/player/blend_player.h"

#include "engine/scene/anim/player/apply_pair.h"

#include "engine/core/object/object_record.h"
#include "engine/scene/anim/joint_links.h"
#include "engine/scene/anim/model_local_pose.h"
#include "engine/scene/anim/player/player_math.h"
#include "engine/scene/anim/pose_application.h"
#include "engine/scene/anim/pose_kernels.h"
#include "engine/scene/placeable/placeable.h"

#include <algorithm>
#include <cmath>

namespace quon {

using namespace player_math;

namespace blend_player {

constexpr float kDegrees = 0.017453292f;
constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = 1.57079633f;
const Vector4 kNoOffset{0.0f, 0.0f, 0.0f, 0.0f};

// The yaw side's weights: inner range a, second range b (negative: none), outer limit c, into
// the inner, second and side slots.
void SideWeights(float yaw, float a, float b, float c, float* inner, float* second, float* side) {
    if (b < 0.0f) {
        if (yaw < a) {
            *inner = yaw / a;
        } else if (yaw < kHalfPi) {
            *inner = (kHalfPi - yaw) / (kHalfPi - a);
        }
    } else {
        if (yaw < a) {
            *inner = yaw / a;
        } else if (yaw < b) {
            *inner = (b - yaw) / (b - a);
        }
        if (yaw > a) {
            if (yaw < b) {
                *second = (yaw - a) / (b - a);
            } else if (yaw < c) {
                *second = (c - yaw) / (c - b);
            }
        }
    }
    *side = std::min(yaw / kHalfPi, 1.0f);
}

} // namespace blend_player

using namespace blend_player;

void ComputeDirectionWeightsFrom(float x, float y, float z, const float* r, float* w) {
    std::fill(w, w + 8, 0.0f);
    const float aMinus = std::fabs(r[0]) * kDegrees, aPlus = std::fabs(r[1]) * kDegrees;
    const float up = std::fabs(r[2]) * kDegrees, down = std::fabs(r[3]) * kDegrees;
    const float bMinus = r[4] * kDegrees, bPlus = r[5] * kDegrees;
    const float cMinus = r[6] > 0.0f ? r[6] * kDegrees : kPi, cPlus = r[7] > 0.0f ? r[7] * kDegrees : kPi;
    const float u = r[8] > 0.0f ? r[8] * kDegrees : kHalfPi, v = r[9] > 0.0f ? r[9] * kDegrees : kHalfPi;

    const float lengthSquared = x * x + y * y + z * z;
    if (!(lengthSquared > 0.0f) || !std::isfinite(lengthSquared)) return;
    const float inverse = 1.0f / std::sqrt(lengthSquared);
    x *= inverse;
    y *= inverse;
    z *= inverse;
    const float pitch = std::asin(std::clamp(y, -1.0f, 1.0f));  // rounding can leave |y| above 1
    const float yaw = std::atan2(x, z);

    if (yaw > 0.0f) {
        SideWeights(yaw, aPlus, bPlus, cPlus, &w[1], &w[7], &w[5]);
    } else {
        SideWeights(-yaw, aMinus, bMinus, cMinus, &w[0], &w[6], &w[4]);
    }
    if (pitch > 0.0f) {
        w[2] = std::min(pitch / up, 1.0f);
        w[4] = w[5] = 0.0f;
    } else {
        const float d = -pitch;
        w[3] = std::min(d / down, 1.0f);
        if (d < kHalfPi) {
            w[4] *= d / kHalfPi;
            w[5] *= d / kHalfPi;
        }
        if (u < kHalfPi && v < kHalfPi) {
            const float fade = d <= u ? 1.0f : (d < v ? (v - d) / (v - u) : 0.0f);
            for (int k : {0, 1, 6, 7}) w[k] *= fade;
        }
    }
    for (int k = 0; k < 8; ++k) {
        if (!std::isfinite(w[k])) w[k] = 0.0f;  // a zero range divides by zero
    }
}

void ComputeDirectionWeights(IPlaceable* model, const float* range, std::int32_t effectorJoint, float* weights) {
    Vector4 direction{0.0f, 0.0f, -1.0f, 0.0f};
    PlaceableSRT node;
    if (model != nullptr && model->GetNodeSRT(effectorJoint, &node, 0)) {
        Quaternion m = kIdentityRotation;
        model->GetWorldRotation(&m);
        const Quaternion n{node.rotation[0], node.rotation[1], node.rotation[2], node.rotation[3]};
        const Vector4 axis = Rotate(Multiply(Conjugate(m), n), Vector4{1.0f, 0.0f, 0.0f, 0.0f});
        direction = Vector4{-axis.x, -axis.y, -axis.z, 0.0f};
    }
    ComputeDirectionWeightsFrom(direction.x, direction.y, direction.z, range, weights);
}

void ApplyDirectionPoses(CTaskContext*, ModelLocalPose* pose, IModelAnimationDataObject* destination, float weight,
                         const float* w) {
    if (pose == nullptr || pose->skeleton == nullptr || pose->local == nullptr || destination == nullptr) return;
    const SkeletonHeader& skeleton = *pose->skeleton;
    const std::uint32_t channels = destination->GetChannelCount(0.0f);
    for (std::uint32_t c = 0; c < channels; ++c) {
        const std::int32_t index = skeleton.PoseIndexOf(destination->GetChannelJointId(c, 0.0f));
        if (index < 0) continue;
        const VectorSRT& bind = skeleton.bindPose[index];
        VectorSRT& joint = pose->local[index];
        for (int k : {0, 1, 6, 7, 2, 3, 4, 5}) {
            const float cw = weight * w[k];
            if (cw == 0.0f) continue;
            ChannelSample s;
            const std::uint32_t mask = destination->SampleChannel(c, static_cast<float>(k) / 60.0f, &s);
            if ((mask & kSampleHasScale) != 0) {
                const float* b = &bind.scale.x;
                float* out = &joint.scale.x;
                for (int i = 0; i < 3; ++i) {
                    out[i] *= (1.0f - cw) + cw * (b[i] != 0.0f ? s.scale[i] / b[i] : 1.0f);
                }
            }
            if ((mask & kSampleHasRotation) != 0) {
                const Quaternion sample{s.rotation[0], s.rotation[1], s.rotation[2], s.rotation[3]};
                const Quaternion delta = Multiply(sample, Conjugate(bind.rotation));
                joint.rotation = Normalised(Multiply(SlerpNormalised(kIdentityRotation, delta, cw), joint.rotation));
            }
            if ((mask & kSampleHasTranslation) != 0) {
                joint.position.x += cw * (s.translation[0] - bind.position.x);
                joint.position.y += cw * (s.translation[1] - bind.position.y);
                joint.position.z += cw * (s.translation[2] - bind.position.z);
            }
        }
    }
}

const char* CBlendAnimationPlayerObject::Create(CTaskContext* context, CQuonSystem* system,
                                                const SAnimationValues& values) {
    std::uint32_t hashes[3] = {0, 0, 0};
    for (std::uint32_t i = 0; i < 3; ++i) values.Read(i, &hashes[i]);
    values.Read(3, &blendType);
    blendType &= 7u;
    values.Read(4, reinterpret_cast<float(*)[4]>(&direction[0]));
    values.Read(5, &effectorJoint);
    values.Read(6, reinterpret_cast<float(*)[2]>(&direction[4]));
    values.Read(7, reinterpret_cast<float(*)[2]>(&direction[6]));
    values.Read(8, reinterpret_cast<float(*)[2]>(&direction[8]));
    destination = AcquireAnimationReference(context, system, hashes[1]);
    if (destination == nullptr) return "the destination animation is required";
    source = AcquireAnimationReference(context, system, hashes[0]);
    curve = AcquireAnimationReference(context, system, hashes[2]);
    return nullptr;
}

bool CBlendAnimationPlayerObject::SetupStep(CTaskContext* context, CQuonSystem* system, std::uint32_t* step,
                                            std::uint8_t* failed) {
    if (*step == 0) {
        for (CObjectRecord* record : {source, destination, curve}) {
            const int state = PollAnimationReference(record, context, system);
            if (state == 0) return false;
            if (state < 0) {
                *failed = 1;
                return true;
            }
        }
        *step = 1;
    }
    if (*step == 1) {
        m_destination = GetModelAnimation(destination, system);
        m_source = GetModelAnimation(source, system);
        m_curve = curve != nullptr && RecordIsOrDerivesFrom(curve, system, kFCurveAnimationTypeHash)
                      ? GetModelAnimation(curve, system)
                      : nullptr;
        const bool ok = m_destination != nullptr && m_destination->IsValid(context, nullptr, 0.0f) &&
                        (source == nullptr || (m_source != nullptr && m_source->IsValid(context, nullptr, 0.0f) &&
                                               m_source->GetDataFlag() == m_destination->GetDataFlag())) &&
                        (curve == nullptr || (m_curve != nullptr && m_curve->IsValid(context, nullptr, 0.0f) &&
                                              m_curve->GetDataFlag() == m_destination->GetDataFlag()));
        if (!ok) {
            m_source = m_destination = m_curve = nullptr;
            *failed = 1;
            return true;
        }
        length = std::max(m_source != nullptr ? m_source->length : 0.0f, m_destination->length);
        *step = 2;
    }
    return true;
}

void CBlendAnimationPlayerObject::ReleaseReferences(CTaskContext* context, CQuonSystem* system) {
    m_source = m_destination = m_curve = nullptr;
    ReleaseAnimationReference(&source, context, system);
    ReleaseAnimationReference(&destination, context, system);
    ReleaseAnimationReference(&curve, context, system);
}

std::uint32_t CBlendAnimationPlayerObject::GetChannelCount(float time) {
    const std::uint32_t s = m_source != nullptr ? m_source->GetChannelCount(time) : 0u;
    return std::max(s, m_destination != nullptr ? m_destination->GetChannelCount(time) : 0u);
}

std::uint32_t CBlendAnimationPlayerObject::GetTrackCount(float time) {
    const std::uint32_t s = m_source != nullptr ? m_source->GetTrackCount(time) : 0u;
    return std::max(s, m_destination != nullptr ? m_destination->GetTrackCount(time) : 0u);
}

bool CBlendAnimationPlayerObject::GetDataFlag() { return m_destination == nullptr || m_destination->GetDataFlag(); }

std::int32_t CBlendAnimationPlayerObject::GetChannelJointId(std::uint32_t channel, float time) {
    if (m_source != nullptr) {
        const std::int32_t id = m_source->GetChannelJointId(channel, time);
        if (id != -1) return id;
    }
    return m_destination != nullptr ? m_destination->GetChannelJointId(channel, time) : -1;
}

std::uint32_t CBlendAnimationPlayerObject::SampleChannel(std::uint32_t channel, float time, ChannelSample* out) {
    if (m_source != nullptr) return m_source->SampleChannel(channel, time, out);
    return m_destination != nullptr ? m_destination->SampleChannel(channel, time, out) : 0u;
}

float CBlendAnimationPlayerObject::CurveWeight(float time) {
    if (m_curve == nullptr) return 1.0f;
    const float frame = time > 0.0f ? std::min(m_curve->length, time * 60.0f) : 0.0f;
    ChannelSample sample;
    m_curve->SampleChannel(0, frame, &sample);
    return sample.translation[0];
}

void CBlendAnimationPlayerObject::WriteInto(CTaskContext* context, ModelLocalPose* pose, float time, IApplyHook* hook) {
    const float w = CurveWeight(time);
    const bool skipSource = (blendType == 1 && w >= 1.0f) || (blendType == 2 && w <= 0.0f);
    if (!skipSource && m_source != nullptr) ApplyAnimationObject(m_source, context, pose, time, GetDefaultMotionApplyRequest(), nullptr);
    if (!(w > 0.0f) || m_destination == nullptr) return;
    switch (blendType) {
    case 0: AddRelativeDataToPose(context, pose, m_destination, time, w, false, 0.0f); break;
    case 2: AddRelativeDataToPose(context, pose, m_destination, time, w, true, 0.0f); break;
    case 1:
        if (skipSource) {
            ApplyAnimationObject(m_destination, context, pose, time, GetDefaultMotionApplyRequest(), nullptr);
        } else {
            BlendDataOverride(context, pose, m_destination, time, w, nullptr, nullptr, hook, -1, -1, kIdentityRotation,
                              kNoOffset);
        }
        break;
    case 4: AddDataToPose(context, pose, m_destination, time, w, nullptr, nullptr); break;
    default: break;  // 3 runs through ApplyDirectionBlend; 5..7 the source only
    }
}

void CBlendAnimationPlayerObject::Apply(CTaskContext* context, ModelLocalPose* pose, float weight, float time, float,
                                        std::int32_t, bool runJointLinks, IApplyHook* hook, const void*) {
    if (pose == nullptr || !(weight > 0.0f)) return;
    ModelLocalPose* scratch = weight < 1.0f ? CreateScratchPose(pose) : nullptr;
    ModelLocalPose* target = scratch != nullptr ? scratch : pose;
    WriteInto(context, target, time, hook);
    if (runJointLinks) RunPoseJointLinks(context, target);
    if (scratch != nullptr) {
        BlendPoses(pose, context, weight, scratch);
        ReleaseScratchPose(scratch);
    }
}

std::uint32_t CBlendAnimationPlayerObject::ApplyDirectionBlend(CTaskContext* context, ModelLocalPose* pose,
                                                               IPlaceable* model) {
    if (blendType != 3) return blendType;
    float weights[8];
    ComputeDirectionWeights(model, direction, effectorJoint, weights);
    ApplyDirectionPoses(context, pose, m_destination, 1.0f, weights);
    return 3;
}

bool CBlendAnimationPlayerObject::ApplyPair(IRenderJob* job, CQuonSystem* system, RenderContext* owner,
                                            CObjectRecord* first, CObjectRecord* second, const std::uint32_t* flags,
                                            float time, bool applyRig) {
    const SPairPlay plays[2] = {{m_source, first}, {m_destination, second}};
    return PlayPair(job, system, owner, plays, 2, flags, time, applyRig);
}

} // namespace quon
