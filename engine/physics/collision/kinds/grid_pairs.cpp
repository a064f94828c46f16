// Shapes against a height grid; see grid_pairs.h. One body per question, repeated per shape
// kind through GridKind<Record>, which names the kind's lowest points and triangle tests.
#include "engine/physics/collision/kinds/grid_pairs.h"

#include "engine/core/math/vector_math.h"
#include "engine/physics/geometry/box_triangle.h"
#include "engine/physics/geometry/geometry_vector.h"
#include "engine/physics/geometry/hull/convex_hull.h"
#include "engine/physics/geometry/mesh/collision_mesh.h"
#include "engine/physics/geometry/pairs/contact_features.h"
#include "engine/physics/geometry/pairs/convex_pairs.h"
#include "engine/physics/geometry/pairs/cylinder_pairs.h"
#include "engine/physics/geometry/pairs/mesh_pairs.h"
#include "engine/physics/geometry/pairs/plane_families.h"
#include "engine/physics/geometry/pairs/sphere_pairs.h"
#include "engine/physics/geometry/primitive_queries.h"
#include "engine/physics/geometry/primitive_setup.h"
#include "engine/physics/geometry/segment_capsule_pairs.h"
#include "engine/physics/geometry/triangle_triangle.h"
#include "engine/physics/grid/height_grid_patch.h"

#include <cfloat>
#include <cmath>
#include <initializer_list>

