// Primitives against a sphere: one body per question over each kind's containment test,
// closest point and inner point.
#include "engine/physics/geometry/pairs/sphere_pairs.h"

#include "engine/physics/geometry/box_triangle.h"
#include "engine/physics/geometry/geometry_vector.h"
#include "engine/physics/geometry/hull/convex_hull.h"
#include "engine/physics/geometry/pairs/contact_features.h"
#include "engine/physics/geometry/pairs/cylinder_pairs.h"
#include "engine/physics/geometry/pairs/pair_contact.h"
#include "engine/physics/geometry/primitive_queries.h"
#include "engine/physics/geometry/segment_capsule_pairs.h"
#include "engine/physics/geometry/triangle_triangle.h"

#include <cmath>

namespace jxgl {

namespace sphere_pairs {

// Per kind: Contains(x, p), Closest(x, p, out) (false when the kind has no answer) and
// Inner(x), a point inside.
template <typename X>
struct Kind;

template <>
struct Kind<Aabb> {
    static bool Contains(const Aabb& x, const S_FLOAT_VECTOR4& p) { return AabbContainsPointTolerant(x, p); }
    static bool Closest(const Aabb& x, const S_FLOAT_VECTOR4& p, S_FLOAT_VECTOR4& out) {
        out = AabbClosestPoint(x, p);
        return true;
    }
    static S_FLOAT_VECTOR4 Inner(const Aabb& x) { return GeoScale(GeoAdd(x.max, x.min), 0.5f); }
};

template <>
struct Kind<Obb> {
    static bool Contains(const Obb& x, const S_FLOAT_VECTOR4& p) { return ObbContainsPoint(x, p); }
    static bool Closest(const Obb& x, const S_FLOAT_VECTOR4& p, S_FLOAT_VECTOR4& out) {
        out = ObbClosestPoint(x, p);
        return true;
    }
    static S_FLOAT_VECTOR4 Inner(const Obb& x) { return x.centre; }
};

template <>
struct Kind<Capsule> {
    static bool Contains(const Capsule& x, const S_FLOAT_VECTOR4& p) { return CapsuleContainsPoint(x, p); }
    static bool Closest(const Capsule& x, const S_FLOAT_VECTOR4& p, S_FLOAT_VECTOR4& out) {
        out = CapsuleClosestSurfacePoint(x, p);
        return true;
    }
    static S_FLOAT_VECTOR4 Inner(const Capsule& x) { return x.centre; }
};

template <>
struct Kind<Cylinder> {
    static bool Contains(const Cylinder& x, const S_FLOAT_VECTOR4& p) { return CylinderContainsPoint(x, p); }
    static bool Closest(const Cylinder& x, const S_FLOAT_VECTOR4& p, S_FLOAT_VECTOR4& out) {
        out = CylinderClosestSurfacePoint(x, p);
        return true;
    }
    static S_FLOAT_VECTOR4 Inner(const Cylinder& x) { return x.centre; }
};

template <>
struct Kind<ConvexPrimitive> {
    static bool Contains(const ConvexPrimitive& x, const S_FLOAT_VECTOR4& p) { return ConvexPrimitiveContainsPoint(x, p); }
    static bool Closest(const ConvexPrimitive& x, const S_FLOAT_VECTOR4& p, S_FLOAT_VECTOR4& out) {
        return ConvexPrimitiveClosestSurfacePoint(x, p, out, nullptr);
    }
    static S_FLOAT_VECTOR4 Inner(const ConvexPrimitive& x) {
        const S_FLOAT_VECTOR4& t = x.placement.r[3];
        return {t.x, t.y, t.z, 0.0f};
    }
};

template <>
struct Kind<Sphere> {
    static bool Contains(const Sphere& x, const S_FLOAT_VECTOR4& p) {
        return GeoLengthSquared(GeoSub(p, x.centre)) <= x.radius * x.radius;
    }
    static bool Closest(const Sphere& x, const S_FLOAT_VECTOR4& p, S_FLOAT_VECTOR4& out) {
        out = SphereClosestSurfacePoint(x, p);
        return true;
    }
    static S_FLOAT_VECTOR4 Inner(const Sphere& x) { return x.centre; }
};

template <>
struct Kind<Triangle> {
    static bool Contains(const Triangle& x, const S_FLOAT_VECTOR4& p) { return TriangleContainsPoint(x, p); }
    static bool Closest(const Triangle& x, const S_FLOAT_VECTOR4& p, S_FLOAT_VECTOR4& out) {
        out = TriangleClosestPoint(x, p);
        return true;
    }
    static S_FLOAT_VECTOR4 Inner(const Triangle& x) {
        return GeoScale(GeoAdd(GeoAdd(x.a, x.b), x.c), 0.33333334f);
    }
};

S_FLOAT_VECTOR4 Point1(const S_FLOAT_VECTOR4& p) { return GeoWithW(p, 1.0f); }

// The sphere point along d from the centre and, when asked, the normal −d/|d|.
void Finish(S_FLOAT_VECTOR4* outX, S_FLOAT_VECTOR4* outSphere, const S_FLOAT_VECTOR4& onX, const Sphere& sphere,
            const S_FLOAT_VECTOR4& d, S_FLOAT_VECTOR4* normalOut) {
    const float length = GeoLength(d);
    *outX = Point1(onX);
    *outSphere = Point1(GeoMulAdd(sphere.centre, d, sphere.radius / length));
    if (normalOut != nullptr) *normalOut = GeoWithW(GeoScale(d, -1.0f / length), 0.0f);
}

template <typename X>
bool Overlaps(const X& x, const Sphere& sphere) {
    const S_FLOAT_VECTOR4& c = sphere.centre;
    if (Kind<X>::Contains(x, c)) return true;
    S_FLOAT_VECTOR4 p;
    if (!Kind<X>::Closest(x, c, p)) return false;
    return sphere.radius * sphere.radius > GeoLengthSquared(GeoSub(p, c));
}

template <typename X>
bool ClosestPoints(S_FLOAT_VECTOR4* outX, S_FLOAT_VECTOR4* outSphere, const X& x, const Sphere& sphere) {
    const S_FLOAT_VECTOR4& c = sphere.centre;
    S_FLOAT_VECTOR4 p;
    if (Kind<X>::Contains(x, c) || !Kind<X>::Closest(x, c, p)) return false;
    S_FLOAT_VECTOR4 d = GeoWithW(GeoSub(p, c), 0.0f);
    const float D = GeoLengthSquared(d);
    if (!(D > sphere.radius * sphere.radius)) return false;
    // D > r² ≥ 0, so d is not within the tolerance on every axis unless the radius is tiny:
    // then the direction goes towards the primitive's inside, or up when that is the centre.
    if (GeoNearZero3(d, GeometryTolerance)) {
        d = GeoWithW(GeoSub(Kind<X>::Inner(x), c), 0.0f);
        if (GeoNearZero3(d, GeometryTolerance)) d = GeoVec(0.0f, 1.0f, 0.0f);
    }
    Finish(outX, outSphere, p, sphere, d, nullptr);
    return true;
}

template <typename X>
bool Penetration(S_FLOAT_VECTOR4* outX, S_FLOAT_VECTOR4* outSphere, const X& x, const Sphere& sphere,
                 S_FLOAT_VECTOR4* normalOut) {
    const S_FLOAT_VECTOR4& c = sphere.centre;
    S_FLOAT_VECTOR4 p;
    if (!Kind<X>::Closest(x, c, p)) return false;
    S_FLOAT_VECTOR4 d = GeoWithW(GeoSub(p, c), 0.0f);
    if (Kind<X>::Contains(x, c)) {
        d = GeoNegate3(d);
    } else if (!(GeoLengthSquared(d) < sphere.radius * sphere.radius)) {
        return false;
    }
    if (GeoNearZero3(d, GeometryTolerance)) {
        d = GeoWithW(GeoSub(Kind<X>::Inner(x), c), 0.0f);
        if (GeoNearZero3(d, GeometryTolerance)) d = GeoVec(0.0f, 1.0f, 0.0f);
    }
    Finish(outX, outSphere, p, sphere, d, normalOut);
    return true;
}

bool TrianglePenetration(S_FLOAT_VECTOR4* outTriangle, S_FLOAT_VECTOR4* outSphere, const Triangle& triangle,
                         const Sphere& sphere, S_FLOAT_VECTOR4* normalOut) {
    const S_FLOAT_VECTOR4& c = sphere.centre;
    const float height = PlaneDistance(triangle.plane, c);
    if (!(height * height <= sphere.radius * sphere.radius)) return false;
    const S_FLOAT_VECTOR4 p = TriangleClosestPoint(triangle, c);
    S_FLOAT_VECTOR4 d = GeoWithW(GeoSub(p, c), 0.0f);
    if (!(GeoLengthSquared(d) < sphere.radius * sphere.radius)) return false;
    if (GeoNearZero3(d, GeometryTolerance)) d = GeoNegate3(GeoWithW(PlaneNormal(triangle.plane), 0.0f));
    Finish(outTriangle, outSphere, p, sphere, d, normalOut);
    return true;
}

// The sphere-first penetration: outputs exchanged, normal negated.
template <typename X, bool (*F)(S_FLOAT_VECTOR4*, S_FLOAT_VECTOR4*, const X&, const Sphere&, S_FLOAT_VECTOR4*)>
bool SphereFirst(S_FLOAT_VECTOR4* outSphere, S_FLOAT_VECTOR4* outX, const Sphere& sphere, const X& x,
                 S_FLOAT_VECTOR4* normalOut) {
    if (!F(outX, outSphere, x, sphere, normalOut)) return false;
    if (normalOut != nullptr) *normalOut = GeoNegate3(*normalOut);
    return true;
}

} // namespace sphere_pairs

namespace sp = sphere_pairs;

// The three questions of one kind against a sphere, primitive first.
#define JXGL_SPHERE_PAIR(Record, Prefix)                                                                   \
    bool Prefix##OverlapsSphere(const Record& x, const Sphere& sphere) { return sp::Overlaps(x, sphere); } \
    bool Prefix##SphereClosestPoints(S_FLOAT_VECTOR4* outX, S_FLOAT_VECTOR4* outSphere, const Record& x,   \
                                     const Sphere& sphere) {                                              \
        return sp::ClosestPoints(outX, outSphere, x, sphere);                                             \
    }
