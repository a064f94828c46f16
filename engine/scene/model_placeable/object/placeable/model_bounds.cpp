// The model's boxes, node transforms and hit tests.

#include "engine/scene/model_placeable/object/placeable/model_bounds.h"

#include "engine/core/math/math_quaternion.h"
#include "engine/core/object/object_record.h"
#include "engine/physics/geometry/frustum.h"
#include "engine/physics/geometry/oriented_box.h"
#include "engine/physics/geometry/primitive_queries.h"
#include "engine/physics/geometry/ray_cast.h"
#include "engine/scene/display/displayset_instance.h"
#include "engine/scene/display/lod_model_displayset.h"
#include "engine/scene/model/data/model_data.h"
#include "engine/scene/model_placeable/object/placeable/model_pose.h"
#include "engine/scene/model_placeable/object/placeable/model_placeable.h"
#include "engine/core/object/type_info.h"
#include "engine/scene/display/model_displayset.h"
#include "engine/scene/setting/model_render_set.h"
#include "engine/scene/setting/type_kind_tests.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace quon::impl_jxgl {

namespace model_bounds {

// A centred box of the given corners scaled by `scale`, half extents floored.
void ScaledBox(const float* low, const float* high, const Vector4& scale, Vector4* centre, Vector4* half) {
    const float s[3] = {scale.x, scale.y, scale.z};
    float c[3], h[3];
    for (int k = 0; k < 3; ++k) {
        const float a = low[k] * s[k], b = high[k] * s[k];
        c[k] = (a + b) * 0.5f;
        h[k] = std::max(std::max(a, b) - std::min(a, b), 0.0f) * 0.5f;
        if (!(h[k] >= kModelBoundsEpsilon)) h[k] = kModelBoundsEpsilon;
    }
    *centre = Vector4{c[0], c[1], c[2], 1.0f};
    *half = Vector4{h[0], h[1], h[2], 0.0f};
}

void PlaceBox(const Vector4& localCentre, const Vector4& half, const Vector4& position, const Quaternion& rotation,
              jxgl::Obb* out) {
    const Vector4 offset{localCentre.x, localCentre.y, localCentre.z, 0.0f};
    Vector4 turned;
    jxgl::RotateVectorByQuaternion(&turned, &rotation, &offset);
    const Vector4 centre{turned.x + position.x, turned.y + position.y, turned.z + position.z, 1.0f};
    jxgl::ObbSetFromRotation(out, &centre, &rotation, &half);
}

void WorldTransformOf(CModelPlaceable* model, Vector4* position, Quaternion* rotation, Vector4* scale) {
    *position = Vector4{0.0f, 0.0f, 0.0f, 1.0f};
    *rotation = Quaternion{0.0f, 0.0f, 0.0f, 1.0f};
    *scale = Vector4{1.0f, 1.0f, 1.0f, 0.0f};
    model->GetWorldPosition(position);
    model->GetWorldRotation(rotation);
    model->GetWorldScale(scale);
}

const ModelPose* PoseOf(const CModelPlaceable* model) { return model->pose != nullptr ? model->pose : model->poseAlt; }

// The joint of node `node`, or -1 when the skeleton lacks it.
std::int32_t JointOfNode(const ModelPose* pose, std::int32_t node) {
    const auto* skeleton = reinterpret_cast<const jxgl::SkeletonHeader*>(pose->skeleton);
    if (skeleton == nullptr || node < 0 || node >= skeleton->indexCountA) return -1;
    const std::int32_t joint = skeleton->Indices()[node];
    return joint < pose->jointCount ? joint : -1;
}

std::int32_t ParentIndex(const VectorSRT& record) {
    std::int32_t parent;
    std::memcpy(&parent, &record.scale.w, sizeof(parent));
    return parent;
}

void Fill(NodeTransform* out, const Vector4& scale, const Quaternion& rotation, const Vector4& position, std::int32_t parent) {
    *out = NodeTransform{{scale.x, scale.y, scale.z}, {rotation.x, rotation.y, rotation.z, rotation.w},
                         {position.x, position.y, position.z}, parent};
}

bool ModelWorldTransform(CModelPlaceable* model, NodeTransform* out) {
    Vector4 position, scale;
    Quaternion rotation;
    WorldTransformOf(model, &position, &rotation, &scale);
    Fill(out, scale, rotation, position, -1);
    return true;
}

bool JointWorld(CModelPlaceable* model, std::int32_t joint, NodeTransform* out) {
    const ModelPose* pose = PoseOf(model);
    if (pose == nullptr || joint < 0 || joint >= pose->jointCount) return false;
    const VectorSRT& w = pose->CurrentWorld()[joint];
    Fill(out, w.scale, w.rotation, w.position, ParentIndex(pose->LocalJoints()[joint]));
    return true;
}

} // namespace model_bounds

