// Default, SpecifiedFramePlayer, MultiplePlayer, Script, UniformlyAccelerated and
// AnimationParams (see simple_players.h).

#include "engine/scene/anim/player/simple_players.h"

#include "engine/core/math/float_matrix44.h"
#include "engine/core/math/math_quaternion.h"
#include "engine/core/object/object_record.h"
#include "engine/scene/anim/joint_links.h"
#include "engine/scene/anim/model_local_pose.h"
#include "engine/scene/anim/player/animation_property_tables.h"
#include "engine/scene/anim/player/player_math.h"
#include "engine/scene/anim/pose_application.h"
#include "engine/scene/anim/pose_kernels.h"
#include "engine/scene/placeable/placeable.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace quon {

namespace simple_players {

const Vector4 kZeroOffset{0.0f, 0.0f, 0.0f, 0.0f};

std::atomic<ScriptMotionCallIn> g_scriptMotionCallIn{nullptr};

// FrameCount / FPS with the two defaults; null, or the reason FPS 0 is refused.
const char* ReadLength(const SAnimationValues& values, std::uint32_t countRow, std::uint32_t fpsRow,
                       std::uint32_t defaultCount, float* length, std::uint32_t* frameCount = nullptr) {
    std::uint32_t frames = defaultCount;
    std::uint32_t fps = 60;
    values.Read(countRow, &frames);
    values.Read(fpsRow, &fps);
    if (fps == 0) return "FPS 0 would give an infinite length";
    *length = static_cast<float>(frames) / static_cast<float>(fps);
    if (frameCount != nullptr) *frameCount = frames;
    return nullptr;
}

// The override blend of a player's child with no offsets.
void BlendChild(CTaskContext* context, ModelLocalPose* pose, IModelAnimationDataObject* child, float time,
                float weight, bool runJointLinks, IApplyHook* hook) {
    const std::uint8_t options = runJointLinks ? 1u : 0u;
    BlendDataOverride(context, pose, child, time, weight, nullptr, runJointLinks ? &options : nullptr, hook, -1, -1,
                      player_math::kIdentityRotation, kZeroOffset);
}

} // namespace simple_players

using namespace simple_players;
using namespace player_math;

// --- Default ---------------------------------------------------------------------------------

const char* CDefaultAnimationPlayerObject::Create(CTaskContext*, CQuonSystem*, const SAnimationValues& values) {
    return ReadLength(values, 0, 1, 1, &length);
}

// --- SpecifiedFramePlayer ---------------------------------------------------------------------

const char* CSpecifiedFrameAnimationPlayerObject::Create(CTaskContext* context, CQuonSystem* system,
                                                         const SAnimationValues& values) {
    std::uint32_t hash = 0;
    values.Read(0, &hash);
    values.Read(1, &fixedTime);
    animation = AcquireAnimationReference(context, system, hash);
    return animation == nullptr ? "the animation object is required" : nullptr;
}

bool CSpecifiedFrameAnimationPlayerObject::SetupStep(CTaskContext* context, CQuonSystem* system, std::uint32_t* step,
                                                     std::uint8_t* failed) {
    if (*step == 0) {
        const int state = PollAnimationReference(animation, context, system);
        if (state == 0) return false;
        if (state < 0) {
            *failed = 1;
            return true;
        }
        *step = 1;
    }
    if (*step == 1) {
        m_target = GetModelAnimation(animation, system);
        if (m_target == nullptr || !m_target->IsValid(context, nullptr, 0.0f)) {
            m_target = nullptr;
            *failed = 1;
            return true;
        }
        // Clamped into [0, length]; a NaN time counts as 0.
        fixedTime = fixedTime > 0.0f ? std::min(fixedTime, m_target->length) : 0.0f;
        length = fixedTime;
        *step = 2;
    }
    return true;
}

void CSpecifiedFrameAnimationPlayerObject::ReleaseReferences(CTaskContext* context, CQuonSystem* system) {
    m_target = nullptr;
    ReleaseAnimationReference(&animation, context, system);
}