namespace jxgl {

namespace grid_pairs {

using V4 = S_FLOAT_VECTOR4;
const V4 kDown{0.0f, -1.0f, 0.0f, 0.0f};

// Up to four lowest points of a shape (world).
struct Lowest {
    V4 points[4];
    uint64_t count = 0;
};

Lowest FromFeature(const SupportFeature& f) {
    Lowest out;
    out.count = f.count > 4 ? 4 : f.count;
    for (uint64_t i = 0; i < out.count; ++i) out.points[i] = f.points[i];
    return out;
}

V4 Translation(const PlacedPrimitive& x) { return GeoWithW(x.placement.r[3], 0.0f); }

template <typename Placed>
Placed AtOrigin(const Placed& x) {
    Placed moved = x;
    moved.placement.r[3] = {0.0f, 0.0f, 0.0f, 1.0f};
    return moved;
}

template <typename X>
struct GridKind;

template <>
struct GridKind<Obb> {
    static V4 Reference(const Obb& x) { return x.centre; }
    static Obb Moved(const Obb& x, const V4&) {
        Obb m = x;
        m.centre = {0.0f, 0.0f, 0.0f, 0.0f};
        return m;
    }
    static Lowest LowestPoints(const Obb& x) { return FromFeature(ObbGetSupportFace(x, kDown)); }
    static bool TriClosest(V4& a, V4& b, const Obb& x, const Triangle& t) { return ObbTriangleClosestPoints(&a, &b, x, t); }
    static bool TriOverlap(const Obb& x, const Triangle& t) { return ObbOverlapsTriangle(x, t); }
    static bool TriPenetration(V4& a, V4& b, const Obb& x, const Triangle& t) {
        return ObbTrianglePenetration(&a, &b, x, t, nullptr);
    }
    static bool PlaneOverlap(const Obb& x, const Plane& p) { return ObbOverlapsPlane(x, p); }
};

template <>
struct GridKind<Sphere> {
    static V4 Reference(const Sphere& x) { return x.centre; }
    static Sphere Moved(const Sphere& x, const V4&) { return Sphere{{0.0f, 0.0f, 0.0f, 0.0f}, x.radius}; }
    static Lowest LowestPoints(const Sphere& x) { return FromFeature(SphereGetSupportFeature(x, kDown)); }
    static bool TriClosest(V4& a, V4& b, const Sphere& x, const Triangle& t) {
        return SphereTriangleClosestPoints(&a, &b, x, t);
    }
    static bool TriOverlap(const Sphere& x, const Triangle& t) { return SphereOverlapsTriangle(x, t); }
    static bool TriPenetration(V4& a, V4& b, const Sphere& x, const Triangle& t) {
        return SphereTrianglePenetration(&a, &b, x, t, nullptr);
    }
    static bool PlaneOverlap(const Sphere& x, const Plane& p) { return SphereOverlapsPlane(x, p); }
};

template <typename Axis>
Axis AxisAtOrigin(const Axis& x) {
    Axis m = x;
    m.centre = {0.0f, 0.0f, 0.0f, 0.0f};
    return m;
}

template <>
struct GridKind<Cylinder> {
    static V4 Reference(const Cylinder& x) { return x.centre; }
    static Cylinder Moved(const Cylinder& x, const V4&) { return AxisAtOrigin(x); }
    static Lowest LowestPoints(const Cylinder& x) { return FromFeature(CylinderGetSupportFeature(x, kDown)); }
    static bool TriClosest(V4& a, V4& b, const Cylinder& x, const Triangle& t) {
        return CylinderTriangleClosestPoints(&a, &b, x, t);
    }
    static bool TriOverlap(const Cylinder& x, const Triangle& t) { return TriangleCylinderOverlap(t, x); }
    static bool TriPenetration(V4& a, V4& b, const Cylinder& x, const Triangle& t) {
        return CylinderTrianglePenetration(&a, &b, x, t, nullptr);
    }
    static bool PlaneOverlap(const Cylinder& x, const Plane& p) { return CylinderOverlapsPlane(x, p); }
};

template <>
struct GridKind<Capsule> {
    static V4 Reference(const Capsule& x) { return x.centre; }
    static Capsule Moved(const Capsule& x, const V4&) { return AxisAtOrigin(x); }
    static Lowest LowestPoints(const Capsule& x) {
        const CapsuleExtremePoints e = GetCapsuleExtremePoints(x, kDown);
        Lowest out;
        out.count = e.count;
        for (uint64_t i = 0; i < e.count; ++i) out.points[i] = e.points[i];
        return out;
    }
    static bool TriClosest(V4& a, V4& b, const Capsule& x, const Triangle& t) {
        return CapsuleTriangleClosestPoints(&a, &b, x, t);
    }
    static bool TriOverlap(const Capsule& x, const Triangle& t) { return CapsuleTriangleOverlap(x, t); }
    static bool TriPenetration(V4& a, V4& b, const Capsule& x, const Triangle& t) {
        return CapsuleTrianglePenetration(&a, &b, x, t, nullptr);
    }
    static bool PlaneOverlap(const Capsule& x, const Plane& p) { return CapsuleOverlapsPlane(x, p); }
};

template <>
struct GridKind<Triangle> {
    static V4 Reference(const Triangle& x) { return GeoScale(GeoAdd(GeoAdd(x.a, x.b), x.c), 0.33333334f); }
    static Triangle Moved(const Triangle& x, const V4& offset) {
        Triangle m = x;
        TriangleTranslate(m, offset);
        return m;
    }
    static Lowest LowestPoints(const Triangle& x) {
        Lowest out;
        out.points[0] = x.a;
        out.points[1] = x.b;
        out.points[2] = x.c;
        out.count = 3;
        return out;
    }
    static bool TriClosest(V4& a, V4& b, const Triangle& x, const Triangle& t) {
        return TriangleTriangleClosestPoints(&a, &b, x, t);
    }
    static bool TriOverlap(const Triangle& x, const Triangle& t) { return TriangleOverlapsTriangle(x, t); }
    static bool TriPenetration(V4& a, V4& b, const Triangle& x, const Triangle& t) {
        return TriangleTrianglePenetration(&a, &b, x, t, nullptr);
    }
    static bool PlaneOverlap(const Triangle& x, const Plane& p) { return TriangleOverlapsPlane(x, p); }
};

template <>
struct GridKind<ConvexPrimitive> {
    static V4 Reference(const ConvexPrimitive& x) { return Translation(x); }
    static ConvexPrimitive Moved(const ConvexPrimitive& x, const V4&) { return AtOrigin(x); }
    static Lowest LowestPoints(const ConvexPrimitive& x) {
        Lowest out;
        HullFeature f{};
        if (!ConvexPrimitiveFaceFeature(x, kDown, f)) return out;
        out.count = f.count > 3 ? 3 : f.count;
        for (uint64_t i = 0; i < out.count; ++i) out.points[i] = f.points[i];
        return out;
    }
    static bool TriClosest(V4& a, V4& b, const ConvexPrimitive& x, const Triangle& t) {
        return ConvexTriangleClosestPoints(a, b, x, t);
    }
    static bool TriOverlap(const ConvexPrimitive& x, const Triangle& t) { return ConvexOverlapsTriangle(x, t); }
    static bool TriPenetration(V4& a, V4& b, const ConvexPrimitive& x, const Triangle& t) {
        return ConvexTrianglePenetration(a, b, x, t, nullptr);
    }
    static bool PlaneOverlap(const ConvexPrimitive& x, const Plane& p) { return ConvexOverlapsPlane(x, p); }
};

// The mesh answers through the triangle-versus-mesh queries with the outputs exchanged.
template <>
struct GridKind<CollisionMesh> {
    static V4 Reference(const CollisionMesh& x) { return Translation(x); }
    static CollisionMesh Moved(const CollisionMesh& x, const V4&) { return AtOrigin(x); }
    static Lowest LowestPoints(const CollisionMesh& x) {
        Lowest out;
        V4 lowest;
        Triangle t{};
        if (!CollisionMeshSupportTriangle(x, kDown, lowest, t)) return out;
        for (const V4* v : {&t.a, &t.b, &t.c}) {
            const V4 local = GeoWithW(*v, 1.0f);
            V4 world;
            TransformVector4(&world, &x.placement, &local);
            out.points[out.count++] = GeoWithW(world, 0.0f);
        }
        return out;
    }
    static bool TriClosest(V4& a, V4& b, const CollisionMesh& x, const Triangle& t) {
        return MeshClosestPoints(&b, &a, t, x);
    }
    static bool TriOverlap(const CollisionMesh& x, const Triangle& t) { return MeshOverlap(t, x); }
    static bool TriPenetration(V4& a, V4& b, const CollisionMesh& x, const Triangle& t) {
        return MeshPenetration(&b, &a, t, x, nullptr);
    }
    static bool PlaneOverlap(const CollisionMesh& x, const Plane& p) { return MeshOverlapsPlane(x, p); }
};

// The lowest of the points, the first on ties.
V4 LowestOf(const Lowest& l) {
    uint64_t best = 0;
    for (uint64_t i = 1; i < l.count; ++i) {
        if (l.points[i].y < l.points[best].y) best = i;
    }
    return l.points[best];
}

// The triangles around the lowest point moved into the frame centred on the shape, with the
// moved shape; the count (0: nothing to test).
template <typename X>
int Gather(const X& shape, const HeightGrid& grid, X& moved, V4& offset, Triangle triangles[18]) {
    if (grid.data == nullptr) return 0;
    const Lowest lowest = GridKind<X>::LowestPoints(shape);
    if (lowest.count == 0) return 0;
    const int count = CollectGridTrianglesBelow(grid, LowestOf(lowest), triangles);
    offset = GeoWithW(GeoNegate3(GridKind<X>::Reference(shape)), 0.0f);
    moved = GridKind<X>::Moved(shape, offset);
    for (int i = 0; i < count; ++i) TriangleTranslate(triangles[i], offset);
    return count;
}

template <typename X>
bool Overlap(const X& shape, const HeightGrid& grid) {
    X moved;
    V4 offset;
    Triangle triangles[18];
    const int count = Gather(shape, grid, moved, offset, triangles);
    for (int i = 0; i < count; ++i) {
        if (GridKind<X>::PlaneOverlap(moved, triangles[i].plane) && GridKind<X>::TriOverlap(moved, triangles[i])) {
            return true;
        }
    }
    return false;
}

template <typename X>
bool Closest(V4* outShape, V4* outGrid, const X& shape, const HeightGrid& grid) {
    X moved;
    V4 offset;
    Triangle triangles[18];
    const int count = Gather(shape, grid, moved, offset, triangles);
    // No triangle gathered: no answer rather than a pair of invented points.
    if (count == 0) return false;
    float best = FLT_MAX;
    V4 keptA{}, keptB{};
    for (int i = 0; i < count; ++i) {
        V4 a, b;
        if (!GridKind<X>::TriClosest(a, b, moved, triangles[i])) return false;
        const float d = GeoLengthSquared(GeoWithW(GeoSub(a, b), 0.0f));
        if (d < best) best = d, keptA = a, keptB = b;
    }
    *outShape = GeoWithW(GeoSub(keptA, offset), 1.0f);
    *outGrid = GeoWithW(GeoSub(keptB, offset), 1.0f);
    return true;
}

template <typename X>
bool Penetration(V4* outShape, V4* outGrid, const X& shape, const HeightGrid& grid, V4* normalOut) {
    if (grid.data == nullptr) return false;
    const Lowest lowest = GridKind<X>::LowestPoints(shape);
    float depth = -FLT_MAX;
    bool found = false;
    V4 chosen{}, n{};
    Triangle kept{};
    for (uint64_t i = 0; i < lowest.count; ++i) {
        const V4& p = lowest.points[i];
        float h = 0.0f;
        Triangle t{};
        if (!HeightGridTriangleAndHeight(*grid.data, &h, &t, p.x, p.z)) continue;
        if (!(p.y < h)) continue;
        found = true;
        if (h - p.y > depth) depth = h - p.y, chosen = p, kept = t, n = PlaneNormal(t.plane);
    }
    if (!found) return false;
    V4 P = chosen, Q = GeoMulAdd(chosen, n, depth * n.y), normal = n;
    V4 a, b;
    if (GridKind<X>::TriPenetration(a, b, shape, kept)) {
        const V4 g = GeoWithW(GeoSub(b, a), 0.0f);
        if (g.y > depth) {
            P = a, Q = b;
            if (GeoLength(g) > GeometryTolerance) normal = GeoScale(g, 1.0f / GeoLength(g));
        }
    }
    *outShape = GeoWithW(P, 1.0f);
    *outGrid = GeoWithW(Q, 1.0f);
    // Towards the grid: the direction the grid would have to move to get free.
    if (normalOut != nullptr) *normalOut = GeoWithW(GeoNegate3(normal), 0.0f);
    return true;
}

// --- contacts --------------------------------------------------------------------------------
ShapeFeatureKey GridCellKey(uint64_t cell, int32_t selector) {
    return kFeatureGridCell | ((cell & ((uint64_t{1} << 25) - 1)) << 8) | ((uint64_t(selector) & 0xF) << 33);
}

// The key of a shape point: type 2 with the first index only.
ShapeFeatureKey AsVertexKey(ShapeFeatureKey key) { return ((key & ~uint64_t{0xFF}) | kFeatureVertex) & ((uint64_t{1} << 22) - 1); }

// Drops each candidate point onto the surface; the shape key from `feature`(key, direction
// from the centre, point). Returns the count written (the deepest kept in slot 0 when two or
// more).
template <typename Feature>
int32_t PointContacts(ContactManifold& manifold, const Lowest& candidates, const V4& centre, const HeightGrid& grid,
                      Feature&& feature) {
    if (grid.data == nullptr) return 0;
    int32_t count = 0;
    for (uint64_t i = 0; i < candidates.count && count < 4; ++i) {
        const V4& p = candidates.points[i];
        HeightGridPointQuery q{};
        q.x = p.x;
        q.z = p.z;
        if (!HeightGridQueryPoint(*grid.data, q)) continue;
        if (!(p.y - q.height < 0.0f)) continue;
        CollisionContact& c = manifold.contacts[count++];
        c.pointA = GeoWithW(p, 1.0f);
        c.pointB = GeoWithW(GeoMulAdd(p, q.normal, (q.height - p.y) * q.normal.y), 1.0f);
        c.normal = GeoWithW(GeoNegate3(q.normal), 0.0f);
        c.featureB = GridCellKey(q.cellIndex, q.selector);
        const V4 towards = GeoWithW(GeoSub(p, centre), 0.0f);
        const float length = GeoLength(towards);
        ShapeFeatureKey key = 0;
        feature(key, length > 0.0f ? GeoScale(towards, 1.0f / length) : kDown, GeoWithW(p, 0.0f));
        c.featureA = AsVertexKey(key);
    }
    if (count < 2) return count;
    for (int32_t i = 1; i < count; ++i) {
        const auto gap = [&](int32_t k) {
            return GeoLengthSquared(GeoWithW(GeoSub(manifold.contacts[k].pointA, manifold.contacts[k].pointB), 0.0f));
        };
        if (gap(i) > gap(0)) manifold.contacts[0] = manifold.contacts[i];
    }
    return 1;
}

float ContactGap(const CollisionContact& c) {
    return GeoLengthSquared(GeoWithW(GeoSub(c.pointA, c.pointB), 0.0f));
}

} // namespace grid_pairs

namespace gp_ = grid_pairs;

CapsuleExtremePoints GetCapsuleExtremePoints(const Capsule& capsule, const S_FLOAT_VECTOR4& n) {
    CapsuleExtremePoints out;
    const S_FLOAT_VECTOR4& C = capsule.centre;
    const S_FLOAT_VECTOR4& a = capsule.axis;
    const float h = capsule.halfLength, r = capsule.radius;
    const float c = GeoDot(n, a);
    const S_FLOAT_VECTOR4 v = GeoWithW(GeoMulAdd(n, a, -c), 0.0f);
    const float vLength = GeoLength(v);
    const bool lying = vLength > GeometrySmallTolerance && std::fabs(c) < (r / (2.0f * h)) * 0.034899f;
    if (lying) {
        const S_FLOAT_VECTOR4 side = GeoMulAdd(C, v, r / vLength);
        out.points[out.count++] = GeoWithW(GeoMulAdd(side, a, -h), 0.0f);
        out.points[out.count++] = GeoWithW(GeoMulAdd(side, a, h), 0.0f);
    }
    const S_FLOAT_VECTOR4 F = GeoMulAdd(C, a, c > 0.0f ? h : -h);
    if (!(lying && std::fabs(c) <= GeometryTolerance) && out.count < 4) {
        out.points[out.count++] = GeoWithW(GeoMulAdd(F, n, r), 0.0f);
    }
    // A lying capsule has its two side points; the line from the other end only matters when
    // the capsule is tilted.
    const float t = r * r / (1.0f - c * c);
    if (!lying && !(std::fabs(std::fabs(c) - 1.0f) <= GeometrySmallTolerance) && out.count < 4 && t > 0.0f) {
        const S_FLOAT_VECTOR4 E = GeoMulAdd(C, a, c > 0.0f ? -h : h);
        if (t < 4.0f * h * h + r * r) {
            out.points[out.count++] = GeoWithW(GeoMulAdd(E, n, std::sqrt(t)), 0.0f);
        } else {
            const float B = 2.0f * GeoDot(n, GeoSub(E, F)), J = GeoLengthSquared(n);
            const float K = 4.0f * h * h - r * r;
            const float D = B * B - 4.0f * J * K;
            if (D >= 0.0f && J > 0.0f) {
                float k = (std::sqrt(D) - B) / (2.0f * J);
                if (!(k >= 0.0f)) k = (-B - std::sqrt(D)) / (2.0f * J);
                if (k >= 0.0f) out.points[out.count++] = GeoWithW(GeoMulAdd(E, n, k), 0.0f);
            }
        }
    }
    return out;
}

int CollectGridTrianglesBelow(const HeightGrid& grid, const S_FLOAT_VECTOR4& lowest, Triangle out[18]) {
    if (grid.data == nullptr) return 0;
    // None when the 3 × 3 block of cells around the point lies wholly outside the grid (the
    // point query clamps to the border cell, which would answer for a point far away).
    const HeightGridData& data = *grid.data;
    const HeightGridImageHeader& h = data.Header();
    const float cx = std::floor((lowest.x + data.offsetX) / h.cellSize);
    const float cz = std::floor((lowest.z + data.offsetZ) / h.cellSize);
    if (!(cx + 1.0f >= 0.0f && cx - 1.0f <= float(h.columns) - 1.0f && cz + 1.0f >= 0.0f &&
          cz - 1.0f <= float(h.rows) - 1.0f)) {
        return 0;  // NaN too
    }
    return HeightGridTrianglesAround(data, out, lowest.x, lowest.z);
}

int32_t ObbGridContacts(ContactManifold& manifold, const Obb& box, const HeightGrid& grid) {
    return gp_::PointContacts(manifold, gp_::FromFeature(ObbGetSupportFace(box, gp_::kDown)), box.centre, grid,
                              [&](ShapeFeatureKey& k, const S_FLOAT_VECTOR4& d, const S_FLOAT_VECTOR4& p) {
                                  ObbContactFeature(k, box, p, d);
                              });
}

int32_t CylinderGridContacts(ContactManifold& manifold, const Cylinder& cylinder, const HeightGrid& grid) {
    return gp_::PointContacts(manifold, gp_::FromFeature(CylinderGetSupportFeature(cylinder, gp_::kDown)),
                              cylinder.centre, grid,
                              [&](ShapeFeatureKey& k, const S_FLOAT_VECTOR4& d, const S_FLOAT_VECTOR4& p) {
                                  CylinderContactFeature(k, cylinder, p, d);
                              });
}

int32_t TriangleGridContacts(ContactManifold& manifold, const Triangle& triangle, const HeightGrid& grid) {
    return gp_::PointContacts(manifold, gp_::GridKind<Triangle>::LowestPoints(triangle),
                              gp_::GridKind<Triangle>::Reference(triangle), grid,
                              [&](ShapeFeatureKey& k, const S_FLOAT_VECTOR4& d, const S_FLOAT_VECTOR4& p) {
                                  TriangleContactFeature(k, triangle, p, d);
                              });
}

int32_t SphereGridContact(CollisionContact& contact, const Sphere& sphere, const HeightGrid& grid, uint32_t endId) {
    if (grid.data == nullptr) return 0;
    const S_FLOAT_VECTOR4 L = SphereGetSupportFeature(sphere, gp_::kDown).points[0];
    HeightGridPointQuery q{};
    q.x = L.x;
    q.z = L.z;
    if (!HeightGridQueryPoint(*grid.data, q)) return 0;
    if (!(L.y - q.height < 0.0f)) return 0;
    const S_FLOAT_VECTOR4& c = sphere.centre;
    const S_FLOAT_VECTOR4& m = q.normal;
    const S_FLOAT_VECTOR4 onSurface{L.x, q.height, L.z, 0.0f};
    contact.pointA = GeoWithW(GeoMulAdd(c, m, GeoDot(m, GeoSub(L, c))), 1.0f);
    contact.pointB = GeoWithW(GeoMulAdd(c, m, GeoDot(m, GeoSub(onSurface, c))), 1.0f);
    contact.normal = GeoWithW(GeoNegate3(m), 0.0f);
    contact.featureA = MakeFeatureKey(kFeatureVertex, endId);
    contact.featureB = gp_::GridCellKey(q.cellIndex, q.selector);
    return 1;
}

int32_t SphereGridContacts(ContactManifold& manifold, const Sphere& sphere, const HeightGrid& grid) {
    return SphereGridContact(manifold.contacts[0], sphere, grid, 0);
}

int32_t CapsuleGridContacts(ContactManifold& manifold, const Capsule& capsule, const HeightGrid& grid) {
    Sphere ends[2];
    CapsuleGetEndSphere(capsule, false, ends[0]);
    CapsuleGetEndSphere(capsule, true, ends[1]);
    int32_t n = SphereGridContact(manifold.contacts[0], ends[0], grid, 0);
    n += SphereGridContact(manifold.contacts[n == 1 ? 1 : 0], ends[1], grid, 1);
    if (n < 2) return n;
    if (gp_::ContactGap(manifold.contacts[1]) > gp_::ContactGap(manifold.contacts[0])) {
        manifold.contacts[0] = manifold.contacts[1];
    }
    return 1;
}

int32_t ConvexGridContacts(ContactManifold& manifold, const ConvexPrimitive& convex, const HeightGrid& grid) {
    if (grid.data == nullptr) return 0;
    const S_FLOAT_VECTOR4 c = gp_::Translation(convex);
    Triangle under{};
    HeightGridTriangleUnder(*grid.data, &under, c.x, c.z);
    HullFeature feature{};
    uint32_t ids[3] = {0, 0, 0};
    if (!ConvexPrimitiveFaceFeatureIds(convex, GeoNegate3(PlaneNormal(under.plane)), feature, ids) ||
        feature.count == 0) {
        return 0;
    }
    int32_t count = 0;
    for (uint64_t i = 0; i < feature.count && i < 3; ++i) {
        const S_FLOAT_VECTOR4& p = feature.points[i];
        HeightGridPointQuery q{};
        q.x = p.x;
        q.z = p.z;
        if (!HeightGridQueryPoint(*grid.data, q) || !(p.y - q.height < 0.0f)) continue;
        CollisionContact& contact = manifold.contacts[count++];
        contact.pointA = GeoWithW(p, 1.0f);
        contact.pointB = GeoWithW(GeoMulAdd(p, q.normal, (q.height - p.y) * q.normal.y), 1.0f);
        contact.normal = GeoWithW(GeoNegate3(q.normal), 0.0f);
        contact.featureA = MakeFeatureKey(kFeatureVertex, ids[i]);
        contact.featureB = gp_::GridCellKey(q.cellIndex, q.selector);
    }
    if (count < 2) return count;
    // The contact whose points lie farthest apart, the first on ties.
    int32_t best = 0;
    for (int32_t i = 1; i < count; ++i) {
        if (gp_::ContactGap(manifold.contacts[i]) > gp_::ContactGap(manifold.contacts[best])) best = i;
    }
    manifold.contacts[0] = manifold.contacts[best];
    return 1;
}

#define JXGL_GRID_PAIR_BODIES(Record)                                                                       \
    bool GridOverlap(const Record& shape, const HeightGrid& grid) { return gp_::Overlap(shape, grid); }     \
    bool GridClosestPoints(S_FLOAT_VECTOR4* outShape, S_FLOAT_VECTOR4* outGrid, const Record& shape,       \
                           const HeightGrid& grid) {                                                      \
        return gp_::Closest(outShape, outGrid, shape, grid);                                               \
    }                                                                                                      \
    bool GridPenetration(S_FLOAT_VECTOR4* outShape, S_FLOAT_VECTOR4* outGrid, const Record& shape,        \
                         const HeightGrid& grid, S_FLOAT_VECTOR4* normalOut) {                            \
        return gp_::Penetration(outShape, outGrid, shape, grid, normalOut);                                \
    }

JXGL_GRID_PAIR_BODIES(Obb)
JXGL_GRID_PAIR_BODIES(Sphere)
JXGL_GRID_PAIR_BODIES(Cylinder)
JXGL_GRID_PAIR_BODIES(Capsule)
JXGL_GRID_PAIR_BODIES(Triangle)
JXGL_GRID_PAIR_BODIES(ConvexPrimitive)
JXGL_GRID_PAIR_BODIES(CollisionMesh)

#undef JXGL_GRID_PAIR_BODIES

} // namespace jxgl
