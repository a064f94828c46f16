// Motions applied to a model's pose, the pose update and the render-part switch.

#include "engine/scene/model_placeable/pose/model_motion.h"

#include "engine/core/data/animation/model_animation.h"
#include "engine/core/object/object_record.h"
#include "engine/core/object/type_info.h"
#include "engine/scene/anim/model_local_pose.h"
#include "engine/scene/anim/player/blend_player.h"
#include "engine/scene/anim/pose_application.h"
#include "engine/scene/anim/root_motion_source.h"
#include "engine/scene/display/model_displayset.h"
#include "engine/scene/model_placeable/object/placeable/model_attachments.h"
#include "engine/scene/model_placeable/object/placeable/model_bounds.h"
#include "engine/scene/model_placeable/object/placeable/model_placeable.h"
#include "engine/scene/model_placeable/object/placeable/model_render_parts.h"
#include "engine/scene/model_placeable/object/records/model_object_refs.h"
#include "engine/scene/model_placeable/object/records/model_placeable_types.h"
#include "engine/scene/model_placeable/pose/model_active_handles.h"
#include "engine/scene/model_placeable/pose/model_pose_binding.h"
#include "engine/scene/setting/type_kind_tests.h"

#include <cmath>

namespace quon::impl_jxgl {

namespace model_motion {

enum class EMotionKind { None, Model, Shape };

bool IsSequentialPlayer(const CObjectRecord* record, CQuonSystem* system) {
    return record != nullptr && record->instance != nullptr && record->typeInfo != nullptr &&
           IsOrDerivesFromTypeHash(record->typeInfo, system, kSequentialPlayerTypeHash);
}

EMotionKind KindOf(CObjectRecord* motion, CQuonSystem* system) {
    if (motion == nullptr || motion->instance == nullptr || motion->typeInfo == nullptr) return EMotionKind::None;
    if (IsKindOfModelAnimationData(motion->typeInfo, system)) return EMotionKind::Model;
    if (IsOrDerivesFromShapeAnimationData(motion->typeInfo, system)) return EMotionKind::Shape;
    return EMotionKind::None;
}

std::int64_t FrameOf(float seconds) {
    return static_cast<std::int64_t>(std::floor(static_cast<double>(seconds) * kMotionFramesPerSecond + 0.5));
}

// Bones flagged in `unitBoneTranslations` keep their reference translation (not for rigid
// models).
void FixUnitBoneTranslations(CModelPlaceable* model) {
    const ModelPose* pose = model->pose;
    if ((model->renderFlags & kRenderFlagRigid) != 0 || model->unitBoneTranslations == nullptr || pose->reference == nullptr) {
        return;
    }
    const std::uint32_t words = model->unitBoneTranslations[0];
    for (std::uint32_t w = 0; w < words; ++w) {
        for (std::uint32_t b = 0; b < 32; ++b) {
            const std::uint64_t bone = std::uint64_t{w} * 32 + b;
            if ((model->unitBoneTranslations[1 + w] >> b & 1u) == 0 || bone >= static_cast<std::uint64_t>(pose->jointCount)) {
                continue;
            }
            pose->LocalJoints()[bone].position = pose->reference[bone].position;
        }
    }
}

// A sequence player named as the model's expression animation plays beside every motion, at
// its own frame when one is set.
void ApplyExpression(CModelPlaceable* model, CQuonSystem* system, CTaskContext* context, float time) {
    CObjectRecord* expression = model->expressionAnimationRecord;
    if (!IsSequentialPlayer(expression, system)) return;
    const float at = model->expressionAnimationFrame >= 0
                         ? static_cast<float>(model->expressionAnimationFrame) / kMotionFramesPerSecond
                         : time;
    static_cast<IModelAnimationDataObject*>(expression->instance)
        ->Apply(context, model->pose->animation, 1.0f, at, 0.0f, 0, true, nullptr, nullptr);
}

// The apply request of a model motion: the caller's loop start, options and extra when its
// flags ask for them, and the mirror state (the pose's own, or the opposite one on request)
// in option bit 0. `loopStart` and `options` hold what the request points at.
MotionApplyRequest RequestFor(const ModelLocalPose* pose, const SModelMotionParams* params, float* loopStart,
                              std::uint8_t* options) {
    MotionApplyRequest request;
    const std::uint32_t flags = params != nullptr ? params->flags : 0u;
    const bool mirrored = ((pose->options & kPoseMirrored) != 0) != ((flags & kMotionParamsFlipMirror) != 0);
    *options = static_cast<std::uint8_t>((flags & kMotionParamsOptions) != 0 ? params->options & ~1u : 0u);
    if (mirrored) *options |= 1u;
    request.options = options;
    if ((flags & kMotionParamsLoopStart) != 0) {
        *loopStart = params->loopStart;
        request.loopStart = loopStart;
    }
    if ((flags & kMotionParamsExtra) != 0) request.extra = params->extra;
    return request;
}

// Writes the motion into the pose; answers the frame reached or the time used. A motion other
// than the last one applied (or a reset request) first retires the attached objects and merges
// the active handles.
float ApplyFound(CModelPlaceable* model, CQuonSystem* system, CTaskContext* context, std::uint32_t motionHash,
                 CObjectRecord* motion, EMotionKind kind, float time, const SModelMotionParams* params) {
    if (motionHash != model->behaviorHash || (params != nullptr && params->reset)) {
        RetireAttachedObjects(model, context, system, true);
        MergeActiveHandles(model, context, system);
        model->behaviorHash = motionHash;
    }
    auto* data = static_cast<IModelAnimationDataObject*>(motion->instance);
    ModelLocalPose* pose = model->pose->animation;
    float used = time;
    if (kind == EMotionKind::Shape) {
        used = ClampAnimationTime(data->length, time);
        data->Apply(context, pose, 1.0f, used, 0.0f, 0, true, nullptr, nullptr);
    } else {
        float loopStart = 0.0f;
        std::uint8_t options = 0;
        ApplyAnimationObject(data, context, pose, time, RequestFor(pose, params, &loopStart, &options), &used);
    }
    ApplyExpression(model, system, context, time);
    FixUnitBoneTranslations(model);
    return kind == EMotionKind::Shape ? used : static_cast<float>(FrameOf(used));
}

// Without a motion the root record follows the model's root-motion source, when it names one.
void FollowRootMotionSource(CModelPlaceable* model, CQuonSystem* system, CTaskContext* context) {
    if (model->simpleAnimationParamHash == 0 || model->pose->jointCount <= 0) return;
    const CModelObjectRefs refs(system, context);
    CObjectRecord* record = refs.Find(model->simpleAnimationParamHash);
    if (IRootMotionSource* source = AsRootMotionSource(record)) {
        VectorSRT& root = model->pose->LocalJoints()[0];
        Vector4 offset = root.position;
        Quaternion rotation = root.rotation;
        source->GetRootMotion(&offset, &rotation);
        root.position = Vector4{offset.x, offset.y, offset.z, root.position.w};
        root.rotation = rotation;
    }
    refs.Drop(record);
}

} // namespace model_motion

using namespace model_motion;

bool MotionEndsWithinStep(float time, float step, float length) { return FrameOf(time + step) >= FrameOf(length); }

bool ApplyMotion(CModelPlaceable* model, CQuonSystem* system, CTaskContext* context, std::uint32_t motionHash,
                 float time, const SModelMotionParams* parameters, float* result) {
    if (model == nullptr || model->pose == nullptr || model->pose->animation == nullptr) return false;
    const CModelObjectRefs refs(system, context);
    CObjectRecord* motion = refs.Find(motionHash);
    const EMotionKind kind = KindOf(motion, system);
    if (kind == EMotionKind::None) {
        if (motion == nullptr) FollowRootMotionSource(model, system, context);
        refs.Drop(motion);
        return false;
    }
    const float reached = ApplyFound(model, system, context, motionHash, motion, kind, time, parameters);
    if (result != nullptr) *result = reached;
    refs.Drop(motion);
    return true;
}

bool ApplyMotionUntilEnd(CModelPlaceable* model, CQuonSystem* system, CTaskContext* context, std::uint32_t motionHash,
                         float time, float step, const SModelMotionParams* parameters) {
    if (model == nullptr || model->pose == nullptr || model->pose->animation == nullptr) return true;
    const CModelObjectRefs refs(system, context);
    CObjectRecord* motion = refs.Find(motionHash);
    if (KindOf(motion, system) != EMotionKind::Model) {
        refs.Drop(motion);
        return true;
    }
    const float length = static_cast<IModelAnimationDataObject*>(motion->instance)->length;
    bool ended = true;
    if (time < length) {
        ApplyFound(model, system, context, motionHash, motion, EMotionKind::Model, time, parameters);
        ended = MotionEndsWithinStep(time, step, length);
        // The objects the motion attached go with it, at the next finish step.
        if (ended) RetireAttachedObjects(model, context, system, false);
    }
    refs.Drop(motion);
    return ended;
}

bool ApplyMotionByHandle(CModelPlaceable* model, CQuonSystem* system, CTaskContext* context, CObjectRecord* motion,
                         float time, const SModelMotionParams* parameters, float* result) {
    if (model == nullptr || model->pose == nullptr || model->pose->animation == nullptr) return false;
    if (!IsSequentialPlayer(motion, system)) return false;
    auto* data = static_cast<IModelAnimationDataObject*>(motion->instance);
    ModelLocalPose* pose = model->pose->animation;
    float loopStart = 0.0f;
    std::uint8_t options = 0;
    float used = time;
    ApplyAnimationObject(data, context, pose, time, RequestFor(pose, parameters, &loopStart, &options), &used);
    ApplyExpression(model, system, context, time);
    FixUnitBoneTranslations(model);
    if (result != nullptr) *result = static_cast<float>(FrameOf(used));
    return true;
}

bool EvaluateAnimationObject(CModelPlaceable* model, CTaskContext* context, CObjectRecord* player, float time) {
    if (model == nullptr || model->pose == nullptr || model->pose->animation == nullptr || player == nullptr ||
        player->instance == nullptr || player->typeInfo == nullptr) {
        return false;
    }
    auto* animation = static_cast<IModelAnimationDataObject*>(player->instance);
    ModelLocalPose* pose = model->pose->animation;
    ApplyAnimationObjectDefault(pose, context, animation, time);
    // The direction blend of a BlendPlayer needs the model it turns.
    if (player->typeInfo->GetHash() == kBlendPlayerObjectTypeHash) {
        static_cast<CBlendAnimationPlayerObject*>(animation)->ApplyDirectionBlend(context, pose, model);
    }
    return true;
}

bool ApplyRigData(CModelPlaceable* model, CQuonSystem* system, CTaskContext* context, CObjectRecord* source) {
    if (model == nullptr || model->pose == nullptr || model->pose->animation == nullptr || source == nullptr ||
        source->instance == nullptr) {
        return false;
    }
    const ModelDisplaysetInstance* instance = GetModelDisplaysetInstance(GetPrimaryDisplayset(model), system);
    CObjectRecord* rig = instance != nullptr ? instance->rigAnimationDataRecord : nullptr;
    if (rig == nullptr || rig->instance == nullptr || rig->typeInfo == nullptr) return false;
    ModelLocalPose* pose = model->pose->animation;
    if (rig->typeInfo->GetHash() == kBlendPlayerObjectTypeHash) {
        // The direction blend turns by a placeable; a source of another kind gives it nothing.
        if (source->typeInfo == nullptr || !IsOrDerivesFromTypeHash(source->typeInfo, system, kPlaceableKindTypeHash)) {
            return false;
        }
        static_cast<CBlendAnimationPlayerObject*>(static_cast<IModelAnimationDataObject*>(rig->instance))
            ->ApplyDirectionBlend(context, pose, static_cast<IPlaceable*>(source->instance));
        return true;
    }
    if (!IsKindOfModelAnimationData(rig->typeInfo, system)) return false;
    ApplyAnimationObjectDefault(pose, context, static_cast<IModelAnimationDataObject*>(rig->instance), 0.0f);
    return true;
}

void UpdatePose(CModelPlaceable* model) {
    if (model != nullptr && model->dynamicFlag == 0 && model->pose != nullptr) EvaluatePose(model->pose, true, true);
}

void SetAllRenderParts(CModelPlaceable* model, CQuonSystem* system, bool on, bool recursive) {
    if (model == nullptr) return;
    for (std::uint64_t& word : model->partMask) word = on ? ~0ull : 0ull;
    if (on) {
        SetPartGroupVisible(model, system, 3, true, false);
        SetPartGroupVisible(model, system, 7, true, false);
    }
    if (!recursive) return;
    for (std::uint32_t i = 0; i < model->additionalModelCount; ++i) {
        CModelPlaceable* child = AsModelPlaceable(model->additionalModels != nullptr ? model->additionalModels[i] : nullptr);
        if (child != nullptr) SetAllRenderParts(child, system, on, true);
    }
}

} // namespace quon::impl_jxgl
