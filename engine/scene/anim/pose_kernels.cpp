// The blend kernels over a model's local pose.

#include "engine/scene/anim/pose_kernels.h"

#include "engine/core/math/math_quaternion.h"
#include "engine/core/math/quaternion_slerp.h"
#include "engine/core/data/animation/model_animation.h"
#include "engine/scene/anim/model_local_pose.h"
#include "engine/scene/anim/pose_application.h"

#include <cmath>
#include <limits>

namespace quon {

namespace {

constexpr Quaternion kIdentityRotation{0.0f, 0.0f, 0.0f, 1.0f};
constexpr std::uint32_t kAllParts = kSampleHasTranslation | kSampleHasRotation | kSampleHasScale;

// q / |q|; a zero or non-finite quaternion gives the identity (the one comparison is false
// for NaN and infinity alike).
inline Quaternion Normalised(const Quaternion& q) {
    const float lengthSquared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (!(lengthSquared > 0.0f && lengthSquared <= std::numeric_limits<float>::max())) return kIdentityRotation;
    const float inverse = 1.0f / std::sqrt(lengthSquared);
    return Quaternion{q.x * inverse, q.y * inverse, q.z * inverse, q.w * inverse};
}

// Inline: the kernels run it once per joint of every pose.
inline Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) { return jxgl::SlerpQuaternionInline(a, b, t); }

Quaternion Multiply(const Quaternion& a, const Quaternion& b) {
    Quaternion out;
    jxgl::MultiplyQuaternion(&out, &a, &b);
    return out;
}

inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }

// Blends one joint toward `source` with a weight per part.
inline void BlendJoint(VectorSRT* joint, const VectorSRT& source, float scaleWeight, float rotationWeight,
                float translationWeight) {
    joint->scale.x = Lerp(joint->scale.x, source.scale.x, scaleWeight);
    joint->scale.y = Lerp(joint->scale.y, source.scale.y, scaleWeight);
    joint->scale.z = Lerp(joint->scale.z, source.scale.z, scaleWeight);
    joint->position.x = Lerp(joint->position.x, source.position.x, translationWeight);
    joint->position.y = Lerp(joint->position.y, source.position.y, translationWeight);
    joint->position.z = Lerp(joint->position.z, source.position.z, translationWeight);
    joint->position.w = Lerp(joint->position.w, source.position.w, translationWeight);
    joint->rotation = Normalised(Slerp(joint->rotation, source.rotation, rotationWeight));
}

// A sample with the parts it lacks taken from `bind`.
VectorSRT OverrideSource(const ChannelSample& sample, std::uint32_t mask, const VectorSRT& bind) {
    VectorSRT source = bind;
    if ((mask & kSampleHasRotation) != 0) {
        source.rotation = Quaternion{sample.rotation[0], sample.rotation[1], sample.rotation[2], sample.rotation[3]};
    }
    if ((mask & kSampleHasTranslation) != 0) {
        source.position = Vector4{sample.translation[0], sample.translation[1], sample.translation[2], 1.0f};
    }
    if ((mask & kSampleHasScale) != 0) {
        source.scale.x = sample.scale[0];
        source.scale.y = sample.scale[1];
        source.scale.z = sample.scale[2];
    }
    return source;
}

// Wrapped (with a loop start) or clamped time.
float KernelTime(IModelAnimationDataObject* object, float time, const float* loopStart) {
    if (loopStart == nullptr) return ClampAnimationTime(object->length, time);
    std::int32_t loops = 0;
    return object->WrapTime(time, *loopStart, &loops);
}

// The source of every joint the call writes: the joints of a whole evaluation in a scratch
// pose, or the object's channels sampled at `time` (parts they lack from the bind pose).
// `visit` gets (channel, joint id, pose index, source, present parts).
template <class Visit>
void ForEachSource(ModelLocalPose* pose, IModelAnimationDataObject* object, float time, const ModelLocalPose* scratch,
                   Visit&& visit) {
    const SkeletonHeader& skeleton = *pose->skeleton;
    if (scratch != nullptr) {
        const std::int32_t mapSize = skeleton.MapSize();
        for (std::int32_t id = 0; id < mapSize; ++id) {
            const std::int32_t index = skeleton.PoseIndexOf(id);
            if (index >= 0) visit(static_cast<std::uint32_t>(id), id, index, scratch->local[index], kAllParts);
        }
        return;
    }
    if (object == nullptr) return;
    const std::uint32_t channels = object->GetChannelCount(time);
    for (std::uint32_t channel = 0; channel < channels; ++channel) {
        const std::int32_t id = object->GetChannelJointId(channel, time);
        const std::int32_t index = skeleton.PoseIndexOf(id);
        if (index < 0) continue;
        ChannelSample sample;
        const std::uint32_t mask = object->SampleChannel(channel, time, &sample);
        visit(channel, id, index, OverrideSource(sample, mask, skeleton.bindPose[index]), mask);
    }
}