std::uint32_t CSpecifiedFrameAnimationPlayerObject::GetChannelCount(float) {
    return m_target != nullptr ? m_target->GetChannelCount(fixedTime) : 0;
}
std::uint32_t CSpecifiedFrameAnimationPlayerObject::GetTrackCount(float) {
    return m_target != nullptr ? m_target->GetTrackCount(fixedTime) : 0;
}
bool CSpecifiedFrameAnimationPlayerObject::GetDataFlag() { return m_target == nullptr || m_target->GetDataFlag(); }
bool CSpecifiedFrameAnimationPlayerObject::IsValid(CTaskContext* context, ModelLocalPose* pose, float time) {
    return m_target != nullptr && m_target->IsValid(context, pose, time);
}
std::int32_t CSpecifiedFrameAnimationPlayerObject::GetChannelJointId(std::uint32_t channel, float) {
    return m_target != nullptr ? m_target->GetChannelJointId(channel, fixedTime) : -1;
}
std::uint32_t CSpecifiedFrameAnimationPlayerObject::SampleChannel(std::uint32_t channel, float, ChannelSample* out) {
    return m_target != nullptr ? m_target->SampleChannel(channel, fixedTime, out) : 0;
}

void CSpecifiedFrameAnimationPlayerObject::Apply(CTaskContext* context, ModelLocalPose* pose, float weight, float,
                                                 float, std::int32_t, bool runJointLinks, IApplyHook* hook,
                                                 const void* extra) {
    if (m_target == nullptr) return;
    if (weight >= 1.0f) {
        MotionApplyRequest request;
        request.extra = extra;
        ApplyAnimationObject(m_target, context, pose, fixedTime, request, nullptr);
        if (runJointLinks) RunPoseJointLinks(context, pose);
        return;
    }
    BlendChild(context, pose, m_target, fixedTime, weight, runJointLinks, hook);
}

// --- MultiplePlayer ---------------------------------------------------------------------------

std::size_t CMultipleAnimationPlayerObject::ExtraBytes(const SAnimationValues& values) {
    return values.Array<std::uint32_t>(0).size() * sizeof(CObjectRecord*);
}

const char* CMultipleAnimationPlayerObject::Create(CTaskContext* context, CQuonSystem* system,
                                                   const SAnimationValues& values) {
    m_system = system;
    const std::span<const std::uint32_t> hashes = values.Array<std::uint32_t>(0);
    if (hashes.empty()) return nullptr;
    // A child that names nothing leaves the player without children: it plays nothing.
    count = AcquireAnimationReferences(hashes, children, context, system) ? static_cast<std::uint32_t>(hashes.size())
                                                                          : 0u;
    return nullptr;
}

bool CMultipleAnimationPlayerObject::SetupStep(CTaskContext* context, CQuonSystem* system, std::uint32_t* step,
                                               std::uint8_t*) {
    if (*step == 0) {
        bool withoutInstance = false;
        for (std::uint32_t i = 0; i < count; ++i) {
            const int state = PollAnimationReference(children[i], context, system);
            if (state == 0) return false;
            withoutInstance |= state < 0;
        }
        if (withoutInstance) ReleaseReferences(context, system);
        *step = 1;
    }
    if (*step == 1) {
        float longest = 0.0f;
        bool consistent = count != 0;
        const bool flag = count != 0 && Child(0) != nullptr && Child(0)->GetDataFlag();
        for (std::uint32_t i = 0; i < count && consistent; ++i) {
            IModelAnimationDataObject* child = Child(i);
            consistent = child != nullptr && child->IsValid(context, nullptr, 0.0f) && child->GetDataFlag() == flag;
            if (consistent) longest = std::max(longest, child->length);
        }
        if (consistent) {
            length = std::max(longest, kAnimationTimeEpsilon);
        } else {
            ReleaseReferences(context, system);
            length = 0.0f;
        }
        *step = 2;
    }
    return true;
}

void CMultipleAnimationPlayerObject::ReleaseReferences(CTaskContext* context, CQuonSystem* system) {
    ReleaseAnimationReferences(children, count, context, system);
    count = 0;
}

IModelAnimationDataObject* CMultipleAnimationPlayerObject::Child(std::uint32_t i) const {
    return i < count ? GetModelAnimation(children[i], m_system) : nullptr;
}

std::uint32_t CMultipleAnimationPlayerObject::GetChannelCount(float time) {
    std::uint32_t most = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (IModelAnimationDataObject* child = Child(i)) {
            most = std::max(most, child->GetChannelCount(ClampAnimationTime(child->length, time)));
        }
    }
    return most;
}

std::uint32_t CMultipleAnimationPlayerObject::GetTrackCount(float time) {
    std::uint32_t most = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (IModelAnimationDataObject* child = Child(i)) {
            most = std::max(most, child->GetTrackCount(ClampAnimationTime(child->length, time)));
        }
    }
    return most;
}

