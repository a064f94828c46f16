// The model's boxes, node transforms and hit tests.

#include "engine/scene/model_placeable/model_bounds.h"

#include "engine/core/math/math_quaternion.h"
#include "engine/core/object/object_record.h"
#include "engine/physics/geometry/frustum.h"
#include "engine/physics/geometry/oriented_box.h"
#include "engine/physics/geometry/primitive_queries.h"
#include "engine/physics/geometry/ray_cast.h"
#include "engine/scene/display/displayset_instance.h"
#include "engine/scene/model/model_data.h"
#include "engine/scene/model_placeable/model_placeable.h"
#include "engine/scene/model_placeable/model_pose_binding.h"

#include <algorithm>
#include <cstring>

namespace quon::impl_jxgl {

namespace {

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

} // namespace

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
}

void ComputeWorldBounds(CModelPlaceable* model, CQuonSystem* system, jxgl::Obb* out) {
    Vector4 position, scale;
    Quaternion rotation;
    WorldTransformOf(model, &position, &rotation, &scale);
    const jxgl::CModelData* data = GetDisplaysetModelData(model->displaysetRecord, system);
    if (data == nullptr) {
        BoxFromDisplayset(model->displaysetRecord, position, rotation, scale, out);
        return;
    }
    Vector4 centre, half;
    ScaledBox(data->boundsMin, data->boundsMax, scale, &centre, &half);
    PlaceBox(centre, half, position, rotation, out);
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