// A scratch pose holding the whole object at `time`, or null when none is needed or none
// could be made (the kernels then sample channel by channel).
ModelLocalPose* EvaluateWhole(CTaskContext* context, ModelLocalPose* pose, IModelAnimationDataObject* object,
                              float time, const MotionApplyRequest& request) {
    ModelLocalPose* scratch = CreateScratchPose(pose);
    if (scratch != nullptr && object != nullptr) ApplyAnimationObject(object, context, scratch, time, request, nullptr);
    return scratch;
}

// The start of the override blends: false when there is nothing to do; otherwise `scratch`
// holds the whole evaluation when the object, a hook or mirrored playback asks for one (null
// when none is asked or none could be made; the hook hears of a scratch pose).
bool BeginOverride(CTaskContext* context, ModelLocalPose* pose, IModelAnimationDataObject* object, float time,
                   const float* loopStart, const std::uint8_t* options, IApplyHook* hook, ModelLocalPose** scratch) {
    if (pose == nullptr || pose->skeleton == nullptr) return false;
    const bool whole = (object != nullptr && object->NeedsFullEvaluation()) || hook != nullptr ||
                       (options != nullptr && (*options & 1u) != 0);
    if (object == nullptr && !whole) return false;
    if (whole) {
        *scratch = EvaluateWhole(context, pose, object, time, MotionApplyRequest{loopStart, options, nullptr});
        if (*scratch != nullptr && hook != nullptr) hook->OnPoseWritten(context, *scratch, true);
    }
    return true;
}

} // namespace

int BlendDataIntoPose(ModelLocalPose* pose, CTaskContext* context, IModelAnimationDataObject* object, float time,
                      float weight) {
    if (pose == nullptr || pose->skeleton == nullptr || !object->IsValid(context, pose, time)) return 0;
    const float t = ClampAnimationTime(object->length, time);
    ForEachSource(pose, object, t, nullptr,
                  [&](std::uint32_t, std::int32_t, std::int32_t index, const VectorSRT& source, std::uint32_t) {
                      BlendJoint(&pose->local[index], source, weight, weight, weight);
                  });
    return 1;
}

void BlendPoses(ModelLocalPose* pose, CTaskContext*, float weight, const ModelLocalPose* other) {
    if (pose == nullptr || pose->skeleton == nullptr || other == nullptr) return;
    // The map read once: every entry naming a pose index below the joint count.
    const SkeletonHeader& skeleton = *pose->skeleton;
    const std::int32_t mapSize = skeleton.MapSize();
    const std::int32_t joints = skeleton.JointCount();
    const std::int16_t* map = skeleton.table + 6;
    VectorSRT* local = pose->local;
    const VectorSRT* from = other->local;
    for (std::int32_t id = 0; id < mapSize; ++id) {
        const std::int32_t index = map[id];
        if (index >= 0 && index < joints) BlendJoint(&local[index], from[index], weight, weight, weight);
    }
}

void AddDataToPose(CTaskContext* context, ModelLocalPose* pose, IModelAnimationDataObject* object, float time,
                   float weight, const float* loopStart, const std::uint8_t* options) {
    if (pose == nullptr || pose->skeleton == nullptr || object == nullptr) return;
    const float t = KernelTime(object, time, loopStart);
    ModelLocalPose* scratch = nullptr;
    if (object->NeedsFullEvaluation() || (options != nullptr && (*options & 1u) != 0)) {
        scratch = EvaluateWhole(context, pose, object, time, MotionApplyRequest{loopStart, options, nullptr});
    }
    ForEachSource(pose, object, t, scratch,
                  [&](std::uint32_t, std::int32_t, std::int32_t index, const VectorSRT& source, std::uint32_t mask) {
                      VectorSRT& joint = pose->local[index];
                      if ((mask & kSampleHasScale) != 0) {
                          joint.scale.x *= (1.0f - weight) + weight * source.scale.x;
                          joint.scale.y *= (1.0f - weight) + weight * source.scale.y;
                          joint.scale.z *= (1.0f - weight) + weight * source.scale.z;
                      }
                      if ((mask & kSampleHasRotation) != 0) {
                          joint.rotation = Normalised(
                              Multiply(Slerp(kIdentityRotation, source.rotation, weight), joint.rotation));
                      }
                      if ((mask & kSampleHasTranslation) != 0) {
                          joint.position.x += weight * source.position.x;
                          joint.position.y += weight * source.position.y;
                          joint.position.z += weight * source.position.z;
                      }
                  });
    ReleaseScratchPose(scratch);
}