#define JXGL_SPHERE_PENETRATION(Record, Prefix)                                                            \
    bool Prefix##SpherePenetration(S_FLOAT_VECTOR4* outX, S_FLOAT_VECTOR4* outSphere, const Record& x,     \
                                   const Sphere& sphere, S_FLOAT_VECTOR4* normalOut) {                    \
        return sp::Penetration(outX, outSphere, x, sphere, normalOut);                                    \
    }
// The sphere-first forms of the pair tables: shapes and outputs exchanged, the normal negated.
#define JXGL_SPHERE_FIRST(Record, Prefix)                                                                  \
    bool SphereOverlaps##Prefix(const Sphere& sphere, const Record& x) { return sp::Overlaps(x, sphere); } \
    bool Sphere##Prefix##ClosestPoints(S_FLOAT_VECTOR4* outSphere, S_FLOAT_VECTOR4* outX,                  \
                                       const Sphere& sphere, const Record& x) {                           \
        return sp::ClosestPoints(outX, outSphere, x, sphere);                                             \
    }                                                                                                      \
    bool Sphere##Prefix##Penetration(S_FLOAT_VECTOR4* outSphere, S_FLOAT_VECTOR4* outX, const Sphere& sphere, \
                                     const Record& x, S_FLOAT_VECTOR4* normalOut) {                       \
        return sp::SphereFirst<Record, Prefix##SpherePenetration>(outSphere, outX, sphere, x, normalOut);  \
    }

