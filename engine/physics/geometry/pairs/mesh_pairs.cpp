// Convex shapes against a collision mesh; see mesh_pairs.h. One body per question, repeated
// per shape kind through MeshKind<Record>, which names the kind's tests.
#include "engine/physics/geometry/pairs/mesh_pairs.h"

#include "engine/core/math/matrix_math.h"
#include "engine/core/math/vector_math.h"
#include "engine/physics/geometry/box_overlap.h"
#include "engine/physics/geometry/box_triangle.h"
#include "engine/physics/geometry/geometry_vector.h"
#include "engine/physics/geometry/hull/convex_hull.h"
#include "engine/physics/geometry/hull/convex_support.h"
#include "engine/physics/geometry/mesh/collision_mesh.h"
#include "engine/physics/geometry/mesh/mesh_tree_walk.h"
#include "engine/physics/geometry/pairs/box_box.h"
#include "engine/physics/geometry/pairs/contact_features.h"
#include "engine/physics/geometry/pairs/convex_contacts.h"
#include "engine/physics/geometry/pairs/convex_pairs.h"
#include "engine/physics/geometry/pairs/cylinder_pairs.h"
#include "engine/physics/geometry/pairs/pair_contact.h"
#include "engine/physics/geometry/pairs/plane_families.h"
#include "engine/physics/geometry/pairs/sphere_pairs.h"
#include "engine/physics/geometry/pairs/triangle_prism.h"
#include "engine/physics/geometry/portal_solver.h"
#include "engine/physics/geometry/primitive_queries.h"
#include "engine/physics/geometry/primitive_setup.h"
#include "engine/physics/geometry/segment_capsule_pairs.h"
#include "engine/physics/geometry/triangle_triangle.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <type_traits>