void AddRelativeDataToPose(CTaskContext* context, ModelLocalPose* pose, IModelAnimationDataObject* object, float time,
                           float weight, bool relativeToCurrent, float loopStart) {
    if (pose == nullptr || pose->skeleton == nullptr || object == nullptr) return;
    const float t = ClampAnimationTime(object->length, time);
    ModelLocalPose* scratch = nullptr;
    if (object->NeedsFullEvaluation()) {
        scratch = EvaluateWhole(context, pose, object, time, MotionApplyRequest{&loopStart, nullptr, nullptr});
    }
    const VectorSRT* bindPose = pose->skeleton->bindPose;
    ForEachSource(pose, object, t, scratch,
                  [&](std::uint32_t, std::int32_t, std::int32_t index, const VectorSRT& source, std::uint32_t mask) {
                      const VectorSRT current = pose->local[index];
                      const VectorSRT& reference = relativeToCurrent ? current : bindPose[index];
                      const VectorSRT& base = relativeToCurrent ? bindPose[index] : current;
                      VectorSRT& joint = pose->local[index];
                      if ((mask & kSampleHasScale) != 0) {
                          // A zero reference scale has no ratio: the source counts as unchanged.
                          auto ratio = [](float s, float r) { return r != 0.0f ? s / r : 1.0f; };
                          joint.scale.x = ((1.0f - weight) + weight * ratio(source.scale.x, reference.scale.x)) * base.scale.x;
                          joint.scale.y = ((1.0f - weight) + weight * ratio(source.scale.y, reference.scale.y)) * base.scale.y;
                          joint.scale.z = ((1.0f - weight) + weight * ratio(source.scale.z, reference.scale.z)) * base.scale.z;
                          joint.scale.w = base.scale.w;
                      }
                      if ((mask & kSampleHasRotation) != 0) {
                          const Quaternion inverse{-reference.rotation.x, -reference.rotation.y, -reference.rotation.z,
                                                   reference.rotation.w};
                          const Quaternion delta = Multiply(source.rotation, inverse);
                          joint.rotation = Normalised(Multiply(Slerp(kIdentityRotation, delta, weight), base.rotation));
                      }
                      if ((mask & kSampleHasTranslation) != 0) {
                          joint.position.x = weight * (source.position.x - reference.position.x) + base.position.x;
                          joint.position.y = weight * (source.position.y - reference.position.y) + base.position.y;
                          joint.position.z = weight * (source.position.z - reference.position.z) + base.position.z;
                          joint.position.w = base.position.w;
                      }
                  });
    ReleaseScratchPose(scratch);
}

void BlendDataOverride(CTaskContext* context, ModelLocalPose* pose, IModelAnimationDataObject* object, float time,
                       float weight, const float* loopStart, const std::uint8_t* options, IApplyHook* hook,
                       std::int32_t translationJoint, std::int32_t rotationJoint, const Quaternion& offsetRotation,
                       const Vector4& offsetTranslation) {
    ModelLocalPose* scratch = nullptr;
    if (!BeginOverride(context, pose, object, time, loopStart, options, hook, &scratch)) return;
    const float t = object != nullptr ? KernelTime(object, time, loopStart) : 0.0f;
    ForEachSource(pose, object, t, scratch,
                  [&](std::uint32_t, std::int32_t id, std::int32_t index, const VectorSRT& source, std::uint32_t) {
                      VectorSRT moved = source;
                      if (id == translationJoint) {
                          Vector4 turned;
                          jxgl::RotateVectorByQuaternion(&turned, &offsetRotation, &source.position);
                          moved.position = Vector4{turned.x + offsetTranslation.x, turned.y + offsetTranslation.y,
                                                   turned.z + offsetTranslation.z, source.position.w};
                      } else if (id == rotationJoint) {
                          moved.rotation = Multiply(offsetRotation, source.rotation);
                      }
                      BlendJoint(&pose->local[index], moved, weight, weight, weight);
                  });
    ReleaseScratchPose(scratch);
}

void BlendDataMasked(CTaskContext* context, ModelLocalPose* pose, IModelAnimationDataObject* object, float time,
                     float weight, const float* loopStart, const std::uint8_t* options, const ChannelMask& mask,
                     IApplyHook* hook) {
    ModelLocalPose* scratch = nullptr;
    if (!BeginOverride(context, pose, object, time, loopStart, options, hook, &scratch)) return;
    // The channel where the mask ends (mode byte 4); it and every later channel weigh 0.
    std::uint32_t end = mask.modeCount;
    for (std::uint32_t i = 0; i < mask.modeCount; ++i) {
        if (mask.modes[i] == 4) {
            end = i;
            break;
        }
    }
    const float t = object != nullptr ? KernelTime(object, time, loopStart) : 0.0f;
    ForEachSource(pose, object, t, scratch,
                  [&](std::uint32_t channel, std::int32_t, std::int32_t index, const VectorSRT& source, std::uint32_t) {
                      const std::uint8_t mode = channel < end ? mask.modes[channel] : 0;
                      const float m = mode <= 1 ? 0.0f : (mode == 2 ? 1.0f : weight);
                      BlendJoint(&pose->local[index], source, (mask.parts & 4u) != 0 ? m : weight,
                                 (mask.parts & 2u) != 0 ? m : weight, (mask.parts & 1u) != 0 ? m : weight);
                  });
    ReleaseScratchPose(scratch);
}

} // namespace quon