JXGL_SPHERE_PAIR(Aabb, Aabb)
JXGL_SPHERE_PAIR(Obb, Obb)
JXGL_SPHERE_PAIR(Capsule, Capsule)
JXGL_SPHERE_PAIR(Cylinder, Cylinder)
JXGL_SPHERE_PAIR(ConvexPrimitive, Convex)
JXGL_SPHERE_PAIR(Sphere, Sphere)
JXGL_SPHERE_PAIR(Triangle, Triangle)
JXGL_SPHERE_PENETRATION(Aabb, Aabb)
JXGL_SPHERE_PENETRATION(Obb, Obb)
JXGL_SPHERE_PENETRATION(Capsule, Capsule)
JXGL_SPHERE_PENETRATION(Cylinder, Cylinder)
JXGL_SPHERE_PENETRATION(ConvexPrimitive, Convex)
JXGL_SPHERE_PENETRATION(Sphere, Sphere)

bool TriangleSpherePenetration(S_FLOAT_VECTOR4* outTriangle, S_FLOAT_VECTOR4* outSphere, const Triangle& triangle,
                               const Sphere& sphere, S_FLOAT_VECTOR4* normalOut) {
    return sp::TrianglePenetration(outTriangle, outSphere, triangle, sphere, normalOut);
}

