#pragma once
// Every primitive against an infinite plane, in three families (closest points, penetration,
// overlap) with one member per primitive. All members are one body over the primitive's
// support point in the direction −n: its signed height x = n·s + d above the plane decides.
//
//   S_FLOAT_VECTOR4 a, b;
//   if (jxgl::CapsulePlanePenetration(a, b, capsule, ground, nullptr)) { /* a deepest, b on the plane */ }
//
// Closest points answer true when the primitive is wholly above the plane (x > 0; NaN is
// not above) and write the deepest point and its foot on the plane; penetration answers true
// when it reaches the plane (writing nothing otherwise) and can hand back the plane as given;
// overlap answers true unless x > 0. The normal must be unit length. Convex primitives and
// meshes with a singular placement have no support point: every member answers false.

#include "engine/physics/geometry/primitive_records.h"

namespace jxgl {

#define JXGL_PLANE_FAMILY(Record, Prefix)                                                                  \
    /** True when the primitive is wholly above the plane; its deepest point and that point's foot. */   \
    bool Prefix##PlaneClosestPoints(S_FLOAT_VECTOR4& outA, S_FLOAT_VECTOR4& outB, const Record& shape,    \
                                    const Plane& plane);                                                  \
    /** True when the primitive reaches the plane; the deepest point, its foot and the plane. */          \
    bool Prefix##PlanePenetration(S_FLOAT_VECTOR4& outA, S_FLOAT_VECTOR4& outB, const Record& shape,      \
                                  const Plane& plane, Plane* planeOut);                                   \
    /** True unless the primitive is wholly above the plane. */                                           \
    bool Prefix##OverlapsPlane(const Record& shape, const Plane& plane);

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