bool CMultipleAnimationPlayerObject::GetDataFlag() {
    IModelAnimationDataObject* first = Child(0);
    return first == nullptr || first->GetDataFlag();
}

std::int32_t CMultipleAnimationPlayerObject::GetChannelJointId(std::uint32_t channel, float time) {
    IModelAnimationDataObject* first = Child(0);
    return first != nullptr ? first->GetChannelJointId(channel, time) : -1;
}

std::uint32_t CMultipleAnimationPlayerObject::SampleChannel(std::uint32_t channel, float time, ChannelSample* out) {
    std::uint32_t mask = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (IModelAnimationDataObject* child = Child(i)) mask |= child->SampleChannel(channel, time, out);
    }
    return mask;
}

void CMultipleAnimationPlayerObject::Apply(CTaskContext* context, ModelLocalPose* pose, float weight, float time,
                                           float, std::int32_t, bool runJointLinks, IApplyHook* hook,
                                           const void* extra) {
    for (std::uint32_t i = 0; i < count; ++i) {
        IModelAnimationDataObject* child = Child(i);
        if (child == nullptr) continue;
        if (weight < 1.0f) {
            BlendChild(context, pose, child, time, weight, runJointLinks, hook);
            continue;
        }
        child->Apply(context, pose, 1.0f, ClampAnimationTime(child->length, time), -1.0f, 0, false, nullptr, extra);
        if (runJointLinks) RunPoseJointLinks(context, pose);
    }
}

// --- Script -----------------------------------------------------------------------------------

void SetScriptMotionCallIn(ScriptMotionCallIn callIn) { g_scriptMotionCallIn.store(callIn, std::memory_order_release); }

const char* CScriptAnimationPlayerObject::Create(CTaskContext* context, CQuonSystem* system,
                                                 const SAnimationValues& values) {
    if (const char* why = ReadLength(values, 1, 2, 1, &length)) return why;
    std::uint32_t hash = 0;
    values.Read(0, &hash);
    code = AcquireAnimationReference(context, system, hash);
    m_system = system;
    return code == nullptr ? "the script code object is required" : nullptr;
}

bool CScriptAnimationPlayerObject::SetupStep(CTaskContext* context, CQuonSystem* system, std::uint32_t* step,
                                             std::uint8_t* failed) {
    const int state = PollAnimationReference(code, context, system);
    if (state == 0) return false;
    if (state < 0) *failed = 1;
    *step = 1;
    return true;
}

void CScriptAnimationPlayerObject::ReleaseReferences(CTaskContext* context, CQuonSystem* system) {
    ReleaseAnimationReference(&code, context, system);
}

void CScriptAnimationPlayerObject::Apply(CTaskContext* context, ModelLocalPose* pose, float weight, float time, float,
                                         std::int32_t, bool runJointLinks, IApplyHook*, const void*) {
    const ScriptMotionCallIn callIn = g_scriptMotionCallIn.load(std::memory_order_acquire);
    if (callIn == nullptr || pose == nullptr) return;
    ModelLocalPose* scratch = weight < 1.0f ? CreateScratchPose(pose) : nullptr;
    ModelLocalPose* target = scratch != nullptr ? scratch : pose;
    callIn(context, m_system, code, self, static_cast<double>(time), target);
    if (runJointLinks) RunPoseJointLinks(context, target);
    if (scratch != nullptr) {
        BlendPoses(pose, context, weight, scratch);
        ReleaseScratchPose(scratch);
    }
}

// --- UniformlyAccelerated ---------------------------------------------------------------------

const char* CUniformlyAcceleratedAnimationPlayerObject::Create(CTaskContext*, CQuonSystem*,
                                                               const SAnimationValues& values) {
    values.Read(0, &acceleration);
    values.Read(1, &initialVelocity);
    return ReadLength(values, 2, 3, 3600, &length, &frameCount);
}