namespace jxgl {

namespace mesh_pairs {

using V4 = S_FLOAT_VECTOR4;
constexpr float kEps = GeometryTolerance;

float MaxComponent3(const V4& v) { return std::max(v.x, std::max(v.y, v.z)); }

// Per kind: the frame change, the tests of the walks and steps, the support and closest
// point of the penetration resolution, the size measure and the feature key.
template <typename X>
struct MeshKind;

template <>
struct MeshKind<Obb> {
    static void ToFrame(Obb& x, const S_FLOAT_MATRIX44& inverse) { ObbTransform(x, inverse); }
    static bool BoxClosest(V4& s, V4& b, const Obb& x, const Aabb& box) { return ObbAabbClosestPoints(&s, &b, x, box); }
    static bool BoxOverlap(const Obb& x, const Aabb& box) { return ObbOverlapsAabb(x, box); }
    static bool TriClosest(V4& s, V4& t, const Obb& x, const Triangle& tri) {
        return ObbTriangleClosestPoints(&s, &t, x, tri);
    }
    static bool TriOverlap(const Obb& x, const Triangle& tri) { return ObbOverlapsTriangle(x, tri); }
    static bool TriPenetration(V4& s, V4& t, const Obb& x, const Triangle& tri) {
        return ObbTrianglePenetration(&s, &t, x, tri, nullptr);
    }
    static bool PlanePenetration(V4& s, V4& p, const Obb& x, const Plane& plane) {
        return ObbPlanePenetration(s, p, x, plane, nullptr);
    }
    static bool PrismPenetration(V4& s, V4& q, const Obb& x, const TrianglePrism& prism) {
        return ShapePrismPenetration(s, q, x, prism, nullptr);
    }
    static V4 Support(const Obb& x, const V4& d) { return ObbSupport(x, d); }
    static V4 Closest(const Obb& x, const V4& p) { return ObbClosestPoint(x, p); }
    static float Size(const Obb& x) { return MaxComponent3(x.halfExtents); }
    static void Feature(ShapeFeatureKey& k, const Obb& x, const V4& p, const V4& n) { ObbContactFeature(k, x, p, n); }
};

template <>
struct MeshKind<Sphere> {
    static void ToFrame(Sphere& x, const S_FLOAT_MATRIX44& inverse) {
        SphereTransform(x, inverse);
        x.centre.w = 0.0f;
    }
    static bool BoxClosest(V4& s, V4& b, const Sphere& x, const Aabb& box) {
        return AabbSphereClosestPoints(&b, &s, box, x);
    }
    static bool BoxOverlap(const Sphere& x, const Aabb& box) { return AabbOverlapsSphere(box, x); }
    static bool TriClosest(V4& s, V4& t, const Sphere& x, const Triangle& tri) {
        return SphereTriangleClosestPoints(&s, &t, x, tri);
    }
    static bool TriOverlap(const Sphere& x, const Triangle& tri) { return SphereOverlapsTriangle(x, tri); }
    static bool TriPenetration(V4& s, V4& t, const Sphere& x, const Triangle& tri) {
        return SphereTrianglePenetration(&s, &t, x, tri, nullptr);
    }
    static bool PlanePenetration(V4& s, V4& p, const Sphere& x, const Plane& plane) {
        return SpherePlanePenetration(s, p, x, plane, nullptr);
    }
    static bool PrismPenetration(V4& s, V4& q, const Sphere& x, const TrianglePrism& prism) {
        return ShapePrismPenetration(s, q, x, prism, nullptr);
    }
    static V4 Support(const Sphere& x, const V4& d) { return SphereSupport(x, d); }
    static V4 Closest(const Sphere& x, const V4& p) { return SphereClosestSurfacePoint(x, p); }
    static float Size(const Sphere& x) { return x.radius; }
    static void Feature(ShapeFeatureKey& k, const Sphere& x, const V4& p, const V4& n) {
        SphereContactFeature(k, x, p, n);
    }
};

template <>
struct MeshKind<Cylinder> {
    static void ToFrame(Cylinder& x, const S_FLOAT_MATRIX44& inverse) { AxisShapeTransform(x, inverse); }
    static bool BoxClosest(V4& s, V4& b, const Cylinder& x, const Aabb& box) {
        return AabbCylinderClosestPoints(&b, &s, box, x);
    }
    static bool BoxOverlap(const Cylinder& x, const Aabb& box) { return AabbCylinderOverlap(box, x); }
    static bool TriClosest(V4& s, V4& t, const Cylinder& x, const Triangle& tri) {
        return CylinderTriangleClosestPoints(&s, &t, x, tri);
    }
    static bool TriOverlap(const Cylinder& x, const Triangle& tri) { return TriangleCylinderOverlap(tri, x); }
    static bool TriPenetration(V4& s, V4& t, const Cylinder& x, const Triangle& tri) {
        return CylinderTrianglePenetration(&s, &t, x, tri, nullptr);
    }
    static bool PlanePenetration(V4& s, V4& p, const Cylinder& x, const Plane& plane) {
        return CylinderPlanePenetration(s, p, x, plane, nullptr);
    }
    static bool PrismPenetration(V4& s, V4& q, const Cylinder& x, const TrianglePrism& prism) {
        return ShapePrismPenetration(s, q, x, prism, nullptr);
    }
    static V4 Support(const Cylinder& x, const V4& d) { return CylinderSupport(x, d); }
    static V4 Closest(const Cylinder& x, const V4& p) { return CylinderClosestSurfacePoint(x, p); }
    static float Size(const Cylinder& x) { return std::max(x.halfLength, x.radius); }
    static void Feature(ShapeFeatureKey& k, const Cylinder& x, const V4& p, const V4& n) {
        CylinderContactFeature(k, x, p, n);
    }
};

template <>
struct MeshKind<Capsule> {
    static void ToFrame(Capsule& x, const S_FLOAT_MATRIX44& inverse) { AxisShapeTransform(x, inverse); }
    static bool BoxClosest(V4& s, V4& b, const Capsule& x, const Aabb& box) {
        return AabbCapsuleClosestPoints(&b, &s, box, x);
    }
    static bool BoxOverlap(const Capsule& x, const Aabb& box) { return AabbCapsuleOverlap(box, x); }
    static bool TriClosest(V4& s, V4& t, const Capsule& x, const Triangle& tri) {
        return CapsuleTriangleClosestPoints(&s, &t, x, tri);
    }
    static bool TriOverlap(const Capsule& x, const Triangle& tri) { return CapsuleTriangleOverlap(x, tri); }
    static bool TriPenetration(V4& s, V4& t, const Capsule& x, const Triangle& tri) {
        return CapsuleTrianglePenetration(&s, &t, x, tri, nullptr);
    }
    static bool PlanePenetration(V4& s, V4& p, const Capsule& x, const Plane& plane) {
        return CapsulePlanePenetration(s, p, x, plane, nullptr);
    }
    static bool PrismPenetration(V4& s, V4& q, const Capsule& x, const TrianglePrism& prism) {
        return ShapePrismPenetration(s, q, x, prism, nullptr);
    }
    static V4 Support(const Capsule& x, const V4& d) { return CapsuleSupport(x, d); }
    static V4 Closest(const Capsule& x, const V4& p) { return CapsuleClosestSurfacePoint(x, p); }
    static float Size(const Capsule& x) { return std::max(x.halfLength, x.radius); }
    static void Feature(ShapeFeatureKey& k, const Capsule& x, const V4& p, const V4& n) {
        CapsuleContactFeature(k, x, p, n);
    }
};

template <>
struct MeshKind<Triangle> {
    static void ToFrame(Triangle& x, const S_FLOAT_MATRIX44& inverse) { TriangleTransform(x, inverse); }
    static bool BoxClosest(V4& s, V4& b, const Triangle& x, const Aabb& box) {
        return AabbTriangleClosestPoints(&b, &s, box, x);
    }
    static bool BoxOverlap(const Triangle& x, const Aabb& box) { return AabbOverlapsTriangle(box, x); }
    static bool TriClosest(V4& s, V4& t, const Triangle& x, const Triangle& tri) {
        return TriangleTriangleClosestPoints(&s, &t, x, tri);
    }
    static bool TriOverlap(const Triangle& x, const Triangle& tri) { return TriangleOverlapsTriangle(x, tri); }
    static bool TriPenetration(V4& s, V4& t, const Triangle& x, const Triangle& tri) {
        return TriangleTrianglePenetration(&s, &t, x, tri, nullptr);
    }
    static bool PlanePenetration(V4& s, V4& p, const Triangle& x, const Plane& plane) {
        return TrianglePlanePenetration(s, p, x, plane, nullptr);
    }
    static bool PrismPenetration(V4& s, V4& q, const Triangle& x, const TrianglePrism& prism) {
        return ShapePrismPenetration(s, q, x, prism, nullptr);
    }
    static V4 Support(const Triangle& x, const V4& d) { return TriangleSupport(x, d); }
    static V4 Closest(const Triangle& x, const V4& p) { return TriangleClosestPoint(x, p); }
    static float Size(const Triangle&) { return 1.0f; }
    static void Feature(ShapeFeatureKey& k, const Triangle& x, const V4& p, const V4& n) {
        TriangleContactFeature(k, x, p, n);
    }
};

template <>
struct MeshKind<ConvexPrimitive> {
    static void ToFrame(ConvexPrimitive& x, const S_FLOAT_MATRIX44& inverse) {
        x.placement = MultiplyMatrix4x4(x.placement, inverse);
    }
    static bool BoxClosest(V4& s, V4& b, const ConvexPrimitive& x, const Aabb& box) {
        return ConvexAabbClosestPoints(s, b, x, box);
    }
    static bool BoxOverlap(const ConvexPrimitive& x, const Aabb& box) { return ConvexOverlapsAabb(x, box); }
    static bool TriClosest(V4& s, V4& t, const ConvexPrimitive& x, const Triangle& tri) {
        return ConvexTriangleClosestPoints(s, t, x, tri);
    }
    static bool TriOverlap(const ConvexPrimitive& x, const Triangle& tri) { return ConvexOverlapsTriangle(x, tri); }
    static bool TriPenetration(V4& s, V4& t, const ConvexPrimitive& x, const Triangle& tri) {
        return ConvexTrianglePenetration(s, t, x, tri, nullptr);
    }
    static bool PlanePenetration(V4& s, V4& p, const ConvexPrimitive& x, const Plane& plane) {
        return ConvexPlanePenetration(s, p, x, plane, nullptr);
    }
    static V4 Support(const ConvexPrimitive& x, const V4& d) {
        V4 out = x.placement.r[3];
        ConvexPrimitiveSupport(x, d, out, nullptr);
        return out;
    }
    static V4 Closest(const ConvexPrimitive& x, const V4& p) {
        V4 out = p;
        ConvexPrimitiveClosestSurfacePoint(x, p, out, nullptr);
        return out;
    }
    // The largest component of half the size of the shape's box in the mesh frame.
    static float Size(const ConvexPrimitive& x) {
        Obb box = ObbFromAabb(x.localBounds);
        ObbTransform(box, x.placement);
        const Aabb bounds = ObbComputeAabb(box);
        return 0.5f * MaxComponent3(GeoSub(bounds.max, bounds.min));
    }
};

V4 Unit(const V4& v) { return GeoWithW(GeoScale(v, 1.0f / GeoLength(v)), 0.0f); }

bool MatchesNormal(const V4& u, const V4& n) {
    return std::fabs(u.x - n.x) <= kEps && std::fabs(u.y - n.y) <= kEps && std::fabs(u.z - n.z) <= kEps;
}

V4 PointToWorld(const CollisionMesh& mesh, const V4& p) {
    const V4 local = GeoWithW(p, 1.0f);
    V4 world;
    TransformVector4(&world, &mesh.placement, &local);
    return GeoWithW(world, 1.0f);
}

V4 DirectionToWorld(const CollisionMesh& mesh, const V4& d) {
    const V4 local = GeoWithW(d, 0.0f);
    V4 world;
    TransformVector4(&world, &mesh.placement, &local);
    const float length = GeoLength(world);
    return length > 0.0f ? GeoWithW(GeoScale(world, 1.0f / length), 0.0f) : GeoWithW(world, 0.0f);
}

// The shape in the mesh frame; false for a mesh without data or a singular placement.
template <typename X>
bool IntoMeshFrame(const X& shape, const CollisionMesh& mesh, X& local) {
    if (mesh.mesh == nullptr) return false;
    S_FLOAT_MATRIX44 inverse;
    if (!InvertAffineMatrix(&inverse, &mesh.placement)) return false;
    local = shape;
    MeshKind<X>::ToFrame(local, inverse);
    return true;
}

// --- overlap --------------------------------------------------------------------------------
template <typename X>
bool Overlap(const X& shape, const CollisionMesh& mesh) {
    X x;
    if (!IntoMeshFrame(shape, mesh, x)) return false;
    const bool flip = mesh.flipWinding != 0;
    return MeshTreeVisit(
        *mesh.mesh, [&](const MeshTreeNode& node) { return MeshKind<X>::BoxOverlap(x, node.box); },
        [&](const MeshTreeNode& leaf) {
            return MeshLeafVisit(*mesh.mesh, leaf, flip,
                                 [&](const Triangle& t) { return MeshKind<X>::TriOverlap(x, t); });
        });
}

// --- closest points: the best-first walk ------------------------------------------------------
// The leaf's nearest pair into best/a/b; false when a triangle touches the shape.
template <typename X>
bool LeafClosest(const X& x, const CollisionMesh& mesh, const MeshTreeNode& leaf, float& best, V4& a, V4& b) {
    return !MeshLeafVisit(*mesh.mesh, leaf, mesh.flipWinding != 0, [&](const Triangle& t) {
        V4 p, q;
        if (!MeshKind<X>::TriClosest(p, q, x, t)) return true;
        const float d = GeoLengthSquared(GeoWithW(GeoSub(p, q), 0.0f));
        if (d < best) best = d, a = p, b = q;
        return false;
    });
}

template <typename X>
bool ClosestDescend(const X& x, const CollisionMesh& mesh, NodeCandidate& result, const MeshTreeNode& node) {
    NodeCandidate entries[kMeshTreeMaxChildren];
    uint32_t n = std::min<uint32_t>(node.childCount, kMeshTreeMaxChildren);
    for (uint32_t i = 0; i < n; ++i) {
        NodeCandidate& e = entries[i];
        e = {0.0f, &node.Child(i), {}, {}};
        V4 s, b;
        if (MeshKind<X>::BoxClosest(s, b, x, e.child->box)) {
            e.key = GeoLengthSquared(GeoWithW(GeoSub(s, b), 0.0f));
            e.onShape = s;
            e.onOther = b;
        }
    }
    SortNodeCandidates(entries, n);
    while (n > 0 && entries[0].child != nullptr) {
        NodeCandidate& first = entries[0];
        const MeshTreeNode& child = *first.child;
        if (!child.IsLeaf()) {
            if (!ClosestDescend(x, mesh, first, child)) return false;
        } else {
            float best = FLT_MAX;
            V4 a{}, b{};
            if (!LeafClosest(x, mesh, child, best, a, b)) return false;
            first.key = best;
            first.onShape = a;
            first.onOther = b;
        }
        first.child = nullptr;
        uint32_t keep = 1;
        while (keep < n && entries[keep].key <= first.key) ++keep;
        n = keep;
        SortNodeCandidates(entries, n);
    }
    if (n == 0) return false;
    result.key = entries[0].key;
    result.onShape = entries[0].onShape;
    result.onOther = entries[0].onOther;
    return true;
}

template <typename X>
bool Closest(V4* outShape, V4* outMesh, const X& shape, const CollisionMesh& mesh) {
    X x;
    if (!IntoMeshFrame(shape, mesh, x)) return false;
    const MeshTreeNode& root = mesh.mesh->Root();
    NodeCandidate found{FLT_MAX, nullptr, {}, {}};
    if (!root.IsLeaf()) {
        if (!ClosestDescend(x, mesh, found, root)) return false;
    } else if (!LeafClosest(x, mesh, root, found.key, found.onShape, found.onOther)) {
        return false;
    }
    // No triangle reached at all: no pair to report.
    if (!(found.key < FLT_MAX)) return false;
    *outShape = PointToWorld(mesh, found.onShape);
    *outMesh = PointToWorld(mesh, found.onOther);
    return true;
}

// --- penetration ---------------------------------------------------------------------------
template <typename X>
void GatherForPenetration(const X& x, const CollisionMesh& mesh, MeshTriangleBuffer& buffer) {
    const bool flip = mesh.flipWinding != 0;
    MeshTreeVisit(
        *mesh.mesh, [&](const MeshTreeNode& node) { return MeshKind<X>::BoxOverlap(x, node.box); },
        [&](const MeshTreeNode& leaf) {
            MeshLeafVisit(*mesh.mesh, leaf, flip, [&](const Triangle& t) {
                V4 p1, p2;
                if (!MeshKind<X>::TriPenetration(p1, p2, x, t)) return false;
                if (MatchesNormal(Unit(GeoSub(p1, p2)), PlaneNormal(t.plane))) {
                    V4 a, b;
                    if (MeshKind<X>::PlanePenetration(a, b, x, t.plane)) p1 = a, p2 = b;
                }
                MeshTriangleBufferAppend(buffer, t, p1, p2);
                return false;
            });
            return false;
        });
}

// True when each of x, y, z lies within ±kEps.
bool Within(const V4& v) { return std::fabs(v.x) <= kEps && std::fabs(v.y) <= kEps && std::fabs(v.z) <= kEps; }

// Normalises v unless it is within the tolerance on every axis (then it counts as zero).
bool NormaliseUnlessZero(V4& v) {
    if (Within(v)) return false;
    v = Unit(v);
    return true;
}

template <typename X>
bool Resolve(const X& x, const MeshTriangleBuffer& buffer, V4& onShape, V4& onMesh, V4& leave) {
    const uint64_t count = std::min<uint64_t>(buffer.count, kMeshTriangleBufferSlots);
    if (count == 0) return false;
    V4 A{0, 0, 0, 0}, B{0, 0, 0, 0};
    for (uint64_t i = 0; i < count; ++i) {
        const auto& s = buffer.slots[i];
        const V4 d = GeoWithW(GeoSub(s.p2, s.p1), 0.0f);
        A = GeoAdd(A, d);
        B = GeoMulAdd(B, GeoWithW(PlaneNormal(s.triangle.plane), 0.0f), GeoLength(d));
    }
    const bool bNonZero = NormaliseUnlessZero(B);
    const bool aNonZero = NormaliseUnlessZero(A);
    const bool blended = aNonZero && bNonZero && GeoDot(A, B) >= 0.3f;
    V4 L = blended ? GeoAdd(A, B) : B;
    if (Within(L)) {
        L = bNonZero ? B : A;
        if (Within(L)) return false;
    }
    L = Unit(L);
    float top = -FLT_MAX, bottom = FLT_MAX;
    int64_t w = -1;
    for (int pass = 0; pass < 2 && w < 0; ++pass) {
        for (uint64_t i = 0; i < count; ++i) {
            const auto& s = buffer.slots[i];
            if (pass == 0) {
                const V4 d = GeoWithW(GeoSub(s.p2, s.p1), 0.0f);
                if (Within(d)) continue;
                if (!(GeoDot(L, d) / GeoLength(d) >= 0.35f)) continue;
            }
            const float up = GeoDot(L, s.p2);
            if (up > top) top = up, w = int64_t(i);
            bottom = std::min(bottom, GeoDot(L, s.p1));
        }
    }
    if (w < 0) return false;
    onMesh = buffer.slots[w].p2;
    if (blended) {
        onShape = GeoMulAdd(onMesh, L, bottom - top);
    } else {
        const V4 s = MeshKind<X>::Support(x, GeoNegate3(L));
        const V4 c = GeoMulAdd(onMesh, L, GeoDot(L, GeoSub(s, onMesh)));
        onShape = MeshKind<X>::Closest(x, c);
    }
    leave = L;
    return true;
}

template <typename X>
bool Penetration(V4* outShape, V4* outMesh, const X& shape, const CollisionMesh& mesh, V4* normalOut) {
    X x;
    if (!IntoMeshFrame(shape, mesh, x)) return false;
    MeshTriangleBuffer buffer;
    GatherForPenetration(x, mesh, buffer);
    V4 onShape, onMesh, L;
    if (!Resolve(x, buffer, onShape, onMesh, L)) return false;
    *outShape = PointToWorld(mesh, onShape);
    *outMesh = PointToWorld(mesh, onMesh);
    if (normalOut != nullptr) *normalOut = GeoNegate3(DirectionToWorld(mesh, L));
    return true;
}

// --- contacts --------------------------------------------------------------------------------
struct ContactBuffer {
    ContactCandidate slots[64];
    uint64_t count = 0;
    void Append(const ContactCandidate& candidate) {
        if (count < 64) ++count;
        slots[count - 1] = candidate;
    }
};

// The candidate of a triangle with the vertex indices in the built order.
ContactCandidate MakeCandidate(const CollisionMesh& mesh, uint32_t t, const Triangle& tri, const V4& p, const V4& q,
                               ShapeFeatureKey key) {
    const BvhMeshData& data = *mesh.mesh;
    const bool flip = mesh.flipWinding != 0;
    ContactCandidate c{};
    c.triangle = tri;
    c.pointOnShape = GeoWithW(p, 0.0f);
    c.pointOnTriangle = GeoWithW(q, 0.0f);
    c.vertexIndex[0] = data.TriangleIndex(t, 0);
    c.vertexIndex[1] = data.TriangleIndex(t, flip ? 2 : 1);
    c.vertexIndex[2] = data.TriangleIndex(t, flip ? 1 : 2);
    c.triangleIndex = t;
    c.shapeKey = key;
    return c;
}

bool OnPlane(const Triangle& t, const V4& q) { return std::fabs(PlaneDistance(t.plane, q)) <= kEps; }

template <typename X>
struct ContactStep {
    // The penetration, retried against the triangle's prism when it points along the normal.
    static bool Points(const X& x, const Triangle& t, V4& p, V4& q, ShapeFeatureKey&) {
        if (!MeshKind<X>::TriPenetration(p, q, x, t)) return false;
        if (MatchesNormal(Unit(GeoSub(p, q)), PlaneNormal(t.plane))) {
            V4 a, b;
            if (MeshKind<X>::PrismPenetration(a, b, x, TrianglePrism{t, MeshKind<X>::Size(x)})) p = a, q = b;
        }
        return true;
    }
    static ShapeFeatureKey Key(const X& x, const ContactCandidate& c, const V4& n) {
        ShapeFeatureKey key = 0;
        MeshKind<X>::Feature(key, x, c.pointOnShape, n);
        return key;
    }
};

template <>
struct ContactStep<ConvexPrimitive> {
    static bool Points(const ConvexPrimitive& x, const Triangle& t, V4& p, V4& q, ShapeFeatureKey& key) {
        ContactManifold scratch{};
        ContactManifoldPrepare(scratch);
        if (ConvexPrimitiveTriangleContacts(scratch, x, t) == 0) return false;
        p = scratch.contacts[0].pointA;
        q = scratch.contacts[0].pointB;
        key = scratch.contacts[0].featureA;
        if (MatchesNormal(Unit(GeoSub(p, q)), PlaneNormal(t.plane))) {
            const TrianglePrism prism{t, MeshKind<ConvexPrimitive>::Size(x)};
            const CConvexSupport sa(&x);
            const CTrianglePrismSupport sb(&prism);
            CPortalSolver solver;
            solver.Begin(&sa, &sb);
            if (solver.Penetrate(nullptr)) {
                p = solver.pointA;
                q = solver.pointB;
                const int32_t s1 = solver.vertexA[1], s2 = solver.vertexA[2], s3 = solver.vertexA[3];
                if (s1 != s3 && s3 >= 0 && x.hull != nullptr) key = HullFeatureFromPortal(*x.hull, s1, s2, s3);
            }
        }
        return true;
    }
    static ShapeFeatureKey Key(const ConvexPrimitive&, const ContactCandidate& c, const V4&) { return c.shapeKey; }
};

template <typename X>
int32_t Contacts(ContactManifold& manifold, const X& shape, const CollisionMesh& mesh) {
    X x;
    if (!IntoMeshFrame(shape, mesh, x)) return 0;
    ContactBuffer buffer;
    const bool flip = mesh.flipWinding != 0;
    const BvhMeshData& data = *mesh.mesh;
    MeshTreeVisit(
        data, [&](const MeshTreeNode& node) { return MeshKind<X>::BoxOverlap(x, node.box); },
        [&](const MeshTreeNode& leaf) {
            for (uint32_t i = 0; i < leaf.triangleCount; ++i) {
                const uint32_t t = leaf.firstTriangle + i;
                const Triangle tri = MeshBuildTriangle(data, t, flip);
                V4 p, q;
                ShapeFeatureKey key = 0;
                if (!ContactStep<X>::Points(x, tri, p, q, key) || !OnPlane(tri, q)) continue;
                buffer.Append(MakeCandidate(mesh, t, tri, p, q, key));
            }
            return false;
        });
    if (buffer.count == 0) return 0;
    // The kept candidate whose two points are farthest apart, the last of equals.
    const ContactCandidate* chosen = nullptr;
    V4 chosenNormal{};
    ShapeFeatureKey chosenShapeKey = 0, chosenTriangleKey = 0;
    float chosenDistance = -1.0f;
    for (uint64_t i = 0; i < buffer.count; ++i) {
        const ContactCandidate& c = buffer.slots[i];
        const V4 planeNormal = PlaneNormal(c.triangle.plane);
        const V4 d = GeoWithW(GeoSub(c.pointOnShape, c.pointOnTriangle), 0.0f);
        const V4 n = PointsEqualWithin(c.pointOnShape, c.pointOnTriangle, kEps) ? planeNormal : Unit(d);
        if (GeoDot(planeNormal, n) > 0.0f) continue;
        ShapeFeatureKey triangleKey = ClassifyTrianglePointFeature(c, c.pointOnTriangle);
        ShapeFeatureKey shapeKey = ContactStep<X>::Key(x, c, n);
        if constexpr (std::is_same_v<X, Obb>) ReconcileFeatureKeys(shapeKey, triangleKey, c);
        const float distance = GeoLengthSquared(d);
        if (distance >= chosenDistance) {
            chosen = &c;
            chosenNormal = n;
            chosenShapeKey = pair_contact::CutVertexKey(shapeKey);
            chosenTriangleKey = pair_contact::CutVertexKey(triangleKey);
            chosenDistance = distance;
        }
    }
    if (chosen == nullptr) return 0;
    CollisionContact& contact = manifold.contacts[0];
    contact.pointA = PointToWorld(mesh, chosen->pointOnShape);
    contact.pointB = PointToWorld(mesh, chosen->pointOnTriangle);
    contact.normal = DirectionToWorld(mesh, chosenNormal);
    contact.featureA = chosenShapeKey;
    contact.featureB = chosenTriangleKey;
    manifold.count = 1;
    return 1;
}

ShapeFeatureKey TriangleIndexKey(uint64_t type, uint64_t t) { return (type & 0xFF) | ((t & ((uint64_t{1} << 29) - 1)) << 8); }

ShapeFeatureKey WithType(ShapeFeatureKey key, uint64_t type) { return (key & ~uint64_t{0xFF}) | type; }

} // namespace mesh_pairs

namespace mp = mesh_pairs;

void SortNodeCandidates(NodeCandidate* entries, uint32_t count) {
    for (uint32_t i = 1; i < count; ++i) {
        const NodeCandidate e = entries[i];
        uint32_t j = i;
        while (j > 0 && entries[j - 1].key > e.key) {
            entries[j] = entries[j - 1];
            --j;
        }
        entries[j] = e;
    }
}

ShapeFeatureKey OrderEdgeFeatureKey(ShapeFeatureKey key) {
    if (FeatureKeyType(key) != kFeatureEdge || FeatureKeySecond(key) >= FeatureKeyFirst(key)) return key;
    const uint64_t rest = key & ~((uint64_t{1} << 37) - 1);
    return rest | MakeFeatureKey(kFeatureEdge, FeatureKeySecond(key), FeatureKeyFirst(key));
}

ShapeFeatureKey ClassifyTrianglePointFeature(const ContactCandidate& c, const S_FLOAT_VECTOR4& q) {
    const Triangle& t = c.triangle;
    if (!(std::fabs(PlaneDistance(t.plane, q)) <= mp::kEps)) {
        return mp::TriangleIndexKey(kFeatureMeshOffPlanePoint, c.triangleIndex);
    }
    const S_FLOAT_VECTOR4* v[3] = {&t.a, &t.b, &t.c};
    for (int k = 0; k < 3; ++k) {
        if (PointsEqualWithin(*v[k], q, mp::kEps)) {
            return MakeFeatureKey(kFeatureVertex, c.vertexIndex[k], c.vertexIndex[(k + 1) % 3]);
        }
    }
    const S_FLOAT_VECTOR4 n = PlaneNormal(t.plane);
    ShapeFeatureKey key = mp::TriangleIndexKey(kFeatureFace, c.triangleIndex);
    for (int k = 0; k < 3; ++k) {
        const S_FLOAT_VECTOR4 e = GeoSub(*v[(k + 1) % 3], *v[k]);
        const S_FLOAT_VECTOR4 side = GeoCross(n, e);
        const float length = GeoLength(side);
        if (!(length > 0.0f)) continue;
        if (std::fabs(GeoDot(side, q) - GeoDot(side, *v[k])) / length <= mp::kEps) {
            key = MakeFeatureKey(kFeatureEdge, c.vertexIndex[k], c.vertexIndex[(k + 1) % 3]);
            break;
        }
    }
    return OrderEdgeFeatureKey(key);
}

void ReconcileFeatureKeys(ShapeFeatureKey& s, ShapeFeatureKey& t, const ContactCandidate& c) {
    const uint64_t ts = FeatureKeyType(s), tt = FeatureKeyType(t);
    if (tt == kFeatureEdge && ts == kFeatureVertex) {
        s = OrderEdgeFeatureKey(mp::WithType(s, kFeatureEdge));
    } else if (tt == kFeatureEdge && ts == kFeatureFace) {
        t = mp::WithType(t, kFeatureVertex);
    } else if (tt == kFeatureVertex && ts == kFeatureEdge) {
        t = OrderEdgeFeatureKey(mp::WithType(t, kFeatureEdge));
    } else if (tt == kFeatureVertex && ts == kFeatureVertex) {
        t = mp::TriangleIndexKey(kFeatureFace, c.triangleIndex);
    } else if (ts == kFeatureEdge) {
        s = mp::WithType(s, kFeatureVertex);
    }
    s = pair_contact::CutVertexKey(s);
    t = pair_contact::CutVertexKey(t);
}

#define JXGL_MESH_PAIR_BODIES(Record)                                                                      \
    bool MeshOverlap(const Record& shape, const CollisionMesh& mesh) { return mp::Overlap(shape, mesh); }   \
    bool MeshClosestPoints(S_FLOAT_VECTOR4* outShape, S_FLOAT_VECTOR4* outMesh, const Record& shape,       \
                           const CollisionMesh& mesh) {                                                    \
        return mp::Closest(outShape, outMesh, shape, mesh);                                                \
    }                                                                                                      \
    bool MeshPenetration(S_FLOAT_VECTOR4* outShape, S_FLOAT_VECTOR4* outMesh, const Record& shape,         \
                         const CollisionMesh& mesh, S_FLOAT_VECTOR4* normalOut) {                          \
        return mp::Penetration(outShape, outMesh, shape, mesh, normalOut);                                 \
    }                                                                                                      \
    int32_t MeshGenerateContacts(ContactManifold& manifold, const Record& shape, const CollisionMesh& mesh) { \
        return mp::Contacts(manifold, shape, mesh);                                                        \
    }

JXGL_MESH_PAIR_BODIES(Obb)
JXGL_MESH_PAIR_BODIES(Sphere)
JXGL_MESH_PAIR_BODIES(Cylinder)
JXGL_MESH_PAIR_BODIES(Capsule)
JXGL_MESH_PAIR_BODIES(Triangle)
JXGL_MESH_PAIR_BODIES(ConvexPrimitive)

#undef JXGL_MESH_PAIR_BODIES

} // namespace jxgl
