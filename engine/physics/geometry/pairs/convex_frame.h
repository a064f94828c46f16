#pragma once
// The shared procedure of the convex pair queries and contact generators: the other shape
// copied into the convex's frame, its support shape and the hull's, and one portal solver.
// Internal to the pair library.

#include "engine/core/math/matrix_math.h"
#include "engine/physics/geometry/geometry_vector.h"
#include "engine/physics/geometry/hull/convex_support.h"
#include "engine/physics/geometry/portal_solver.h"
#include "engine/physics/geometry/primitive_setup.h"

#include <type_traits>

namespace jxgl {
namespace convex_frame {

// Each kind's copy brought into the frame, and its support shape.
inline void Localise(Obb& s, const S_FLOAT_MATRIX44& m) { ObbTransform(s, m); }
inline void Localise(Sphere& s, const S_FLOAT_MATRIX44& m) { SphereTransform(s, m); }
inline void Localise(AxisShape& s, const S_FLOAT_MATRIX44& m) { AxisShapeTransform(s, m); }
inline void Localise(Segment& s, const S_FLOAT_MATRIX44& m) { SegmentTransform(s, m); }
inline void Localise(Triangle& s, const S_FLOAT_MATRIX44& m) { TriangleTransform(s, m); }
inline void Localise(ConvexPrimitive& s, const S_FLOAT_MATRIX44& m) { s.placement = MultiplyMatrix4x4(s.placement, m); }

template <typename Record> struct SupportOf;
template <> struct SupportOf<Obb> { using Type = CObbSupport; };
template <> struct SupportOf<Sphere> { using Type = CSphereSupport; };
template <> struct SupportOf<Cylinder> { using Type = CCylinderSupport; };
template <> struct SupportOf<Capsule> { using Type = CCapsuleSupport; };
template <> struct SupportOf<Segment> { using Type = CSegmentSupport; };
template <> struct SupportOf<Triangle> { using Type = CTriangleSupport; };
template <> struct SupportOf<ConvexPrimitive> { using Type = CConvexSupport; };

/// One query in the convex's frame. `Run` receives the begun solver and answers the query.
template <typename Record, typename Run>
bool InConvexFrame(const Record& other, const ConvexPrimitive& convex, CPortalSolver& solver, Run&& run) {
    S_FLOAT_MATRIX44 inverse;
    if (!InvertAffineMatrix(&inverse, &convex.placement)) return false;
    Record local = other;
    Localise(local, inverse);
    using Support = typename SupportOf<Record>::Type;
    const Support a(&local);
    if constexpr (std::is_same_v<Record, ConvexPrimitive>) {
        if (!a.IsValid()) return false;
    }
    const CLocalHullSupport b(convex.hull);
    solver.Begin(&a, &b);
    return run(solver);
}

/// A point of the convex's frame in the world, w 1.
inline S_FLOAT_VECTOR4 ToWorldPoint(const ConvexPrimitive& convex, const S_FLOAT_VECTOR4& p) {
    return GeoWithW(ShapePointToWorld(convex, p), 1.0f);
}

/// A normal of the convex's frame in the world: turned, renormalised, w kept.
inline S_FLOAT_VECTOR4 ToWorldNormal(const ConvexPrimitive& convex, const S_FLOAT_VECTOR4& n) {
    const S_FLOAT_VECTOR4 t = ShapeDirectionToWorld(convex, n);
    const float length = GeoLength(t);
    return {t.x / length, t.y / length, t.z / length, n.w};
}

} // namespace convex_frame
} // namespace jxgl