using namespace model_bounds;

namespace model_bounds {

// Grows [min, max] by [low, high] on the first `components` components.
void Merge(Vector4* min, Vector4* max, const Vector4& low, const Vector4& high, int components = 3) {
    float* a = &min->x;
    float* b = &max->x;
    const float* l = &low.x;
    const float* h = &high.x;
    for (int k = 0; k < components; ++k) {
        a[k] = std::min(a[k], l[k]);
        b[k] = std::max(b[k], h[k]);
    }
}

bool Wide(const Vector4& min, const Vector4& max) {
    return std::fabs(max.x - min.x) > kModelBoundsEpsilon || std::fabs(max.y - min.y) > kModelBoundsEpsilon ||
           std::fabs(max.z - min.z) > kModelBoundsEpsilon;
}

// Calls `f` for each additional model placeable; false as soon as `f` is.
template <typename F>
bool ForEachAdditionalModel(CModelPlaceable* model, F&& f) {
    for (std::uint32_t i = 0; model->additionalModels != nullptr && i < model->additionalModelCount; ++i) {
        CModelPlaceable* child = AsModelPlaceable(model->additionalModels[i]);
        if (child != nullptr && !f(child)) return false;
    }
    return true;
}

} // namespace model_bounds

CObjectRecord* GetPrimaryDisplayset(const CModelPlaceable* model) {
    const LodModelDisplaysetInstance* group = AsLodModelDisplayset(model->displaysetRecord);
    return group != nullptr ? group->Level(0) : model->displaysetRecord;
}

ModelDisplaysetInstance* GetModelDisplaysetInstance(CObjectRecord* displayset, CQuonSystem* system) {
    if (displayset == nullptr || displayset->instance == nullptr || displayset->typeInfo == nullptr) return nullptr;
    if (!IsOrDerivesFromModel(displayset->typeInfo, system)) return nullptr;
    return static_cast<ModelDisplaysetInstance*>(static_cast<DisplaysetInstance*>(displayset->instance));
}

const ModelRenderSet* GetDisplaysetRenderSet(CObjectRecord* displayset, CQuonSystem* system) {
    ModelDisplaysetInstance* instance = GetModelDisplaysetInstance(displayset, system);
    return instance != nullptr ? static_cast<const ModelRenderSet*>(instance->GetPrimaryResource(system)) : nullptr;
}

const jxgl::CModelData* GetDisplaysetModelData(CObjectRecord* displayset, CQuonSystem* system) {
    const ModelRenderSet* set = GetDisplaysetRenderSet(displayset, system);
    return set != nullptr ? set->model : nullptr;
}

