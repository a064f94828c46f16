// Primitives against a plane: one body per family over the primitives' support points.
#include "engine/physics/geometry/pairs/plane_families.h"

#include "engine/physics/geometry/geometry_vector.h"
#include "engine/physics/geometry/hull/convex_hull.h"
#include "engine/physics/geometry/mesh/collision_mesh.h"
#include "engine/physics/geometry/primitive_queries.h"

namespace jxgl {

namespace plane_families {

// The support point of each primitive; false when it has none (singular placement).
bool Support(const Aabb& s, const S_FLOAT_VECTOR4& d, S_FLOAT_VECTOR4& out) { return out = AabbSupport(s, d), true; }
bool Support(const Obb& s, const S_FLOAT_VECTOR4& d, S_FLOAT_VECTOR4& out) { return out = ObbSupport(s, d), true; }
bool Support(const Sphere& s, const S_FLOAT_VECTOR4& d, S_FLOAT_VECTOR4& out) { return out = SphereSupport(s, d), true; }
bool Support(const Cylinder& s, const S_FLOAT_VECTOR4& d, S_FLOAT_VECTOR4& out) {
    return out = CylinderSupport(s, d), true;
}
bool Support(const Capsule& s, const S_FLOAT_VECTOR4& d, S_FLOAT_VECTOR4& out) { return out = CapsuleSupport(s, d), true; }
bool Support(const Triangle& s, const S_FLOAT_VECTOR4& d, S_FLOAT_VECTOR4& out) {
    return out = TriangleSupport(s, d), true;
}
bool Support(const ConvexPrimitive& s, const S_FLOAT_VECTOR4& d, S_FLOAT_VECTOR4& out) {
    return ConvexPrimitiveSupport(s, d, out, nullptr);
}
bool Support(const CollisionMesh& s, const S_FLOAT_VECTOR4& d, S_FLOAT_VECTOR4& out) {
    return CollisionMeshSupport(s, d, out);
}

// The deepest point s below the plane side n faces and its height x = n·s + d.
template <typename Record>
bool Deepest(const Record& shape, const Plane& plane, S_FLOAT_VECTOR4& s, float& x) {
    if (!Support(shape, S_FLOAT_VECTOR4{-plane.nx, -plane.ny, -plane.nz, 0.0f}, s)) return false;
    x = PlaneDistance(plane, s);
    return true;
}

void WritePoints(const S_FLOAT_VECTOR4& s, float x, const Plane& plane, S_FLOAT_VECTOR4& a, S_FLOAT_VECTOR4& b) {
    a = GeoWithW(s, 1.0f);
    b = GeoWithW(GeoSub(s, GeoScale(PlaneNormal(plane), x)), 1.0f);
}

template <typename Record>
bool Closest(S_FLOAT_VECTOR4& a, S_FLOAT_VECTOR4& b, const Record& shape, const Plane& plane) {
    S_FLOAT_VECTOR4 s;
    float x = 0.0f;
    if (!Deepest(shape, plane, s, x)) return false;
    WritePoints(s, x, plane, a, b);
    return x > 0.0f;
}

template <typename Record>
bool Penetration(S_FLOAT_VECTOR4& a, S_FLOAT_VECTOR4& b, const Record& shape, const Plane& plane, Plane* planeOut) {
    S_FLOAT_VECTOR4 s;
    float x = 0.0f;
    if (!Deepest(shape, plane, s, x) || x > 0.0f) return false;
    WritePoints(s, x, plane, a, b);
    if (planeOut != nullptr) *planeOut = plane;
    return true;
}

template <typename Record>
bool Overlaps(const Record& shape, const Plane& plane) {
    S_FLOAT_VECTOR4 s;
    float x = 0.0f;
    return Deepest(shape, plane, s, x) && !(x > 0.0f);
}

} // namespace plane_families

#define JXGL_PLANE_FAMILY(Record, Prefix)                                                                          \
    bool Prefix##PlaneClosestPoints(S_FLOAT_VECTOR4& outA, S_FLOAT_VECTOR4& outB, const Record& shape,            \
                                    const Plane& plane) {                                                         \
        return plane_families::Closest(outA, outB, shape, plane);                                                 \
    }                                                                                                             \
    bool Prefix##PlanePenetration(S_FLOAT_VECTOR4& outA, S_FLOAT_VECTOR4& outB, const Record& shape,              \
                                  const Plane& plane, Plane* planeOut) {                                          \
        return plane_families::Penetration(outA, outB, shape, plane, planeOut);                                   \
    }                                                                                                             \
    bool Prefix##OverlapsPlane(const Record& shape, const Plane& plane) { return plane_families::Overlaps(shape, plane); }

JXGL_PLANE_FAMILY(Aabb, Aabb)
JXGL_PLANE_FAMILY(Obb, Obb)
JXGL_PLANE_FAMILY(Sphere, Sphere)
JXGL_PLANE_FAMILY(Cylinder, Cylinder)
JXGL_PLANE_FAMILY(Capsule, Capsule)
JXGL_PLANE_FAMILY(Triangle, Triangle)
JXGL_PLANE_FAMILY(ConvexPrimitive, Convex)
JXGL_PLANE_FAMILY(CollisionMesh, Mesh)

#undef JXGL_PLANE_FAMILY

} // namespace jxgl
