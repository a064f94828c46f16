// Capsule against a collision mesh for the mover; see capsule_mesh.h.
#include "engine/physics/geometry/pairs/capsule_mesh.h"

#include "engine/core/math/matrix_math.h"
#include "engine/core/math/vector_math.h"
#include "engine/physics/geometry/box_overlap.h"
#include "engine/physics/geometry/box_triangle.h"
#include "engine/physics/geometry/geometry_vector.h"
#include "engine/physics/geometry/mesh/mesh_tree_walk.h"
#include "engine/physics/geometry/pairs/plane_families.h"
#include "engine/physics/geometry/primitive_queries.h"
#include "engine/physics/geometry/primitive_setup.h"
#include "engine/physics/geometry/segment_capsule_pairs.h"

#include <algorithm>
#include <cmath>

namespace jxgl {

namespace capsule_mesh {

using V4 = S_FLOAT_VECTOR4;
constexpr float kEps = GeometryTolerance;
constexpr float kSmall = 1.1920929e-5f;

// Every component of u within the tolerance of the plane normal: a face contact.
bool FaceCase(const V4& u, const Plane& plane) {
    return std::fabs(u.x - plane.nx) <= kEps && std::fabs(u.y - plane.ny) <= kEps && std::fabs(u.z - plane.nz) <= kEps;
}

V4 Normalised(const V4& v) {
    const float length = GeoLength(v);
    return length > 0.0f ? GeoWithW(GeoScale(v, 1.0f / length), 0.0f) : GeoWithW(v, 0.0f);
}

V4 DirectionToWorld(const CollisionMesh& mesh, const V4& local) {
    const V4 d = GeoWithW(local, 0.0f);
    V4 world;
    TransformVector4(&world, &mesh.placement, &d);
    return GeoWithW(world, 0.0f);
}

// The gathering walk shared by both queries: `penetrate` answers whether the query volume
// reaches a triangle (P1 on the volume, P2 on the triangle), `plane` the volume's plane contact.
template <typename Penetrate, typename PlaneContact>
void Gather(const CollisionMesh& mesh, const Aabb& queryBox, MeshTriangleBuffer& buffer, Penetrate&& penetrate,
            PlaneContact&& plane) {
    const bool flip = mesh.flipWinding != 0;
    const auto leafLoop = [&](const MeshTreeNode& leaf) {
        MeshLeafVisit(*mesh.mesh, leaf, flip, [&](const Triangle& t) {
            V4 p1, p2;
            if (!penetrate(p1, p2, t)) return false;
            if (FaceCase(Normalised(GeoSub(p1, p2)), t.plane)) {
                V4 a, b;
                if (plane(a, b, t.plane)) p1 = a, p2 = b;
            }
            MeshTriangleBufferAppend(buffer, t, p1, p2);
            return false;
        });
        return false;
    };
    MeshTreeVisit(*mesh.mesh, [&](const MeshTreeNode& node) { return AabbOverlaps(queryBox, node.box); }, leafLoop);
}

// The point of segment [c - h·a, c + h·a] nearest to e; the normal from e toward it.
V4 AxisNormal(const V4& centre, const V4& axis, float halfLength, const V4& e) {
    const Segment s{GeoWithW(GeoMulAdd(centre, axis, -halfLength), 0.0f), GeoWithW(GeoMulAdd(centre, axis, halfLength), 0.0f)};
    return Normalised(GeoSub(SegmentClosestPoint(s, GeoWithW(e, 0.0f)), GeoWithW(e, 0.0f)));
}

bool BringIntoFrame(const CollisionMesh& mesh, const Capsule& capsule, Capsule& local) {
    if (mesh.mesh == nullptr) return false;
    S_FLOAT_MATRIX44 inverse;
    if (!InvertAffineMatrix(&inverse, &mesh.placement)) return false;
    local = capsule;
    AxisShapeTransform(local, inverse);
    return true;
}

} // namespace capsule_mesh

namespace cm = capsule_mesh;

bool MeshCapsuleQueryInit(MeshCapsuleQuery& query, const CollisionMesh& mesh, const Capsule& capsule) {
    query.buffer.count = 0;
    query.buffer.dropped = 0;
    query.mesh = &mesh;
    if (!cm::BringIntoFrame(mesh, capsule, query.capsule)) return false;
    query.segment = CapsuleGetSegment(query.capsule);
    query.box = CapsuleComputeAabb(query.capsule);
    return true;
}

bool MeshCapsuleSweepQueryInit(MeshCapsuleSweepQuery& query, const CollisionMesh& mesh, const Capsule& capsule,
                               const S_FLOAT_VECTOR4& displacement) {
    query.buffer.count = 0;
    query.buffer.dropped = 0;
    query.mesh = &mesh;
    query.iterations = kCapsuleSweepIterations;
    if (!cm::BringIntoFrame(mesh, capsule, query.capsule)) return false;
    if (!ShapeDirectionToLocal(mesh, displacement, query.displacement)) return false;
    // A non-finite displacement would make every box and time meaningless: no sweep.
    if (!std::isfinite(query.displacement.x) || !std::isfinite(query.displacement.y) ||
        !std::isfinite(query.displacement.z))
        return false;
    Capsule end = query.capsule;
    end.centre = GeoWithW(GeoAdd(end.centre, query.displacement), end.centre.w);
    const Aabb a = CapsuleComputeAabb(query.capsule), b = CapsuleComputeAabb(end);
    query.sweptBox.max = {std::max(a.max.x, b.max.x), std::max(a.max.y, b.max.y), std::max(a.max.z, b.max.z), 0.0f};
    query.sweptBox.min = {std::min(a.min.x, b.min.x), std::min(a.min.y, b.min.y), std::min(a.min.z, b.min.z), 0.0f};
    return true;
}

void MeshGatherTrianglesInBox(MeshCapsuleQuery& query) {
    const Capsule& c = query.capsule;
    cm::Gather(
        *query.mesh, query.box, query.buffer,
        [&](cm::V4& p1, cm::V4& p2, const Triangle& t) { return CapsuleTrianglePenetration(&p1, &p2, c, t, nullptr); },
        [&](cm::V4& a, cm::V4& b, const Plane& plane) { return CapsulePlanePenetration(a, b, c, plane, nullptr); });
}

void MeshGatherTrianglesInSweptBox(MeshCapsuleSweepQuery& query) {
    const Aabb& box = query.sweptBox;
    cm::Gather(
        *query.mesh, box, query.buffer,
        [&](cm::V4& p1, cm::V4& p2, const Triangle& t) { return AabbTrianglePenetration(&p1, &p2, box, t, nullptr); },
        [&](cm::V4& a, cm::V4& b, const Plane& plane) { return AabbPlanePenetration(a, b, box, plane, nullptr); });
}

int MeshCapsuleContactsToNormals(const MeshCapsuleQuery& query, S_FLOAT_VECTOR4* normals) {
    const int n = static_cast<int>(std::min<uint64_t>(query.buffer.count, kCapsuleMeshMaxNormals));
    for (int i = 0; i < n; ++i) {
        const auto& slot = query.buffer.slots[i];
        const cm::V4 p1 = GeoWithW(slot.p1, 0.0f);
        const cm::V4 c = SegmentClosestPoint(query.segment, p1);
        const cm::V4 normal = cm::Normalised(cm::DirectionToWorld(*query.mesh, GeoSub(c, p1)));
        const float separation = GeoLength(cm::DirectionToWorld(*query.mesh, GeoSub(p1, GeoWithW(slot.p2, 0.0f))));
        normals[i] = GeoWithW(normal, -separation);
    }
    return n;
}

bool CapsuleTriangleTimeOfImpact(const Capsule& capsule, const S_FLOAT_VECTOR4& displacement, const Triangle& triangle,
                                 uint64_t iterations, float* time, S_FLOAT_VECTOR4* normal) {
    const cm::V4 c0 = capsule.centre;
    const cm::V4 d = GeoWithW(displacement, 0.0f);
    const float dLength = GeoLength(d);
    Capsule moved = capsule;
    float t = 0.0f;
    cm::V4 e{}, f{};
    const auto finish = [&](float at) {
        *time = at;
        *normal = cm::AxisNormal(moved.centre, moved.axis, moved.halfLength, e);
        return true;
    };
    for (uint64_t advances = 0; advances < iterations;) {
        if (!CapsuleTriangleClosestPoints(&e, &f, moved, triangle)) {
            if (!CapsuleTrianglePenetration(&e, &f, moved, triangle, nullptr)) e = moved.centre;
            return finish(t);
        }
        const cm::V4 gap = GeoWithW(GeoSub(f, e), 0.0f);
        const float dist = GeoLength(gap);
        if (dist < capsule.radius * cm::kEps) return finish(t);
        const float speed = GeoDot(GeoScale(gap, 1.0f / dist), d);
        if (!(speed >= 0.04f * dLength + cm::kEps)) return finish(1.0f);
        t += dist / speed;
        if (t > 1.0f) {
            *time = 1.0f;
            return false;
        }
        moved.centre = GeoMulAdd(c0, displacement, t);
        ++advances;
    }
    return finish(t);
}

bool MeshCapsuleSweepResolve(const MeshCapsuleSweepQuery& query, float* time, S_FLOAT_VECTOR4* normal) {
    float best = 2.0f;
    bool hit = false;
    cm::V4 kept = *normal;
    const uint64_t count = std::min<uint64_t>(query.buffer.count, kMeshTriangleBufferSlots);
    for (uint64_t i = 0; i < count; ++i) {
        float t = 1.0f;
        cm::V4 n = query.displacement;
        if (!CapsuleTriangleTimeOfImpact(query.capsule, query.displacement, query.buffer.slots[i].triangle,
                                         query.iterations, &t, &n))
            continue;
        if (t >= best) continue;
        if (t >= cm::kSmall && GeoDot(n, query.displacement) >= -cm::kEps) continue;
        best = t;
        kept = n;
        hit = true;
    }
    if (best > 1.0f) best = 1.0f;
    *normal = cm::Normalised(cm::DirectionToWorld(*query.mesh, kept));
    *time = best;
    return hit;
}

int CapsuleMeshContactNormals(const CollisionMesh& mesh, S_FLOAT_VECTOR4* normals, const Capsule& capsule) {
    MeshCapsuleQuery query;
    if (!MeshCapsuleQueryInit(query, mesh, capsule)) return 0;
    MeshGatherTrianglesInBox(query);
    return MeshCapsuleContactsToNormals(query, normals);
}

bool CapsuleMeshSweep(const CollisionMesh& mesh, float* time, S_FLOAT_VECTOR4* normal, const Capsule& capsule,
                      const S_FLOAT_VECTOR4& displacement) {
    *time = 1.0f;
    MeshCapsuleSweepQuery query;
    if (!MeshCapsuleSweepQueryInit(query, mesh, capsule, displacement)) return false;
    MeshGatherTrianglesInSweptBox(query);
    return MeshCapsuleSweepResolve(query, time, normal);
}

} // namespace jxgl