bool ScaledDisplaysetBounds(CObjectRecord* displayset, const Vector4& scale, Vector4* min, Vector4* max) {
    if (displayset == nullptr || displayset->instance == nullptr) return false;
    float low[4] = {0.0f, 0.0f, 0.0f, 1.0f}, high[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (!static_cast<DisplaysetInstance*>(displayset->instance)->GetLocalBounds(low, high)) return false;
    Vector4 c, h;
    ScaledBox(low, high, scale, &c, &h);
    *min = Vector4{c.x - h.x, c.y - h.y, c.z - h.z, 1.0f};
    *max = Vector4{c.x + h.x, c.y + h.y, c.z + h.z, 1.0f};
    return true;
}

void BoxFromDisplayset(CObjectRecord* displayset, const Vector4& position, const Quaternion& rotation,
                       const Vector4& scale, jxgl::Obb* out) {
    Vector4 min, max;
    Vector4 centre{0.0f, 0.0f, 0.0f, 1.0f}, half{1.0f, 1.0f, 1.0f, 0.0f};
    if (ScaledDisplaysetBounds(displayset, scale, &min, &max)) {
        centre = Vector4{(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f, (min.z + max.z) * 0.5f, 1.0f};
        half = Vector4{(max.x - min.x) * 0.5f, (max.y - min.y) * 0.5f, (max.z - min.z) * 0.5f, 0.0f};
    }
    PlaceBox(centre, half, position, rotation, out);
}

void ComputeWorldBox(CModelPlaceable* model, jxgl::Obb* out) {
    Vector4 position, scale;
    Quaternion rotation;
    WorldTransformOf(model, &position, &rotation, &scale);
    BoxFromDisplayset(model->displaysetRecord, position, rotation, scale, out);
    if ((model->renderFlags & kRenderFlagBoundsWithAdditional) == 0) return;
    jxgl::Aabb all = jxgl::ObbComputeAabb(*out);
    model_bounds::ForEachAdditionalModel(model, [&](CModelPlaceable* child) {
        Vector4 p, s;
        Quaternion q;
        WorldTransformOf(child, &p, &q, &s);
        jxgl::Obb box;
        BoxFromDisplayset(child->displaysetRecord, p, q, s, &box);
        const jxgl::Aabb b = jxgl::ObbComputeAabb(box);
        model_bounds::Merge(&all.min, &all.max, b.min, b.max);
        return true;
    });
    const Vector4 centre{(all.min.x + all.max.x) * 0.5f, (all.min.y + all.max.y) * 0.5f, (all.min.z + all.max.z) * 0.5f, 1.0f};
    const Vector4 half{(all.max.x - all.min.x) * 0.5f, (all.max.y - all.min.y) * 0.5f, (all.max.z - all.min.z) * 0.5f, 0.0f};
    const Quaternion identity{0.0f, 0.0f, 0.0f, 1.0f};
    jxgl::ObbSetFromRotation(out, &centre, &identity, &half);
}

bool ModelLocalBounds(CModelPlaceable* model, CQuonSystem* system, Vector4* min, Vector4* max) {
    const Vector4 scale{model->worldScale[0], model->worldScale[1], model->worldScale[2], 0.0f};
    if (!ScaledDisplaysetBounds(model->displaysetRecord, scale, min, max)) return false;
    if ((model->renderFlags & kRenderFlagBoundsWithAdditional) == 0) return true;
    return model_bounds::ForEachAdditionalModel(model, [&](CModelPlaceable* child) {
        Vector4 low, high;
        if (!child->GetLocalBounds(system, &low, &high)) return false;
        model_bounds::Merge(min, max, low, high, 4);
        return true;
    });
}

bool ComputeNodeBounds(CModelPlaceable* model, CQuonSystem* system, Vector4* min, Vector4* max, std::int32_t node) {
    const ModelPose* pose = PoseOf(model);
    if (pose == nullptr) return model->IPlaceable::GetWorldBounds(system, min, max, node);
    if (node < -1) {
        jxgl::Obb box;
        if ((model->renderFlags & kRenderFlagRigid) != 0) {
            ComputeWorldBox(model, &box);
        } else {
            ComputeWorldBounds(model, system, &box);
        }
        const jxgl::Aabb bounds = jxgl::ObbComputeAabb(box);
        *min = Vector4{bounds.min.x, bounds.min.y, bounds.min.z, 1.0f};
        *max = Vector4{bounds.max.x, bounds.max.y, bounds.max.z, 1.0f};
        return true;
    }
    if (node >= 0) {
        const std::int32_t joint = JointOfNode(pose, node);
        if (joint < 0) return false;
        if (JointSubtreeBounds(pose, joint, min, max) && model_bounds::Wide(*min, *max)) return true;
    } else {
        Vector4 low, high;
        if (JointSubtreeBounds(pose, 0, &low, &high) && model_bounds::Wide(low, high)) {
            if (!model->IPlaceable::GetWorldBounds(system, min, max, -1)) return false;
            model_bounds::Merge(min, max, low, high);
            return true;
        }
    }
    // Degenerate: the base box, widened where it is flat.
    if (!model->IPlaceable::GetWorldBounds(system, min, max, -1)) return false;
    float* lowEnd = &min->x;
    float* highEnd = &max->x;
    for (int k = 0; k < 3; ++k) {
        if (highEnd[k] - lowEnd[k] <= kModelBoundsEpsilon) highEnd[k] = lowEnd[k] + kModelBoundsEpsilon;
    }
    return true;
}

bool ModelWorldBounds(CModelPlaceable* model, CQuonSystem* system, Vector4* min, Vector4* max, std::int32_t node) {
    if (!ComputeNodeBounds(model, system, min, max, node)) return false;
    if ((model->renderFlags & kRenderFlagBoundsWithAdditional) == 0) return true;
    return model_bounds::ForEachAdditionalModel(model, [&](CModelPlaceable* child) {
        Vector4 low, high;
        if (!child->GetWorldBounds(system, &low, &high, node)) return false;
        model_bounds::Merge(min, max, low, high, 4);
        return true;
    });
}

bool JointSubtreeBounds(const ModelPose* pose, std::int32_t joint, Vector4* min, Vector4* max) {
    if (pose == nullptr || joint < 0 || joint >= pose->jointCount) return false;
    const VectorSRT* world = pose->CurrentWorld();
    const VectorSRT* local = pose->LocalJoints();
    *min = *max = Vector4{world[joint].position.x, world[joint].position.y, world[joint].position.z, 1.0f};
    // Parents come first: only later joints can lie below `joint`.
    for (std::int32_t j = joint + 1; j < pose->jointCount; ++j) {
        std::int32_t at = j;
        for (std::uint32_t depth = 0; at > joint && depth < kMaxBoneAncestors; ++depth) {
            const std::int32_t parent = ParentIndex(local[at]);
            at = parent < at ? parent : -1;
        }
        if (at != joint) continue;
        const Vector4 p{world[j].position.x, world[j].position.y, world[j].position.z, 1.0f};
        model_bounds::Merge(min, max, p, p);
    }
    return true;
}

bool HasEffectAttachment(CModelPlaceable* model) {
    for (std::uint32_t i = 0; model->additionalRegisteredObjects != nullptr && i < model->additionalRegisteredCount; ++i) {
        const CObjectRecord* r = model->additionalRegisteredObjects[i];
        if (r != nullptr && r->typeInfo != nullptr && r->typeInfo->GetHash() == kEffectWorldPQTypeHash) return true;
    }
    return false;
}

bool GetEffectAttachmentBounds(CModelPlaceable* model, CQuonSystem* system, Vector4* min, Vector4* max) {
    if (model->additionalRegisteredObjects == nullptr || model->additionalRegisteredCount == 0) return false;
    *min = Vector4{FLT_MAX, FLT_MAX, FLT_MAX, 1.0f};
    *max = Vector4{-FLT_MAX, -FLT_MAX, -FLT_MAX, 1.0f};
    Vector4 position, scale;
    Quaternion rotation;
    WorldTransformOf(model, &position, &rotation, &scale);
    bool any = false;
    for (std::uint32_t i = 0; i < model->additionalRegisteredCount; ++i) {
        CObjectRecord* r = model->additionalRegisteredObjects[i];
        if (r == nullptr || r->instance == nullptr || r->typeInfo == nullptr || r->typeInfo->GetHash() != kEffectWorldPQTypeHash) {
            continue;
        }
        auto* effect = static_cast<IPlaceable*>(r->instance);
        Vector4 low, high, local{0.0f, 0.0f, 0.0f, 1.0f};
        if (!effect->GetLocalBounds(system, &low, &high)) continue;
        effect->GetLocalPosition(&local);
        // The model's matrix: rotation rows scaled by the world scale, then the position.
        const Vector4 scaled{local.x * scale.x, local.y * scale.y, local.z * scale.z, 0.0f};
        Vector4 turned;
        jxgl::RotateVectorByQuaternion(&turned, &rotation, &scaled);
        const Vector4 p{turned.x + position.x, turned.y + position.y, turned.z + position.z, 0.0f};
        model_bounds::Merge(min, max, Vector4{low.x + p.x, low.y + p.y, low.z + p.z, 1.0f},
                            Vector4{high.x + p.x, high.y + p.y, high.z + p.z, 1.0f});
        any = true;
    }
    return any;
}

std::int32_t FirstBoundsNode(const ModelPose* pose) {
    const auto* skeleton = pose != nullptr ? reinterpret_cast<const jxgl::SkeletonHeader*>(pose->skeleton) : nullptr;
    for (std::int32_t node = 1; skeleton != nullptr && node < skeleton->indexCountA; ++node) {
        if (skeleton->Indices()[node] >= 0) return node;
    }
    return 1;
}

bool BoneSpaceBounds(const ModelPose* pose, std::int32_t firstJoint, Vector4* min, Vector4* max) {
    if (pose == nullptr || pose->jointCount < 2) return false;
    const VectorSRT* world = pose->CurrentWorld();
    const VectorSRT& reference = world[1];
    const Quaternion back{-reference.rotation.x, -reference.rotation.y, -reference.rotation.z, reference.rotation.w};
    const float scale[3] = {reference.scale.x, reference.scale.y, reference.scale.z};
    *min = Vector4{FLT_MAX, FLT_MAX, FLT_MAX, 1.0f};
    *max = Vector4{-FLT_MAX, -FLT_MAX, -FLT_MAX, 1.0f};
    for (std::int32_t j = std::max(firstJoint, 0); j < pose->jointCount; ++j) {
        const Vector4 offset{world[j].position.x - reference.position.x, world[j].position.y - reference.position.y,
                             world[j].position.z - reference.position.z, 0.0f};
        Vector4 local;
        jxgl::RotateVectorByQuaternion(&local, &back, &offset);
        float* at = &local.x;
        for (int k = 0; k < 3; ++k) {
            if (scale[k] != 0.0f) at[k] /= scale[k];
        }
        model_bounds::Merge(min, max, local, local);
    }
    return true;
}

bool CModelPlaceable::GetBoneSpaceBounds(CQuonSystem*, std::int32_t firstNode, Vector4* min, Vector4* max) {
    const ModelPose* pose = PoseOf(this);
    if (pose == nullptr) return false;
    const std::int32_t joint = JointOfNode(pose, firstNode);
    return BoneSpaceBounds(pose, joint >= 0 ? joint : pose->jointCount, min, max);
}

namespace model_bounds {

// The model resource's bounds, or the displayset's box without a resource.
bool ResourceBounds(CModelPlaceable* model, CQuonSystem* system, float low[3], float high[3]) {
    if (const jxgl::CModelData* data = GetDisplaysetModelData(GetPrimaryDisplayset(model), system)) {
        std::memcpy(low, data->boundsMin, 3 * sizeof(float));
        std::memcpy(high, data->boundsMax, 3 * sizeof(float));
        return true;
    }
    CObjectRecord* displayset = model->displaysetRecord;
    float a[4] = {0.0f, 0.0f, 0.0f, 1.0f}, b[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (displayset == nullptr || displayset->instance == nullptr ||
        !static_cast<DisplaysetInstance*>(displayset->instance)->GetLocalBounds(a, b)) {
        return false;
    }
    std::memcpy(low, a, 3 * sizeof(float));
    std::memcpy(high, b, 3 * sizeof(float));
    return true;
}

// [low, high] placed by a scale, rotation and position, as an oriented box.
jxgl::Obb PlaceBounds(const float low[3], const float high[3], const Vector4& scale, const Quaternion& rotation,
                      const Vector4& position) {
    Vector4 centre, half;
    ScaledBox(low, high, scale, &centre, &half);
    jxgl::Obb box;
    PlaceBox(centre, half, position, rotation, &box);
    return box;
}

} // namespace model_bounds

void ComputeWorldBounds(CModelPlaceable* model, CQuonSystem* system, jxgl::Obb* out) {
    Vector4 position, scale;
    Quaternion rotation;
    WorldTransformOf(model, &position, &rotation, &scale);
    float low[3], high[3];
    if (!model_bounds::ResourceBounds(model, system, low, high)) {
        BoxFromDisplayset(model->displaysetRecord, position, rotation, scale, out);
        return;
    }
    const ModelPose* pose = PoseOf(model);
    Vector4 boneMin, boneMax;
    if (pose == nullptr || !model->GetBoneSpaceBounds(system, FirstBoundsNode(pose), &boneMin, &boneMax)) {
        *out = model_bounds::PlaceBounds(low, high, scale, rotation, position);
        return;
    }
    const VectorSRT& reference = pose->CurrentWorld()[1];
    if (boneMin.x <= boneMax.x && boneMin.y <= boneMax.y && boneMin.z <= boneMax.z) {
        const float a[3] = {boneMin.x, boneMin.y, boneMin.z}, b[3] = {boneMax.x, boneMax.y, boneMax.z};
        *out = model_bounds::PlaceBounds(a, b, reference.scale, reference.rotation, reference.position);
        return;
    }
    const jxgl::Aabb byModel = jxgl::ObbComputeAabb(model_bounds::PlaceBounds(low, high, scale, rotation, position));
    const jxgl::Aabb byReference = jxgl::ObbComputeAabb(
        model_bounds::PlaceBounds(low, high, reference.scale, reference.rotation, reference.position));
    Vector4 min = byModel.min, max = byModel.max;
    model_bounds::Merge(&min, &max, byReference.min, byReference.max);
    const float a[3] = {min.x, min.y, min.z}, b[3] = {max.x, max.y, max.z};
    *out = model_bounds::PlaceBounds(a, b, Vector4{1.0f, 1.0f, 1.0f, 0.0f}, Quaternion{0.0f, 0.0f, 0.0f, 1.0f},
                                     Vector4{0.0f, 0.0f, 0.0f, 1.0f});
}

bool GetNodeWorldTransform(CModelPlaceable* model, std::int32_t node, NodeTransform* out) {
    if (node == -1) return ModelWorldTransform(model, out);
    const ModelPose* pose = PoseOf(model);
    if (pose == nullptr) return false;
    return JointWorld(model, JointOfNode(pose, node), out);
}

bool GetJointWorldTransform(CModelPlaceable* model, std::int32_t joint, NodeTransform* out) {
    if (joint == -1) return ModelWorldTransform(model, out);
    return JointWorld(model, joint, out);
}

bool GetNodeLocalTransform(CModelPlaceable* model, std::int32_t node, NodeTransform* out) {
    if (node == -1) return GetNodeWorldTransform(model, -1, out);
    const ModelPose* pose = PoseOf(model);
    if (pose == nullptr) return false;
    const std::int32_t joint = JointOfNode(pose, node);
    if (joint < 0) return false;
    const VectorSRT& l = pose->LocalJoints()[joint];
    Fill(out, l.scale, l.rotation, l.position, ParentIndex(l));
    return true;
}

bool GetNodeBindTransform(CModelPlaceable* model, std::int32_t node, NodeTransform* out) {
    const ModelPose* pose = PoseOf(model);
    if (pose == nullptr || pose->reference == nullptr) return false;
    const std::int32_t joint = JointOfNode(pose, node);
    if (joint < 0) return false;
    const VectorSRT& r = pose->reference[joint];
    Fill(out, r.scale, r.rotation, r.position, ParentIndex(pose->LocalJoints()[joint]));
    return true;
}

bool ModelIsHitRay(CModelPlaceable* model, CQuonSystem* system, Vector4* hitPoint, Vector4* hitNormal,
                   const jxgl::Ray& ray, std::uint32_t flags) {
    if ((model->renderFlags & kRenderFlagRigid) != 0) {
        return model->IPlaceable::IsHitRay(system, hitPoint, 0, ray, flags, nullptr);
    }
    jxgl::Obb box;
    ComputeWorldBounds(model, system, &box);
    if ((flags & 1u) != 0 && jxgl::ObbContainsPoint(box, ray.start)) return false;
    return jxgl::RayIntersectObb(hitPoint, hitNormal, box, ray);
}

bool ModelTouchesFrustum(CModelPlaceable* model, CQuonSystem* system, const jxgl::Frustum& frustum) {
    if ((model->renderFlags & kRenderFlagRigid) != 0) return model->IPlaceable::IsInFrustum(system, frustum);
    jxgl::Obb box;
    ComputeWorldBounds(model, system, &box);
    return jxgl::ObbTouchesFrustum(box, frustum);
}

} // namespace quon::impl_jxgl
