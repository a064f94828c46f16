// Collision shapes: the per-kind handler table and the locked transform operations; see
// collision_shape.h.

#include "engine/physics/collision/world/collision_shape.h"

#include "engine/core/math/matrix_math.h"
#include "engine/core/services/engine_primitives.h"
#include "engine/physics/collision/kinds/height_grid_ray.h"
#include "engine/physics/collision/kinds/hull_mesh_ray.h"
#include "engine/physics/collision/kinds/hull_mesh_shape.h"
#include "engine/physics/collision/world/collision_system.h"
#include "engine/physics/collision/world/collision_world.h"
#include "engine/physics/geometry/geometry_vector.h"
#include "engine/physics/geometry/hull/convex_hull.h"
#include "engine/physics/geometry/hull/hull_data.h"
#include "engine/physics/geometry/mesh/bvh_mesh_data.h"
#include "engine/physics/geometry/mesh/collision_mesh.h"
#include "engine/physics/geometry/primitive_queries.h"
#include "engine/physics/geometry/primitive_setup.h"
#include "engine/physics/geometry/ray_cast.h"
#include "engine/physics/grid/height_grid_patch.h"

#include <cmath>

namespace jxgl {

namespace collision_shape_handlers {

using Shape = CCollisionShape;

S_FLOAT_VECTOR4 WithW1(const S_FLOAT_VECTOR4& v) { return {v.x, v.y, v.z, 1.0f}; }

// The first component of the vector that is not exactly 1 (the sphere's radius source);
// false when all three are 1.
bool FirstNotOne(const S_FLOAT_VECTOR4& v, float* c) {
    *c = v.x != 1.0f ? v.x : v.y != 1.0f ? v.y : v.z;
    return *c != 1.0f;
}

// --- 0 GetCenter ---------------------------------------------------------------------------
S_FLOAT_VECTOR4 BoxCenter(const Shape& s) { return WithW1(s.Data<Obb>().centre); }
S_FLOAT_VECTOR4 SphereCenter(const Shape& s) { return WithW1(s.Data<Sphere>().centre); }
S_FLOAT_VECTOR4 AxisCenter(const Shape& s) { return WithW1(s.Data<AxisShape>().centre); }
S_FLOAT_VECTOR4 TriangleCenter(const Shape& s) {
    const Triangle& t = s.Data<Triangle>();
    const float third = 1.0f / 3.0f;
    return {(t.a.x + t.b.x + t.c.x) * third, (t.a.y + t.b.y + t.c.y) * third, (t.a.z + t.b.z + t.c.z) * third, 1.0f};
}
S_FLOAT_VECTOR4 GridCenter(const Shape& s) { return WithW1(HeightGridGetCentre(s.Data<HeightGrid>())); }

// --- 1 SetPosition -------------------------------------------------------------------------
void BoxSetPosition(Shape& s, const S_FLOAT_VECTOR4& p) { s.Data<Obb>().centre = GeoWithW(p, 0.0f); }
void SphereSetPosition(Shape& s, const S_FLOAT_VECTOR4& p) { s.Data<Sphere>().centre = GeoWithW(p, 0.0f); }
void AxisSetPosition(Shape& s, const S_FLOAT_VECTOR4& p) { s.Data<AxisShape>().centre = GeoWithW(p, 0.0f); }
void TriangleSetPosition(Shape& s, const S_FLOAT_VECTOR4& p) {
    const S_FLOAT_VECTOR4 mean = TriangleCenter(s);
    TriangleTranslate(s.Data<Triangle>(), GeoWithW(GeoSub(p, mean), 0.0f));
    TriangleUpdatePlane(s.Data<Triangle>());
}
void GridSetPosition(Shape& s, const S_FLOAT_VECTOR4& p) { HeightGridSetCentre(s.Data<HeightGrid>(), p); }

// --- 2 GetScale ----------------------------------------------------------------------------
S_FLOAT_VECTOR4 BoxScale(const Shape& s) { return GeoWithW(s.Data<Obb>().halfExtents, 0.0f); }
S_FLOAT_VECTOR4 SphereScale(const Shape& s) {
    const float r = s.Data<Sphere>().radius;
    return {r, r, r, 0.0f};
}
S_FLOAT_VECTOR4 AxisScale(const Shape& s) {
    const AxisShape& a = s.Data<AxisShape>();
    return {a.radius, a.halfLength, a.radius, 0.0f};
}
S_FLOAT_VECTOR4 TriangleScaleOf(const Shape&) { return {1.0f, 1.0f, 1.0f, 0.0f}; }
S_FLOAT_VECTOR4 GridScale(const Shape& s) {
    const HeightGrid& g = s.Data<HeightGrid>();
    return {g.extentX * 0.5f, (g.maxHeight - g.minHeight) * 0.5f, g.extentZ * 0.5f, 0.0f};
}

// --- 3 SetScale and 6 ScaleBy --------------------------------------------------------------
void BoxSetScale(Shape& s, const S_FLOAT_VECTOR4& v) { s.Data<Obb>().halfExtents = GeoWithW(v, 0.0f); }
void SphereSetScale(Shape& s, const S_FLOAT_VECTOR4& v) {
    float c = 1.0f;
    if (FirstNotOne(v, &c)) s.Data<Sphere>().radius = c;
}
void AxisSetScale(Shape& s, const S_FLOAT_VECTOR4& v) {
    AxisShape& a = s.Data<AxisShape>();
    a.radius = v.x != 1.0f ? v.x : v.z;
    a.halfLength = v.y;
}
void TriangleSetScale(Shape& s, const S_FLOAT_VECTOR4& v) { TriangleScale(s.Data<Triangle>(), v); }
void BoxScaleBy(Shape& s, const S_FLOAT_VECTOR4& v) {
    S_FLOAT_VECTOR4& h = s.Data<Obb>().halfExtents;
    h = {h.x * v.x, h.y * v.y, h.z * v.z, h.w * v.w};
}
void SphereScaleBy(Shape& s, const S_FLOAT_VECTOR4& v) {
    float c = 1.0f;
    FirstNotOne(v, &c);
    s.Data<Sphere>().radius *= c;
}
void AxisScaleBy(Shape& s, const S_FLOAT_VECTOR4& v) {
    AxisShape& a = s.Data<AxisShape>();
    a.radius *= v.x != 1.0f ? v.x : v.z;
    a.halfLength *= v.y;
}
void GridScaleBy(Shape& s, const S_FLOAT_VECTOR4& v) {
    HeightGridScale(s.Data<HeightGrid>(), v);
    HeightGridRefresh(s.Data<HeightGrid>());
}

// --- 4 GetLocalAabb ------------------------------------------------------------------------
Aabb Symmetric(float x, float y, float z) {
    Aabb box{{x, y, z, 0.0f}, {-x, -y, -z, 0.0f}};
    AabbEnsureNonEmpty(box);
    return box;
}
Aabb BoxLocalAabb(const Shape& s) {
    const S_FLOAT_VECTOR4& h = s.Data<Obb>().halfExtents;
    return Symmetric(h.x, h.y, h.z);
}
Aabb SphereLocalAabb(const Shape& s) {
    const float r = s.Data<Sphere>().radius;
    return Symmetric(r, r, r);
}
Aabb CylinderLocalAabb(const Shape& s) {
    const AxisShape& a = s.Data<AxisShape>();
    return Symmetric(a.radius, a.halfLength, a.radius);
}
Aabb CapsuleLocalAabb(const Shape& s) {
    const AxisShape& a = s.Data<AxisShape>();
    return Symmetric(a.radius, a.halfLength + a.radius, a.radius);
}
Aabb TriangleBox(const Shape& s) { return TriangleComputeAabb(s.Data<Triangle>()); }
Aabb GridLocalAabb(const Shape& s) {
    const HeightGrid& g = s.Data<HeightGrid>();
    Aabb box{{g.extentX, g.maxHeight, g.extentZ, 0.0f}, {0.0f, g.minHeight, 0.0f, 0.0f}};
    AabbEnsureNonEmpty(box);
    return box;
}

// --- 5 GetBoundingObb ----------------------------------------------------------------------
Obb BoxBoundingObb(const Shape& s) {
    const Obb& b = s.Data<Obb>();
    Obb out;
    ObbSetFromAxes(out, b.centre, b.axis[0], b.axis[1], b.axis[2], b.halfExtents);
    return out;
}
Obb SphereBoundingObb(const Shape& s) {
    const Sphere& sp = s.Data<Sphere>();
    Obb out;
    ObbSetFromAxes(out, sp.centre, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {sp.radius, sp.radius, sp.radius, 0});
    return out;
}
Obb AxisBoundingObb(const AxisShape& a, float halfHeight) {
    S_FLOAT_VECTOR4 reference{1.0f, 0.0f, 0.0f, 0.0f};
    if (std::fabs(std::fabs(a.axis.x) - 1.0f) <= GeometryTolerance && std::fabs(a.axis.y) <= GeometryTolerance &&
        std::fabs(a.axis.z) <= GeometryTolerance)
        reference = {0.0f, 0.0f, 1.0f, 0.0f};
    S_FLOAT_VECTOR4 first = GeoSub(reference, GeoScale(a.axis, GeoDot(reference, a.axis)));
    const float length = GeoLength(first);
    first = length > 0.0f ? GeoScale(first, 1.0f / length) : S_FLOAT_VECTOR4{1.0f, 0.0f, 0.0f, 0.0f};
    const S_FLOAT_VECTOR4 third = GeoCross(a.axis, first);
    Obb out;
    ObbSetFromAxes(out, a.centre, GeoWithW(first, 0.0f), GeoWithW(a.axis, 0.0f), GeoWithW(third, 0.0f),
                   {a.radius, halfHeight, a.radius, 0.0f});
    return out;
}
Obb CylinderBoundingObb(const Shape& s) {
    const AxisShape& a = s.Data<AxisShape>();
    return AxisBoundingObb(a, a.halfLength);
}
Obb CapsuleBoundingObb(const Shape& s) {
    const AxisShape& a = s.Data<AxisShape>();
    return AxisBoundingObb(a, a.halfLength + a.radius);
}
Obb TriangleBoundingObb(const Shape& s) {
    Aabb box = TriangleComputeAabb(s.Data<Triangle>());
    AabbEnsureNonEmpty(box);
    return ObbFromAabb(box);
}
Obb GridBoundingObb(const Shape& s) { return HeightGridGetBoundingObb(s.Data<HeightGrid>()); }

// --- 7 SetRotation -------------------------------------------------------------------------
void BoxSetRotation(Shape& s, const S_FLOAT_VECTOR4& q) { ObbSetRotation(s.Data<Obb>(), q); }
void AxisSetRotationOf(Shape& s, const S_FLOAT_VECTOR4& q) { AxisShapeSetRotation(s.Data<AxisShape>(), q); }
void TriangleSetRotationOf(Shape& s, const S_FLOAT_VECTOR4& q) { TriangleSetRotation(s.Data<Triangle>(), q); }
void NoRotation(Shape&, const S_FLOAT_VECTOR4&) {}

// --- 8 ContainsPoint -----------------------------------------------------------------------
bool BoxContains(const S_FLOAT_VECTOR4& p, const Shape& s) { return ObbContainsPoint(s.Data<Obb>(), p); }
bool SphereContains(const S_FLOAT_VECTOR4& p, const Shape& s) {
    const Sphere& sp = s.Data<Sphere>();
    return GeoLengthSquared(GeoSub(p, sp.centre)) <= sp.radius * sp.radius;
}
bool CylinderContains(const S_FLOAT_VECTOR4& p, const Shape& s) { return CylinderContainsPoint(s.Data<AxisShape>(), p); }
bool CapsuleContains(const S_FLOAT_VECTOR4& p, const Shape& s) { return CapsuleContainsPoint(s.Data<AxisShape>(), p); }
bool TriangleContains(const S_FLOAT_VECTOR4& p, const Shape& s) { return TriangleContainsPoint(s.Data<Triangle>(), p); }
bool GridContains(const S_FLOAT_VECTOR4& p, const Shape& s) { return HeightGridPointBelowSurface(s.Data<HeightGrid>(), p); }

// --- 9 GetWorldAabb ------------------------------------------------------------------------
Aabb BoxWorldAabb(const Shape& s) { return ObbComputeAabb(s.Data<Obb>()); }
Aabb SphereWorldAabb(const Shape& s) { return SphereComputeAabb(s.Data<Sphere>()); }
Aabb CylinderWorldAabb(const Shape& s) { return CylinderComputeAabb(s.Data<Cylinder>()); }
Aabb CapsuleWorldAabb(const Shape& s) { return CapsuleComputeAabb(s.Data<Capsule>()); }
Aabb GridWorldAabb(const Shape& s) { return HeightGridGetLocalBounds(s.Data<HeightGrid>()); }

// --- 10 RayCast ----------------------------------------------------------------------------
bool BoxRay(S_FLOAT_VECTOR4* p, S_FLOAT_VECTOR4* n, const Shape& s, const Ray& r, uint8_t) {
    return RayIntersectObb(p, n, s.Data<Obb>(), r);
}
bool SphereRay(S_FLOAT_VECTOR4* p, S_FLOAT_VECTOR4* n, const Shape& s, const Ray& r, uint8_t) {
    return RayIntersectSphere(p, n, s.Data<Sphere>(), r);
}
bool CylinderRay(S_FLOAT_VECTOR4* p, S_FLOAT_VECTOR4* n, const Shape& s, const Ray& r, uint8_t) {
    return RayIntersectCylinder(p, n, s.Data<Cylinder>(), r);
}
bool CapsuleRay(S_FLOAT_VECTOR4* p, S_FLOAT_VECTOR4* n, const Shape& s, const Ray& r, uint8_t) {
    return RayIntersectCapsule(p, n, s.Data<Capsule>(), r);
}
bool TriangleRay(S_FLOAT_VECTOR4* p, S_FLOAT_VECTOR4* n, const Shape& s, const Ray& r, uint8_t) {
    return RayIntersectTriangleShape(p, n, s.Data<Triangle>(), r);
}
bool GridRay(S_FLOAT_VECTOR4* p, S_FLOAT_VECTOR4* n, const Shape& s, const Ray& r, uint8_t) {
    return RayIntersectHeightGrid(p, n, s.Data<HeightGrid>(), r, nullptr);
}

// --- kinds 5 (convex) and 6 (mesh): a placement over shared data --------------------------
S_FLOAT_VECTOR4 PlacedCenter(const Shape& s) { return WithW1(s.Data<PlacedPrimitive>().placement.r[3]); }
void PlacedSetPosition(Shape& s, const S_FLOAT_VECTOR4& p) { s.Data<PlacedPrimitive>().placement.r[3] = WithW1(p); }
S_FLOAT_VECTOR4 ConvexScale(const Shape& s) { return ConvexShapeGetScale(s.Data<ConvexPrimitive>()); }
S_FLOAT_VECTOR4 MeshScale(const Shape& s) { return MeshShapeGetScale(s.Data<CollisionMesh>()); }
Aabb ConvexLocalAabb(const Shape& s) { return ConvexShapeGetLocalAabb(s.Data<ConvexPrimitive>()); }
Aabb MeshLocalAabb(const Shape& s) { return MeshShapeGetLocalAabb(s.Data<CollisionMesh>()); }
Obb ConvexBoundingObb(const Shape& s) { return ConvexShapeGetBoundingObb(s.Data<ConvexPrimitive>()); }
Obb MeshBoundingObb(const Shape& s) { return MeshShapeGetBoundingObb(s.Data<CollisionMesh>()); }
void PlacedScaleBy(Shape& s, const S_FLOAT_VECTOR4& v) { HullMeshShapeScaleBy(s.Data<PlacedPrimitive>(), v); }
void ConvexSetRotationOf(Shape& s, const S_FLOAT_VECTOR4& q) { ConvexShapeSetRotation(s.Data<ConvexPrimitive>(), q); }
void MeshSetRotationOf(Shape& s, const S_FLOAT_VECTOR4& q) { MeshShapeSetRotation(s.Data<CollisionMesh>(), q); }
bool ConvexContains(const S_FLOAT_VECTOR4& p, const Shape& s) {
    const ConvexPrimitive& c = s.Data<ConvexPrimitive>();
    return c.hull != nullptr && ConvexPrimitiveContainsPoint(c, p);
}
bool MeshContains(const S_FLOAT_VECTOR4& p, const Shape& s) {
    const CollisionMesh& m = s.Data<CollisionMesh>();
    return m.mesh != nullptr && CollisionMeshContainsPoint(m, p);
}
Aabb ConvexWorldAabb(const Shape& s) { return ConvexShapeGetWorldAabb(s.Data<ConvexPrimitive>()); }
Aabb MeshWorldAabb(const Shape& s) { return MeshShapeGetWorldAabb(s.Data<CollisionMesh>()); }
bool ConvexRay(S_FLOAT_VECTOR4* p, S_FLOAT_VECTOR4* n, const Shape& s, const Ray& r, uint8_t) {
    return RayIntersectConvex(p, n, s.Data<ConvexPrimitive>(), r);
}
// The flags byte selects the mesh cast's back-face culling.
bool MeshRay(S_FLOAT_VECTOR4* p, S_FLOAT_VECTOR4* n, const Shape& s, const Ray& r, uint8_t flags) {
    RayCastOptions options{};
    options.cullBackFaces = flags;
    return RayIntersectMesh(p, n, s.Data<CollisionMesh>(), r, &options);
}

} // namespace collision_shape_handlers

namespace h = collision_shape_handlers;
using H = CCollisionShapeHandlers;

// Kinds 5 (convex) and 6 (mesh) take no size vector: their SetScale entries stay null.
const H::GetCenterFn H::GetCenter[8] = {h::BoxCenter, h::SphereCenter, h::AxisCenter, h::AxisCenter,
                                        h::TriangleCenter, h::PlacedCenter, h::PlacedCenter, h::GridCenter};
const H::SetPositionFn H::SetPosition[8] = {h::BoxSetPosition, h::SphereSetPosition, h::AxisSetPosition,
                                            h::AxisSetPosition, h::TriangleSetPosition, h::PlacedSetPosition,
                                            h::PlacedSetPosition, h::GridSetPosition};
const H::GetScaleFn H::GetScale[8] = {h::BoxScale, h::SphereScale, h::AxisScale, h::AxisScale,
                                      h::TriangleScaleOf, h::ConvexScale, h::MeshScale, h::GridScale};
const H::SetScaleFn H::SetScale[8] = {h::BoxSetScale, h::SphereSetScale, h::AxisSetScale, h::AxisSetScale,
                                      h::TriangleSetScale, nullptr, nullptr, nullptr};
const H::GetAabbFn H::GetLocalAabb[8] = {h::BoxLocalAabb, h::SphereLocalAabb, h::CylinderLocalAabb,
                                         h::CapsuleLocalAabb, h::TriangleBox, h::ConvexLocalAabb, h::MeshLocalAabb,
                                         h::GridLocalAabb};
const H::GetObbFn H::GetBoundingObb[8] = {h::BoxBoundingObb, h::SphereBoundingObb, h::CylinderBoundingObb,
                                          h::CapsuleBoundingObb, h::TriangleBoundingObb, h::ConvexBoundingObb,
                                          h::MeshBoundingObb, h::GridBoundingObb};
const H::SetScaleFn H::ScaleBy[8] = {h::BoxScaleBy, h::SphereScaleBy, h::AxisScaleBy, h::AxisScaleBy,
                                     h::TriangleSetScale, h::PlacedScaleBy, h::PlacedScaleBy, h::GridScaleBy};
const H::SetRotationFn H::SetRotation[8] = {h::BoxSetRotation, h::NoRotation, h::AxisSetRotationOf,
                                            h::AxisSetRotationOf, h::TriangleSetRotationOf, h::ConvexSetRotationOf,
                                            h::MeshSetRotationOf, h::NoRotation};
const H::ContainsPointFn H::ContainsPoint[8] = {h::BoxContains, h::SphereContains, h::CylinderContains,
                                                h::CapsuleContains, h::TriangleContains, h::ConvexContains,
                                                h::MeshContains, h::GridContains};
const H::GetAabbFn H::GetWorldAabb[8] = {h::BoxWorldAabb, h::SphereWorldAabb, h::CylinderWorldAabb,
                                         h::CapsuleWorldAabb, h::TriangleBox, h::ConvexWorldAabb, h::MeshWorldAabb,
                                         h::GridWorldAabb};
const H::RayCastFn H::RayCast[8] = {h::BoxRay, h::SphereRay, h::CylinderRay, h::CapsuleRay,
                                    h::TriangleRay, h::ConvexRay, h::MeshRay, h::GridRay};

size_t CCollisionShape::GetKindDataSize(uint8_t kind) {
    switch (kind) {
    case kShapeBox: return sizeof(Obb);
    case kShapeSphere: return sizeof(Sphere);
    case kShapeCylinder: return sizeof(Cylinder);
    case kShapeCapsule: return sizeof(Capsule);
    case kShapeTriangle: return sizeof(Triangle);
    case kShapeConvex: return sizeof(ConvexPrimitive);
    case kShapeMesh: return sizeof(CollisionMesh);
    case kShapeHeightGrid: return sizeof(HeightGrid);
    default: return 0;
    }
}

CCollisionShape::~CCollisionShape() {
    if (kind == kShapeHeightGrid && Data<HeightGrid>().data != nullptr) Data<HeightGrid>().data->Release();
    if (kind == kShapeConvex && Data<ConvexPrimitive>().hull != nullptr) Data<ConvexPrimitive>().hull->Release();
    if (kind == kShapeMesh && Data<CollisionMesh>().mesh != nullptr) Data<CollisionMesh>().mesh->Release();
}

void CCollisionShape::OnFinalRelease() {
    CCollisionSystem* owner = system;
    this->~CCollisionShape();
    owner->ReturnShape(this);
}

void CCollisionShape::MarkDirty() {
    if (dirty == 0 && world != nullptr) world->QueueDirtyShape(this);
    dirty = 1;
}

void CCollisionShape::SetPosition(const S_FLOAT_VECTOR4& point) {
    AcquireSpinLock(lock);
    if (H::SetPosition[kind] != nullptr) H::SetPosition[kind](*this, point);
    MarkDirty();
    ReleaseSpinLock(lock);
}

void CCollisionShape::SetRotation(const S_FLOAT_VECTOR4& q) {
    AcquireSpinLock(lock);
    rotation = q;
    if (H::SetRotation[kind] != nullptr) H::SetRotation[kind](*this, q);
    MarkDirty();
    ReleaseSpinLock(lock);
}

void CCollisionShape::SetScale(const S_FLOAT_VECTOR4& scale) {
    AcquireSpinLock(lock);
    if (H::SetScale[kind] != nullptr) H::SetScale[kind](*this, scale);
    MarkDirty();
    ReleaseSpinLock(lock);
}

void CCollisionShape::ScaleUniform(float factor) {
    AcquireSpinLock(lock);
    if (H::ScaleBy[kind] != nullptr) H::ScaleBy[kind](*this, {factor, factor, factor, 0.0f});
    MarkDirty();
    ReleaseSpinLock(lock);
}

void CCollisionShape::SetDirty(bool flag) {
    if (flag && dirty == 0 && world != nullptr) world->QueueDirtyShape(this);
    dirty = flag ? 1 : 0;
}

S_FLOAT_VECTOR4 CCollisionShape::GetCenter() const {
    return H::GetCenter[kind] != nullptr ? H::GetCenter[kind](*this) : S_FLOAT_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
}

S_FLOAT_VECTOR4 CCollisionShape::GetScale() const {
    return H::GetScale[kind] != nullptr ? H::GetScale[kind](*this) : S_FLOAT_VECTOR4{1.0f, 1.0f, 1.0f, 0.0f};
}

Aabb CCollisionShape::GetWorldAabb() const {
    return H::GetWorldAabb[kind] != nullptr ? H::GetWorldAabb[kind](*this) : Aabb{};
}

Obb CCollisionShape::GetBoundingObb() const {
    return H::GetBoundingObb[kind] != nullptr ? H::GetBoundingObb[kind](*this) : Obb{};
}

Aabb CCollisionShape::GetLocalAabb() const {
    return H::GetLocalAabb[kind] != nullptr ? H::GetLocalAabb[kind](*this) : Aabb{};
}

bool CCollisionShape::ContainsPoint(const S_FLOAT_VECTOR4& point) const {
    return H::ContainsPoint[kind] != nullptr && H::ContainsPoint[kind](point, *this);
}

S_FLOAT_MATRIX44 CCollisionShape::GetWorldMatrix() const {
    const S_FLOAT_VECTOR4 unit{1.0f, 1.0f, 1.0f, 0.0f};
    const S_FLOAT_VECTOR4 centre = GetCenter();
    S_FLOAT_MATRIX44 m;
    MatrixFromScaleRotationTranslation(&m, &unit, &rotation, &centre);
    return m;
}

bool CCollisionShape::RayCast(S_FLOAT_VECTOR4* point, S_FLOAT_VECTOR4* normal, const Ray& ray, uint8_t flags) const {
    return H::RayCast[kind] != nullptr && H::RayCast[kind](point, normal, *this, ray, flags);
}

} // namespace jxgl