JXGL_SPHERE_FIRST(Capsule, Capsule)
JXGL_SPHERE_FIRST(Cylinder, Cylinder)
JXGL_SPHERE_FIRST(ConvexPrimitive, Convex)
JXGL_SPHERE_FIRST(Triangle, Triangle)

#undef JXGL_SPHERE_PAIR
#undef JXGL_SPHERE_PENETRATION
#undef JXGL_SPHERE_FIRST

using pair_contact::ContactOf;

int32_t ObbSphereContact(CollisionContact& contact, const Obb& box, const Sphere& sphere) {
    return ContactOf<ObbSpherePenetration, ObbContactFeature, SphereContactFeature>(contact, box, sphere);
}
int32_t SphereSphereContact(CollisionContact& contact, const Sphere& first, const Sphere& second) {
    return ContactOf<SphereSpherePenetration, SphereContactFeature, SphereContactFeature>(contact, first, second);
}
int32_t SphereCapsuleContact(CollisionContact& contact, const Sphere& sphere, const Capsule& capsule) {
    return ContactOf<SphereCapsulePenetration, SphereContactFeature, CapsuleContactFeature>(contact, sphere, capsule);
}
int32_t SphereCylinderContact(CollisionContact& contact, const Sphere& sphere, const Cylinder& cylinder) {
    return ContactOf<SphereCylinderPenetration, SphereContactFeature, CylinderContactFeature>(contact, sphere,
                                                                                               cylinder);
}
int32_t ObbTriangleContact(CollisionContact& contact, const Obb& box, const Triangle& triangle) {
    return ContactOf<ObbTrianglePenetration, ObbContactFeature, TriangleContactFeature>(contact, box, triangle);
}
int32_t CapsuleTriangleContact(CollisionContact& contact, const Capsule& capsule, const Triangle& triangle) {
    return ContactOf<CapsuleTrianglePenetration, CapsuleContactFeature, TriangleContactFeature>(contact, capsule,
                                                                                                 triangle);
}
int32_t CylinderTriangleContact(CollisionContact& contact, const Cylinder& cylinder, const Triangle& triangle) {
    return ContactOf<CylinderTrianglePenetration, CylinderContactFeature, TriangleContactFeature>(contact, cylinder,
                                                                                                   triangle);
}
int32_t SphereTriangleContact(CollisionContact& contact, const Sphere& sphere, const Triangle& triangle) {
    return ContactOf<SphereTrianglePenetration, SphereContactFeature, TriangleContactFeature>(contact, sphere, triangle);
}
int32_t TriangleTriangleContact(CollisionContact& contact, const Triangle& first, const Triangle& second) {
    return ContactOf<TriangleTrianglePenetration, TriangleContactFeature, TriangleContactFeature>(contact, first,
                                                                                                   second);
}

} // namespace jxgl
