// The placeable base's shared answers: world bounds, node transform, ray and frustum tests
// from the local box, and the timed draw wrapper of the view passes.

#include "engine/scene/placeable/placeable.h"

#include "engine/core/math/float_matrix44.h"
#include "engine/core/math/math_quaternion.h"
#include "engine/core/object/object_record.h"
#include "engine/core/services/core_services.h"
#include "engine/physics/geometry/frustum.h"
#include "engine/physics/geometry/oriented_box.h"
#include "engine/render/render_context.h"

#include <algorithm>
#include <cmath>

namespace quon {

namespace {

jxgl::Obb ObbOfWorldBox(const WorldBox& box) {
    jxgl::Obb obb;
    jxgl::ObbSetFromRotation(&obb, &box.centre, &box.rotation, &box.halfExtents);
    return obb;
}

} // namespace

bool IPlaceable::Attach(CQuonSystem*, std::int32_t, std::uint32_t, const VectorSRT*, bool) { return false; }

bool IPlaceable::Detach(CQuonSystem*, std::uint32_t, std::uint32_t) { return false; }

bool IPlaceable::GetWorldBox(CQuonSystem* system, const Vector4* scale, WorldBox* out) {
    Vector4 min{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 max{0.0f, 0.0f, 0.0f, 1.0f};
    if (!GetLocalBounds(system, &min, &max)) return false;
    float h[3] = {(max.x - min.x) * 0.5f, (max.y - min.y) * 0.5f, (max.z - min.z) * 0.5f};
    for (int k = 0; k < 3; ++k) {
        if (scale != nullptr) {
            h[k] = std::max(h[k] * (&scale->x)[k], kPlaceableMinExtent);
        } else if (h[k] == 0.0f) {
            h[k] = kPlaceableMinExtent;
        }
    }
    const Vector4 localCentre{(max.x + min.x) * 0.5f, (max.y + min.y) * 0.5f, (max.z + min.z) * 0.5f, 0.0f};
    Quaternion rotation{0.0f, 0.0f, 0.0f, 1.0f};
    GetWorldRotation(&rotation);
    Vector4 position{0.0f, 0.0f, 0.0f, 1.0f};
    GetWorldPosition(&position);
    Vector4 offset;
    jxgl::RotateVectorByQuaternion(&offset, &rotation, &localCentre);
    out->centre = Vector4{position.x + offset.x, position.y + offset.y, position.z + offset.z, 1.0f};
    out->rotation = rotation;
    out->halfExtents = Vector4{h[0], h[1], h[2], 0.0f};
    return true;
}

bool IPlaceable::GetWorldBounds(CQuonSystem* system, Vector4* min, Vector4* max, std::int32_t node) {
    if (node != -1) return false;
    WorldBox box;
    if (!GetWorldBox(system, nullptr, &box)) return false;
    const jxgl::Aabb bounds = jxgl::ObbComputeAabb(ObbOfWorldBox(box));
    *min = Vector4{bounds.min.x, bounds.min.y, bounds.min.z, 1.0f};
    *max = Vector4{bounds.max.x, bounds.max.y, bounds.max.z, 1.0f};
    return true;
}

bool IPlaceable::GetNodeSRT(std::int32_t node, PlaceableSRT* out, std::uint32_t) {
    if (node != -1) return false;
    Vector4 scale{1.0f, 1.0f, 1.0f, 0.0f};
    if (IsScaleEnabled()) GetWorldScale(&scale);
    Quaternion rotation{0.0f, 0.0f, 0.0f, 1.0f};
    GetWorldRotation(&rotation);
    Vector4 position{0.0f, 0.0f, 0.0f, 1.0f};
    GetWorldPosition(&position);
    *out = PlaceableSRT{{scale.x, scale.y, scale.z},
                        {rotation.x, rotation.y, rotation.z, rotation.w},
                        {position.x, position.y, position.z}};
    return true;
}

bool IPlaceable::IsHitRay(CQuonSystem* system, Vector4* hitPoint, std::uint32_t, const jxgl::Ray& ray,
                          std::uint32_t flags, const Vector4* scale) {
    const Vector4 unit{1.0f, 1.0f, 1.0f, 0.0f};
    WorldBox box;
    if (!GetWorldBox(system, scale != nullptr ? scale : &unit, &box)) return false;
    const jxgl::Obb obb = ObbOfWorldBox(box);
    if ((flags & 1u) != 0 && jxgl::ObbContainsPoint(obb, ray.start)) return false;
    Vector4 normal;
    return jxgl::RayIntersectObb(hitPoint, &normal, obb, ray);
}

bool IPlaceable::IsInFrustum(CQuonSystem* system, const jxgl::Frustum& frustum) {
    const Vector4 unit{1.0f, 1.0f, 1.0f, 0.0f};
    WorldBox box;
    if (!GetWorldBox(system, &unit, &box)) return false;
    const jxgl::Obb obb = ObbOfWorldBox(box);
    const jxgl::Plane* p = frustum.planes;
    auto normal = [p](int i) { return Vector4{p[i].nx, p[i].ny, p[i].nz, 0.0f}; };
    const Vector4 n1 = normal(1), n3 = normal(3), n4 = normal(4);
    const bool boxShaped = std::fabs(jxgl::Dot3(n1, n3)) < kPlaceableMinExtent &&
                           std::fabs(jxgl::Dot3(n1, n4)) < kPlaceableMinExtent &&
                           std::fabs(jxgl::Dot3(n3, n4)) < kPlaceableMinExtent;
    if (!boxShaped) return jxgl::ObbTouchesFrustum(obb, frustum);
    // An orthographic frustum is a box: test box against box.
    jxgl::Obb volume;
    volume.axis[0] = n1;
    volume.axis[1] = n3;
    volume.axis[2] = n4;
    volume.halfExtents = Vector4{std::fabs(p[0].d + p[1].d) * 0.5f, std::fabs(p[2].d + p[3].d) * 0.5f,
                                 std::fabs(p[4].d + p[5].d) * 0.5f, 0.0f};
    Vector4 corners[8];
    jxgl::FrustumComputeCorners(frustum, corners);
    Vector4 centre{0.0f, 0.0f, 0.0f, 0.0f};
    for (const Vector4& c : corners) {
        centre.x += c.x * 0.125f;
        centre.y += c.y * 0.125f;
        centre.z += c.z * 0.125f;
    }
    volume.centre = centre;
    return jxgl::ObbOverlapsObb(obb, volume);
}

void InvokeViewHookTimed(RenderContext* context, IRenderJob* job, CQuonSystem* system, CObjectRecord* record,
                         std::uint32_t maskA, std::uint32_t maskB, std::uint32_t maskC) {
    if (record == nullptr || record->instance == nullptr) return;
    IPlaceable* placeable = static_cast<IPlaceable*>(record->instance);
    const std::int64_t start = jxgl::GetTimeCounter();
    placeable->Draw(job, system, context, record, maskA | context->layerMasks[0], maskB | context->layerMasks[1],
                    maskC | context->layerMasks[2]);
    placeable->SetDrawTime(jxgl::GetTimeCounter() - start);
}

} // namespace quon
