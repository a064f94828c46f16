// Convex primitive contact generators.
#include "engine/physics/geometry/pairs/convex_contacts.h"

#include "engine/physics/geometry/hull/hull_data.h"
#include "engine/physics/geometry/pairs/contact_features.h"
#include "engine/physics/geometry/pairs/convex_frame.h"

namespace jxgl {

namespace convex_contacts {

// A primitive side's key from its own feature function.
void PrimitiveFeature(ShapeFeatureKey& key, const Obb& s, const CollisionContact& c) {
    ObbContactFeature(key, s, GeoWithW(c.pointA, 0.0f), c.normal);
}
void PrimitiveFeature(ShapeFeatureKey& key, const Sphere& s, const CollisionContact& c) {
    SphereContactFeature(key, s, GeoWithW(c.pointA, 0.0f), c.normal);
}
void PrimitiveFeature(ShapeFeatureKey& key, const Cylinder& s, const CollisionContact& c) {
    CylinderContactFeature(key, s, GeoWithW(c.pointA, 0.0f), c.normal);
}
void PrimitiveFeature(ShapeFeatureKey& key, const Capsule& s, const CollisionContact& c) {
    CapsuleContactFeature(key, s, GeoWithW(c.pointA, 0.0f), c.normal);
}
void PrimitiveFeature(ShapeFeatureKey& key, const Triangle& s, const CollisionContact& c) {
    TriangleContactFeature(key, s, GeoWithW(c.pointA, 0.0f), c.normal);
}

template <typename Record>
int32_t Generate(ContactManifold& manifold, const Record& other, const ConvexPrimitive& convex) {
    CollisionContact& contact = manifold.contacts[0];
    CPortalSolver solver;
    S_FLOAT_VECTOR4 normal{};
    if (!convex_frame::InConvexFrame(other, convex, solver, [&](CPortalSolver& s) { return s.Penetrate(&normal); }))
        return 0;
    contact.pointA = convex_frame::ToWorldPoint(convex, solver.pointA);
    contact.pointB = convex_frame::ToWorldPoint(convex, solver.pointB);
    contact.normal = convex_frame::ToWorldNormal(convex, normal);
    if constexpr (std::is_same_v<Record, ConvexPrimitive>) {
        contact.featureA = HullFeatureFromPortal(*other.hull, solver.vertexA[1], solver.vertexA[2], solver.vertexA[3]);
    } else {
        PrimitiveFeature(contact.featureA, other, contact);
        if (FeatureKeyType(contact.featureA) == kFeatureVertex) contact.featureA &= (uint64_t{1} << 22) - 1;
    }
    contact.featureB = HullFeatureFromPortal(*convex.hull, solver.vertexB[1], solver.vertexB[2], solver.vertexB[3]);
    manifold.count = 1;
    return 1;
}

uint64_t EdgeCode(int32_t a, int32_t b) { return MakeFeatureKey(kFeatureEdge, uint64_t(a), uint64_t(b)); }

} // namespace convex_contacts

ShapeFeatureKey HullFeatureFromPortal(const HullData& hull, int32_t i1, int32_t i2, int32_t i3) {
    using convex_contacts::EdgeCode;
    const int32_t vertices = int32_t(hull.VertexCount());
    const auto unset = [&](int32_t i) { return i < 0 || i >= vertices; };
    if (unset(i1)) return MakeFeatureKey(kFeatureVertex, 0);
    if (unset(i2) || i2 == i1) {
        if (unset(i3) || i3 == i2 || i3 == i1) return MakeFeatureKey(kFeatureVertex, uint64_t(i1));
        return EdgeCode(i1, i3);
    }
    if (unset(i3) || i3 == i1 || i3 == i2) return EdgeCode(i1, i2);
    int32_t f[3] = {i1, i2, i3};
    if (i2 < i1 && i2 < i3) {
        f[0] = i2, f[1] = i3, f[2] = i1;
    } else if (i3 < i1 && i3 < i2) {
        f[0] = i3, f[1] = i1, f[2] = i2;
    }
    const S_FLOAT_VECTOR4 &t0 = hull.Vertex(uint32_t(f[0])), &t1 = hull.Vertex(uint32_t(f[1])),
                          &t2 = hull.Vertex(uint32_t(f[2]));
    if (!TriangleIsValid(GeoWithW(t0, 0.0f), GeoWithW(t1, 0.0f), GeoWithW(t2, 0.0f))) {
        int32_t a = f[0], b = f[1];
        float best = GeoLength(GeoSub(t1, t0));
        if (GeoLength(GeoSub(t2, t0)) > best) a = f[0], b = f[2], best = GeoLength(GeoSub(t2, t0));
        if (GeoLength(GeoSub(t2, t1)) > best) a = f[1], b = f[2];
        return EdgeCode(a, b);
    }
    return kFeatureHullTriangle | uint64_t(uint16_t(f[0])) << 8 | uint64_t(uint16_t(f[1])) << 24 |
           uint64_t(uint16_t(f[2])) << 40;
}

int32_t ObbConvexContact(ContactManifold& manifold, const Obb& box, const ConvexPrimitive& convex) {
    return convex_contacts::Generate(manifold, box, convex);
}
int32_t SphereConvexContact(ContactManifold& manifold, const Sphere& sphere, const ConvexPrimitive& convex) {
    return convex_contacts::Generate(manifold, sphere, convex);
}
int32_t CylinderConvexContact(ContactManifold& manifold, const Cylinder& cylinder, const ConvexPrimitive& convex) {
    return convex_contacts::Generate(manifold, cylinder, convex);
}
int32_t CapsuleConvexContact(ContactManifold& manifold, const Capsule& capsule, const ConvexPrimitive& convex) {
    return convex_contacts::Generate(manifold, capsule, convex);
}
int32_t TriangleConvexContact(ContactManifold& manifold, const Triangle& triangle, const ConvexPrimitive& convex) {
    return convex_contacts::Generate(manifold, triangle, convex);
}
int32_t ConvexConvexContact(ContactManifold& manifold, const ConvexPrimitive& first, const ConvexPrimitive& convex) {
    return convex_contacts::Generate(manifold, first, convex);
}
int32_t ConvexTriangleContact(ContactManifold& manifold, const ConvexPrimitive& convex, const Triangle& triangle) {
    const int32_t count = TriangleConvexContact(manifold, triangle, convex);
    for (int32_t i = 0; i < count; ++i) FlipContact(manifold.contacts[i]);
    return count;
}

} // namespace jxgl
