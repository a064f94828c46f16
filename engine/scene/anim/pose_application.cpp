// Time wrapping, the apply drivers and scratch poses.

#include "engine/scene/anim/pose_application.h"

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/system/quon_system.h"
#include "engine/scene/anim/dope_sheet_play_params.h"
#include "engine/scene/anim/model_local_pose.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>

namespace quon {

namespace {

const MotionApplyRequest kEmptyRequest{};

// Where the joints of a scratch pose start within its block.
constexpr std::size_t kScratchJointsOffset = (sizeof(ModelLocalPose) + 15u) & ~std::size_t{15};

// Time, loop count, mirrored flag and loop start handed to Apply for a request.
struct AppliedTime {
    float time = 0.0f;
    std::int32_t loopCount = 0;
    bool runJointLinks = false;
    float loopStart = -1.0f;
};

AppliedTime ResolveTime(IModelAnimationDataObject* object, float time, const MotionApplyRequest& request) {
    AppliedTime out;
    if (request.loopStart != nullptr) {
        out.time = object->WrapTime(time, *request.loopStart, &out.loopCount);
        out.loopStart = *request.loopStart;
    } else {
        out.time = ClampAnimationTime(object->length, time);
    }
    out.runJointLinks = request.options != nullptr && (*request.options & 1u) != 0;
    return out;
}

} // namespace

const MotionApplyRequest& GetDefaultMotionApplyRequest() { return kEmptyRequest; }

void ApplyAnimationObject(IModelAnimationDataObject* object, CTaskContext* context, ModelLocalPose* pose, float time,
                          const MotionApplyRequest& request, float* usedTime) {
    const AppliedTime t = ResolveTime(object, time, request);
    object->Apply(context, pose, 1.0f, t.time, t.loopStart, t.loopCount, t.runJointLinks, nullptr, request.extra);
    if (usedTime != nullptr) *usedTime = t.time;
}

void ApplyAnimationObjectDefault(ModelLocalPose* pose, CTaskContext* context, IModelAnimationDataObject* object,
                                 float time) {
    ApplyAnimationObject(object, context, pose, time, kEmptyRequest, nullptr);
}

float PrepareBaseLayer(CTaskContext* context, ModelLocalPose* pose, const CrossFadeRecord* crossFade,
                       IApplyHook* hook) {
    if (crossFade == nullptr) return 1.0f;
    const float weight = std::fmin(std::fmax(crossFade->weight, 0.0f), 1.0f);  // NaN counts as 0
    const std::uint32_t fixups = std::min<std::uint32_t>(crossFade->fixupCount, 3);
    if (fixups == 0 && weight >= 1.0f) return weight;
    if (crossFade->previous != nullptr) {
        MotionApplyRequest previous;
        if ((crossFade->flags & kCrossFadeUsesLoopStart) != 0) previous.loopStart = &crossFade->loopStart;
        if ((crossFade->flags & kCrossFadeUsesOptions) != 0) previous.options = &crossFade->options;
        ApplyAnimationObject(crossFade->previous, context, pose, crossFade->previousTime, previous, nullptr);
    }
    if (hook != nullptr) hook->OnPoseWritten(context, pose, false);
    for (std::uint32_t slot = 0; slot < fixups && crossFade->fixup != nullptr; ++slot) {
        const std::int32_t index =
            pose->skeleton != nullptr ? pose->skeleton->PoseIndexOf(crossFade->fixupJoints[slot]) : -1;
        if (index >= 0) crossFade->fixup->TakePrevious(slot, pose->local[index]);
    }
    return weight;
}

void OverrideJointComponents(CTaskContext* context, float time, ModelLocalPose* pose, IJointTransformProvider* provider) {
    if (pose == nullptr || pose->skeleton == nullptr || pose->local == nullptr || provider == nullptr) return;
    std::int32_t ids[3] = {-1, -1, -1};
    provider->GetJointIds(ids);
    std::int32_t index[3];
    for (int i = 0; i < 3; ++i) index[i] = pose->skeleton->PoseIndexOf(ids[i]);  // -1 outside the map
    VectorSRT record;
    record.scale = index[0] >= 0 ? pose->local[index[0]].scale : Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    record.rotation = index[1] >= 0 ? pose->local[index[1]].rotation : Quaternion{0.0f, 0.0f, 0.0f, 0.0f};
    record.position = index[2] >= 0 ? pose->local[index[2]].position : Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    const VectorSRT out = provider->Transform(context, time, record);
    if (index[0] >= 0) {
        Vector4& s = pose->local[index[0]].scale;
        s = Vector4{out.scale.x, out.scale.y, out.scale.z, s.w};
    }
    if (index[1] >= 0) pose->local[index[1]].rotation = out.rotation;
    if (index[2] >= 0) {
        Vector4& p = pose->local[index[2]].position;
        p = Vector4{out.position.x, out.position.y, out.position.z, p.w};
    }
}

void ApplyAnimationObjectWeighted(IModelAnimationDataObject* object, CTaskContext* context, ModelLocalPose* pose,
                                  float time, const MotionApplyRequest& request, const BlendRecord* blend,
                                  float* usedTime, WeightedApplyResult* result) {
    const CrossFadeRecord* crossFade = blend != nullptr ? blend->crossFade : nullptr;
    IApplyHook* hook = blend != nullptr ? blend->hook : nullptr;
    const std::uint32_t fixups = crossFade != nullptr ? std::min<std::uint32_t>(crossFade->fixupCount, 3) : 0;
    auto fixupIndex = [&](std::uint32_t slot) {
        return pose->skeleton != nullptr ? pose->skeleton->PoseIndexOf(crossFade->fixupJoints[slot]) : -1;
    };

    const float weight = PrepareBaseLayer(context, pose, crossFade, hook);

    const AppliedTime t = ResolveTime(object, time, request);
    if (weight > 0.0f) {
        object->Apply(context, pose, weight, t.time, t.loopStart, t.loopCount, t.runJointLinks, hook, request.extra);
        for (std::uint32_t slot = 0; slot < fixups && crossFade->fixup != nullptr; ++slot) {
            const std::int32_t index = fixupIndex(slot);
            if (index >= 0) crossFade->fixup->Rewrite(slot, &pose->local[index]);
        }
    }
    if (hook != nullptr) hook->AfterWrite(context, pose);

    const SDopeSheetPlayParams* params = blend != nullptr ? blend->params : nullptr;
    if (usedTime != nullptr) *usedTime = t.time;
    const float afterTime = params != nullptr && (params->flags & kPlayParamsRawTime) != 0 ? time : t.time;
    std::uint8_t flag = 0;
    object->AfterApply(context, pose, afterTime, &flag, params);
    if (result != nullptr) *result = WeightedApplyResult{flag != 0, t.time};
}

ModelLocalPose* CreateScratchPose(const ModelLocalPose* pose) {
    if (pose == nullptr || pose->skeleton == nullptr || pose->allocator == nullptr) return nullptr;
    const std::int32_t joints = pose->skeleton->JointCount();
    if (joints < 0 || (joints > 0 && pose->skeleton->bindPose == nullptr)) return nullptr;
    const std::size_t size = kScratchJointsOffset + sizeof(VectorSRT) * static_cast<std::size_t>(joints);
    void* block = pose->allocator->AllocateAligned(size, 16, jxgl::SAllocTag{kObjectSystemRequester, 0, nullptr});
    if (block == nullptr) return nullptr;
    auto* scratch = new (block) ModelLocalPose();
    auto* local = reinterpret_cast<VectorSRT*>(static_cast<char*>(block) + kScratchJointsOffset);
    for (std::int32_t i = 0; i < joints; ++i) new (&local[i]) VectorSRT(pose->skeleton->bindPose[i]);
    scratch->skeleton = pose->skeleton;
    scratch->modelData = pose->modelData;
    scratch->local = local;
    scratch->spare[0] = local;
    scratch->spare[1] = local;
    scratch->model = pose->model;
    scratch->linkTable = pose->linkTable;
    scratch->flags = pose->flags & kPoseOwnedByModel;
    scratch->options = pose->options;
    scratch->allocator = pose->allocator;
    return scratch;
}

void ReleaseScratchPose(ModelLocalPose* pose) {
    if (pose == nullptr) return;
    jxgl::IMemoryAllocator* allocator = pose->allocator;
    pose->skeleton = nullptr;
    pose->local = nullptr;
    pose->spare[0] = nullptr;
    pose->spare[1] = nullptr;
    pose->~ModelLocalPose();
    allocator->Free(pose);
}

} // namespace quon
