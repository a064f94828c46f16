// Placement operations of the convex and mesh shape kinds; see hull_mesh_shape.h.
#include "engine/physics/collision/kinds/hull_mesh_shape.h"

#include "engine/core/math/math_quaternion.h"
#include "engine/core/math/matrix_math.h"
#include "engine/core/math/vector_math.h"
#include "engine/physics/geometry/geometry_vector.h"
#include "engine/physics/geometry/mesh/bvh_mesh_data.h"
#include "engine/physics/geometry/primitive_queries.h"
#include "engine/physics/geometry/primitive_setup.h"

#include <algorithm>
#include <cmath>

namespace jxgl {

namespace hull_mesh_shape {

Obb BoundingObb(const PlacedPrimitive& shape, const Aabb& source) {
    Obb box = ObbFromAabb(source);
    ObbTransform(box, shape.placement);
    return box;
}

S_FLOAT_VECTOR4 HalfSize(const Aabb& box) { return GeoScale(GeoSub(box.max, box.min), 0.5f); }

Aabb LocalAabb(const PlacedPrimitive& shape, Aabb source) {
    AabbEnsureNonEmpty(source);
    const S_FLOAT_VECTOR4 c = GeoScale(GeoAdd(source.max, source.min), 0.5f);
    S_FLOAT_VECTOR4 half = GeoSub(source.max, c);
    half = {half.x * shape.scale, half.y * shape.scale, half.z * shape.scale, half.w};
    return {GeoAdd(c, half), GeoSub(c, half)};
}

void SetRotation(PlacedPrimitive& shape, const S_FLOAT_VECTOR4& q) {
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (!(length > 0.0f) || !std::isfinite(length)) return;
    const S_FLOAT_VECTOR4 unit{q.x / length, q.y / length, q.z / length, q.w / length};
    const S_FLOAT_VECTOR4 scale{shape.scale, shape.scale, shape.scale, 0.0f};
    const S_FLOAT_VECTOR4 translation = shape.placement.r[3];
    MatrixFromScaleRotationTranslation(&shape.placement, &scale, &unit, &translation);
}

} // namespace hull_mesh_shape

namespace hms = hull_mesh_shape;

Aabb ConvexShapeSourceBox(const ConvexPrimitive& convex) { return convex.localBounds; }
Aabb MeshShapeSourceBox(const CollisionMesh& mesh) {
    return mesh.mesh != nullptr ? mesh.mesh->Root().box : Aabb{};
}

Obb ConvexShapeGetBoundingObb(const ConvexPrimitive& convex) {
    return hms::BoundingObb(convex, ConvexShapeSourceBox(convex));
}
Obb MeshShapeGetBoundingObb(const CollisionMesh& mesh) { return hms::BoundingObb(mesh, MeshShapeSourceBox(mesh)); }
Aabb ConvexShapeGetWorldAabb(const ConvexPrimitive& convex) { return ObbComputeAabb(ConvexShapeGetBoundingObb(convex)); }
Aabb MeshShapeGetWorldAabb(const CollisionMesh& mesh) { return ObbComputeAabb(MeshShapeGetBoundingObb(mesh)); }
S_FLOAT_VECTOR4 ConvexShapeGetScale(const ConvexPrimitive& convex) {
    return hms::HalfSize(ConvexShapeGetWorldAabb(convex));
}
S_FLOAT_VECTOR4 MeshShapeGetScale(const CollisionMesh& mesh) { return hms::HalfSize(MeshShapeGetWorldAabb(mesh)); }
Aabb ConvexShapeGetLocalAabb(const ConvexPrimitive& convex) {
    return hms::LocalAabb(convex, ConvexShapeSourceBox(convex));
}
Aabb MeshShapeGetLocalAabb(const CollisionMesh& mesh) { return hms::LocalAabb(mesh, MeshShapeSourceBox(mesh)); }

void HullMeshShapeScaleBy(PlacedPrimitive& shape, const S_FLOAT_VECTOR4& v) {
    shape.scale *= v.x;
    const float factors[3] = {v.x, v.y, v.z};
    for (int i = 0; i < 3; ++i) {
        S_FLOAT_VECTOR4& row = shape.placement.r[i];
        row = {row.x * factors[i], row.y * factors[i], row.z * factors[i], row.w * factors[i]};
    }
}

void ConvexShapeSetRotation(ConvexPrimitive& convex, const S_FLOAT_VECTOR4& rotation) {
    hms::SetRotation(convex, rotation);
}
void MeshShapeSetRotation(CollisionMesh& mesh, const S_FLOAT_VECTOR4& rotation) { hms::SetRotation(mesh, rotation); }

S_FLOAT_VECTOR4 HullMeshShapeOrientation(const PlacedPrimitive& shape) {
    const float inverse = shape.scale != 0.0f ? 1.0f / shape.scale : 1.0f;
    S_FLOAT_MATRIX44 unscaled = shape.placement;
    for (int i = 0; i < 3; ++i) {
        S_FLOAT_VECTOR4& row = unscaled.r[i];
        row = {row.x * inverse, row.y * inverse, row.z * inverse, row.w};
    }
    S_FLOAT_VECTOR4 q{0.0f, 0.0f, 0.0f, 1.0f};
    QuaternionFromMatrix(&q, &unscaled);
    return q;
}

bool PlacementIntoFrameOf(const S_FLOAT_MATRIX44& frame, PlacedPrimitive& out, const PlacedPrimitive& shape) {
    S_FLOAT_MATRIX44 inverse;
    if (!InvertAffineMatrix(&inverse, &frame)) return false;
    const S_FLOAT_MATRIX44 placement = MultiplyMatrix4x4(shape.placement, inverse);
    out = shape;
    out.placement = placement;
    return true;
}

Aabb GridVolumeLocalBounds(const GridVolume& volume) {
    Aabb box{};
    box.min = {volume.cornerX, volume.cornerY, volume.cornerZ, 0.0f};
    box.max = {volume.cornerX + volume.cellSize * float(volume.nx), volume.cornerY + volume.cellSize * float(volume.ny),
               volume.cornerZ + volume.cellSize * float(volume.nz), 0.0f};
    AabbEnsureNonEmpty(box);
    return box;
}

Aabb GridVolumeWorldBounds(const GridVolume& volume, const S_FLOAT_MATRIX44& matrix) {
    const Aabb local = GridVolumeLocalBounds(volume);
    Aabb box{{-FLT_MAX, -FLT_MAX, -FLT_MAX, 0.0f}, {FLT_MAX, FLT_MAX, FLT_MAX, 0.0f}};
    for (int i = 0; i < 8; ++i) {
        const S_FLOAT_VECTOR4 corner{(i & 1) ? local.max.x : local.min.x, (i & 2) ? local.max.y : local.min.y,
                                     (i & 4) ? local.max.z : local.min.z, 1.0f};
        S_FLOAT_VECTOR4 p;
        TransformVector4(&p, &matrix, &corner);
        box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z), 0.0f};
        box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z), 0.0f};
    }
    AabbEnsureNonEmpty(box);
    return box;
}

} // namespace jxgl