bool CUniformlyAcceleratedAnimationPlayerObject::Step(SUniformMotionState* state) const {
    const Vector4& v = state->velocity;
    const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    const float accelerationLength = std::sqrt(acceleration[0] * acceleration[0] +
                                               acceleration[1] * acceleration[1] +
                                               acceleration[2] * acceleration[2]);
    if (!(speed >= kAnimationTimeEpsilon) && !(accelerationLength > kAnimationTimeEpsilon)) return false;

    // The path's frame: forward along the velocity, up as the reference.
    Vector4 right{1.0f, 0.0f, 0.0f, 0.0f};
    Vector4 forward{0.0f, 0.0f, 1.0f, 0.0f};
    Quaternion rotation = state->rotation;
    if (speed > kAnimationTimeEpsilon) {
        const Vector4 d{v.x / speed, v.y / speed, v.z / speed, 0.0f};
        if (std::fabs(d.y) < 0.9999881f) {
            // right = up × d, normalised; up' = d × right.
            const float rx = d.z, rz = -d.x;
            const float rl = std::sqrt(rx * rx + rz * rz);
            right = Vector4{rx / rl, 0.0f, rz / rl, 0.0f};
            forward = d;
            const Vector4 up{d.y * right.z - d.z * right.y, d.z * right.x - d.x * right.z,
                             d.x * right.y - d.y * right.x, 0.0f};
            jxgl::S_FLOAT_MATRIX44 m = jxgl::IdentityMatrix44();
            m.r[0] = right;
            m.r[1] = up;
            m.r[2] = forward;
            jxgl::QuaternionFromMatrix(&rotation, &m);
            rotation = Normalised(rotation);
        } else {
            // Straight up or down: no heading; the right axis flips for a fall.
            rotation = player_math::kIdentityRotation;
            if (d.y < 0.0f) right.x = -1.0f;
        }
    } else {
        right = Rotate(rotation, Vector4{1.0f, 0.0f, 0.0f, 0.0f});
        forward = Rotate(rotation, Vector4{0.0f, 0.0f, 1.0f, 0.0f});
    }
    state->position.x += v.x;
    state->position.y += v.y;
    state->position.z += v.z;
    state->rotation = rotation;
    state->velocity.x += right.x * acceleration[0] + forward.x * acceleration[2];
    state->velocity.y += right.y * acceleration[0] + forward.y * acceleration[2] + acceleration[1];
    state->velocity.z += right.z * acceleration[0] + forward.z * acceleration[2];
    return true;
}

void CUniformlyAcceleratedAnimationPlayerObject::Apply(CTaskContext* context, ModelLocalPose* pose, float, float time,
                                                       float, std::int32_t, bool runJointLinks, IApplyHook*,
                                                       const void*) {
    if (pose == nullptr || pose->local == nullptr || (pose->flags & kPoseOwnedByModel) == 0 || pose->model == nullptr ||
        pose->motionState == nullptr || length <= 0.0f || frameCount == 0) {
        return;
    }
    auto* model = static_cast<IPlaceable*>(pose->model);
    auto* state = static_cast<SUniformMotionState*>(pose->motionState);
    const float c = ClampAnimationTime(length, time);
    const float fps = std::floor(static_cast<float>(frameCount) / length + 0.5f);
    const auto target = static_cast<std::uint32_t>(std::floor(fps * c + 0.5f));

    std::uint32_t steps = 0;
    if (target > 0 && state->valid && state->frames <= target) {
        steps = target - state->frames;
    } else {
        model->GetParentPosition(&state->position);
        model->GetParentRotation(&state->rotation);
        state->velocity = Rotate(state->rotation, Vector4{0.0f, 0.0f, initialVelocity, 0.0f});
        state->velocity.w = 0.0f;
        steps = target;
    }
    for (std::uint32_t i = 0; i < steps; ++i) {
        if (!Step(state)) break;
    }
    state->frames = target;
    state->valid = true;

    Vector4 worldPosition{0.0f, 0.0f, 0.0f, 1.0f};
    Quaternion worldRotation = player_math::kIdentityRotation;
    model->GetWorldPosition(&worldPosition);
    model->GetWorldRotation(&worldRotation);
    const Quaternion inverse = Conjugate(worldRotation);
    const Vector4 offset{state->position.x - worldPosition.x, state->position.y - worldPosition.y,
                         state->position.z - worldPosition.z, 0.0f};
    const Vector4 local = Rotate(inverse, offset);
    VectorSRT& root = pose->local[0];
    root.position = Vector4{local.x, local.y, local.z, 1.0f};
    root.rotation = Multiply(inverse, state->rotation);
    if (runJointLinks) RunPoseJointLinks(context, pose);
}

// --- AnimationParams --------------------------------------------------------------------------

const char* CAnimationParamsObject::Create(CTaskContext*, CQuonSystem*, const SAnimationValues& values) {
    std::int32_t loop = -1;
    values.Read(0, &animationFlag);
    values.Read(1, &loop);
    values.Read(2, &frameOffset);
    std::memcpy(&loopPosition, &loop, sizeof(loopPosition));  // the four bytes read as seconds
    return nullptr;
}

} // namespace quon
