// Frustum culling tests; see frustum_culling.h.

#include "engine/physics/culling/frustum_culling.h"

#include "engine/physics/geometry/box_triangle.h"
#include "engine/physics/geometry/mesh/collision_mesh.h"
#include "engine/physics/geometry/geometry_vector.h"
#include "engine/physics/geometry/primitive_queries.h"
#include "engine/physics/geometry/primitive_setup.h"
#include "engine/physics/geometry/segment_capsule_pairs.h"

#include <algorithm>
#include <cfloat>

namespace jxgl {

namespace frustum_culling {

constexpr int kPlaneVisitOrder[6] = {0, 1, 4, 2, 3, 5};
constexpr int kCornerPlanes[8][3] = {{4, 0, 3}, {4, 1, 3}, {5, 1, 3}, {5, 0, 3}, {4, 0, 2}, {4, 1, 2}, {5, 1, 2}, {5, 0, 2}};
constexpr int kFaceTriangles[12][3] = {{0, 1, 2}, {0, 2, 3}, {0, 4, 5}, {0, 5, 1}, {0, 4, 7}, {0, 7, 3},
                                       {7, 6, 2}, {7, 2, 3}, {1, 5, 6}, {1, 6, 2}, {4, 5, 6}, {4, 6, 7}};

S_FLOAT_VECTOR4 Inward(const Plane& p) { return {-p.nx, -p.ny, -p.nz, 0.0f}; }

// False when the support point along −n of some plane lies beyond it.
template <class Support>
bool SupportPlaneTest(const Frustum& frustum, Support support) {
    for (int i : kPlaneVisitOrder) {
        const Plane& p = frustum.planes[i];
        if (PlaneDistance(p, support(Inward(p))) > 0.0f) return false;
    }
    return true;
}

bool CentreInside(const Frustum& frustum, const S_FLOAT_VECTOR4& c) {
    for (const Plane& p : frustum.planes)
        if (PlaneDistance(p, c) > 0.0f) return false;
    return true;
}

} // namespace frustum_culling

namespace fc = frustum_culling;

S_FLOAT_VECTOR4 FrustumSupport(const Frustum& frustum, const S_FLOAT_VECTOR4& dir) {
    const auto along = [&](int i) { return GeoDot(PlaneNormal(frustum.planes[i]), dir); };
    const int side = along(1) > along(0) ? 1 : 0;
    const int vertical = along(2) > along(3) ? 2 : 3;
    const S_FLOAT_VECTOR4 a = FrustumPlanesCorner(frustum, side, vertical, 4);
    const S_FLOAT_VECTOR4 b = FrustumPlanesCorner(frustum, side, vertical, 5);
    return GeoDot(a, dir) > GeoDot(b, dir) ? a : b;
}

Segment FrustumEdgeSegment(const Frustum& frustum, int i, int j) {
    const int m = 6 - 2 * (i / 2) - 2 * (j / 2);
    Segment s;
    s.p0 = GeoWithW(FrustumPlanesCorner(frustum, i, j, m), 0.0f);
    s.p1 = GeoWithW(FrustumPlanesCorner(frustum, i, j, m + 1), 0.0f);
    return s;
}

void FrustumGetCornerBounds(const Frustum& frustum, Aabb* box, S_FLOAT_VECTOR4* corners) {
    S_FLOAT_VECTOR4 c[8];
    FrustumComputeCorners(frustum, c);
    box->max = {-FLT_MAX, -FLT_MAX, -FLT_MAX, 0.0f};
    box->min = {FLT_MAX, FLT_MAX, FLT_MAX, 0.0f};
    for (const S_FLOAT_VECTOR4& p : c) {
        box->max = {std::max(box->max.x, p.x), std::max(box->max.y, p.y), std::max(box->max.z, p.z), 0.0f};
        box->min = {std::min(box->min.x, p.x), std::min(box->min.y, p.y), std::min(box->min.z, p.z), 0.0f};
    }
    AabbEnsureNonEmpty(*box);
    if (corners != nullptr)
        for (int k = 0; k < 8; ++k) corners[k] = c[k];
}

void FrustumFaceTriangles(const Frustum& frustum, Triangle out[12]) {
    S_FLOAT_VECTOR4 c[8];
    FrustumComputeCorners(frustum, c);
    for (S_FLOAT_VECTOR4& p : c) p.w = 0.0f;
    for (int t = 0; t < 12; ++t) {
        out[t].a = c[fc::kFaceTriangles[t][0]];
        out[t].b = c[fc::kFaceTriangles[t][1]];
        out[t].c = c[fc::kFaceTriangles[t][2]];
        TriangleUpdatePlane(out[t]);
    }
}

bool FrustumTouchesAabb(const Frustum& frustum, const Aabb& box) { return AabbTouchesFrustum(box, frustum); }

bool CapsuleTouchesFrustum(const Capsule& capsule, const Frustum& frustum) {
    return fc::SupportPlaneTest(frustum, [&](const S_FLOAT_VECTOR4& d) { return CapsuleSupport(capsule, d); });
}

bool CylinderTouchesFrustum(const Cylinder& cylinder, const Frustum& frustum) {
    return fc::SupportPlaneTest(frustum, [&](const S_FLOAT_VECTOR4& d) { return CylinderSupport(cylinder, d); });
}

bool FrustumTouchesCylinder(const Frustum& frustum, const Cylinder& cylinder) {
    return CylinderTouchesFrustum(cylinder, frustum);
}

bool SphereTouchesFrustum(const Sphere& sphere, const Frustum& frustum) {
    return fc::SupportPlaneTest(frustum, [&](const S_FLOAT_VECTOR4& d) { return SphereSupport(sphere, d); });
}

bool FrustumTouchesTriangle(const Frustum& frustum, const Triangle& triangle) {
    return fc::SupportPlaneTest(frustum, [&](const S_FLOAT_VECTOR4& d) { return TriangleSupport(triangle, d); });
}

bool MeshTouchesFrustum(const CollisionMesh& mesh, const Frustum& frustum) {
    if (mesh.mesh == nullptr) return false;
    bool placed = true;
    const bool touches = fc::SupportPlaneTest(frustum, [&](const S_FLOAT_VECTOR4& d) {
        S_FLOAT_VECTOR4 far{};
        if (!CollisionMeshSupport(mesh, d, far)) placed = false;
        return far;
    });
    return placed && touches;
}

bool FrustumIntersectsAabb(const Frustum& frustum, const Aabb& box, bool exact) {
    if (!AabbTouchesFrustum(box, frustum)) return false;
    if (FrustumSupport(frustum, {1, 0, 0, 0}).x < box.min.x) return false;
    if (FrustumSupport(frustum, {0, 1, 0, 0}).y < box.min.y) return false;
    if (FrustumSupport(frustum, {0, 0, 1, 0}).z < box.min.z) return false;
    if (FrustumSupport(frustum, {-1, 0, 0, 0}).x > box.max.x) return false;
    if (FrustumSupport(frustum, {0, -1, 0, 0}).y > box.max.y) return false;
    if (FrustumSupport(frustum, {0, 0, -1, 0}).z > box.max.z) return false;
    if (!exact) return true;
    Triangle faces[12];
    FrustumFaceTriangles(frustum, faces);
    for (const Triangle& t : faces)
        if (AabbOverlapsTriangle(box, t)) return true;
    const S_FLOAT_VECTOR4 centre = GeoScale(GeoAdd(box.max, box.min), 0.5f);
    return fc::CentreInside(frustum, centre);
}

bool FrustumIntersectsObb(const Frustum& frustum, const Obb& box, bool exact) {
    for (const Plane& p : frustum.planes)
        if (PlaneDistance(p, ObbSupport(box, fc::Inward(p))) > 0.0f) return false;
    for (int face = 0; face < 6; ++face) {
        const Plane p = ObbGetFacePlane(box, face);
        if (PlaneDistance(p, FrustumSupport(frustum, fc::Inward(p))) > 0.0f) return false;
    }
    if (!exact) return true;
    Triangle faces[12];
    FrustumFaceTriangles(frustum, faces);
    for (const Triangle& t : faces)
        if (ObbOverlapsTriangle(box, t)) return true;
    return fc::CentreInside(frustum, box.centre);
}

bool FrustumIntersectsCapsule(const Frustum& frustum, const Capsule& capsule, bool exact) {
    const Segment s = CapsuleGetSegment(capsule);
    int inside = 0;
    for (const Plane& p : frustum.planes) {
        const float o = PlaneDistance(p, s.p0), l = PlaneDistance(p, s.p1);
        if (o <= 0.0f && l <= 0.0f) {
            ++inside;
        } else if (o > 0.0f && l > 0.0f && capsule.radius <= std::min(o, l)) {
            return false;
        }
    }
    if (inside == 6) return true;
    if (!exact) return CapsuleTouchesFrustum(capsule, frustum);
    Triangle faces[12];
    FrustumFaceTriangles(frustum, faces);
    for (const Triangle& t : faces) {
        if (SegmentCrossesTriangle(s, t)) return true;
        S_FLOAT_VECTOR4 onTriangle{}, onSegment{};
        TriangleSegmentClosestPoints(&onTriangle, &onSegment, t, s);
        if (GeoLengthSquared(GeoSub(onTriangle, onSegment)) <= capsule.radius * capsule.radius) return true;
    }
    return false;
}

bool FrustumIntersectsSphere(const Frustum& frustum, const Sphere& sphere, bool) {
    int near[6];
    int count = 0;
    for (int i = 0; i < 6; ++i) {
        const Plane& p = frustum.planes[i];
        const float distance = PlaneDistance(p, SphereSupport(sphere, fc::Inward(p)));
        if (distance > 0.0f) return false;
        if (distance >= -sphere.radius) near[count++] = i;
    }
    const float r2 = sphere.radius * sphere.radius;
    if (count == 2) {
        // Only planes of different pairs meet in an edge; a malformed frustum gets the plane test.
        if (near[0] / 2 == near[1] / 2) return true;
        const S_FLOAT_VECTOR4 q = SegmentClosestPoint(FrustumEdgeSegment(frustum, near[0], near[1]), sphere.centre);
        return GeoLengthSquared(GeoSub(q, sphere.centre)) <= r2;
    }
    if (count == 3) {
        const S_FLOAT_VECTOR4 q = FrustumPlanesCorner(frustum, near[0], near[1], near[2]);
        return GeoLengthSquared(GeoSub(GeoWithW(q, 0.0f), GeoWithW(sphere.centre, 0.0f))) <= r2;
    }
    return true;
}

} // namespace jxgl
