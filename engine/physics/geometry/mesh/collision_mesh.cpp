// Collision mesh queries: leaf triangles, containment, support search, triangle buffers.
#include "engine/physics/geometry/mesh/collision_mesh.h"

#include "engine/core/base/debug_print.h"
#include "engine/physics/geometry/geometry_vector.h"
#include "engine/physics/geometry/primitive_queries.h"
#include "engine/physics/geometry/primitive_setup.h"

#include <cmath>

namespace jxgl {

namespace collision_mesh {

S_FLOAT_VECTOR4 NormalizedXyz(const S_FLOAT_VECTOR4& v) {
    const float length = GeoLength(v);
    return {v.x / length, v.y / length, v.z / length, v.w};
}

// min − tolerance < p < max + tolerance on every axis.
bool StrictlyInsideGrown(const Aabb& box, const S_FLOAT_VECTOR4& p) {
    const float t = GeometryTolerance;
    return p.x > box.min.x - t && p.x < box.max.x + t && p.y > box.min.y - t && p.y < box.max.y + t &&
           p.z > box.min.z - t && p.z < box.max.z + t;
}

// The search from the root in the mesh frame; false for a singular placement.
bool LocalSupport(const CollisionMesh& mesh, const S_FLOAT_VECTOR4& direction, MeshSupportCandidate& best) {
    S_FLOAT_VECTOR4 local;
    if (!ShapeDirectionToLocal(mesh, direction, local)) return false;
    local = NormalizedXyz(local);
    const MeshTreeNode& root = mesh.mesh->Root();
    if (root.IsLeaf()) {
        MeshLeafSupport(local, best, mesh, root);
    } else {
        MeshSupportSearch(mesh, best, root, local);
    }
    return true;
}

} // namespace collision_mesh

Triangle MeshBuildTriangle(const BvhMeshData& data, uint32_t t, bool flip) {
    const S_FLOAT_VECTOR4& a = data.Vertex(data.TriangleIndex(t, 0));
    const S_FLOAT_VECTOR4& b = data.Vertex(data.TriangleIndex(t, 1));
    const S_FLOAT_VECTOR4& c = data.Vertex(data.TriangleIndex(t, 2));
    return flip ? TriangleFromPoints(a, c, b) : TriangleFromPoints(a, b, c);
}

bool MeshLeafPointOutside(const BvhMeshData& data, const S_FLOAT_VECTOR4& point, const MeshTreeNode& leaf, bool flip) {
    return MeshLeafVisit(data, leaf, flip, [&](const Triangle& tri) { return PlaneDistance(tri.plane, point) > 0.0f; });
}

bool CollisionMeshContainsPoint(const CollisionMesh& mesh, const S_FLOAT_VECTOR4& point) {
    S_FLOAT_VECTOR4 p;
    if (!ShapePointToLocal(mesh, point, p)) return false;
    const BvhMeshData& data = *mesh.mesh;
    const bool flip = mesh.flipWinding != 0;
    return MeshTreeVisit(
        data, [&](const MeshTreeNode& node) { return collision_mesh::StrictlyInsideGrown(node.box, p); },
        [&](const MeshTreeNode& leaf) { return !MeshLeafPointOutside(data, p, leaf, flip); });
}

void SortSupportCandidates(MeshSupportCandidate* candidates, uint32_t count) {
    for (uint32_t i = 1; i < count; ++i) {
        const MeshSupportCandidate moving = candidates[i];
        uint32_t j = i;
        for (; j > 0 && candidates[j - 1].key < moving.key; --j) candidates[j] = candidates[j - 1];
        candidates[j] = moving;
    }
}

void MeshLeafSupport(const S_FLOAT_VECTOR4& direction, MeshSupportCandidate& out, const CollisionMesh& mesh,
                     const MeshTreeNode& leaf) {
    const S_FLOAT_VECTOR4 d = collision_mesh::NormalizedXyz(direction);
    float best = -FLT_MAX;
    S_FLOAT_VECTOR4 bestPoint{0.0f, 0.0f, 0.0f, 0.0f};
    Triangle bestTriangle{};
    MeshLeafVisit(*mesh.mesh, leaf, mesh.flipWinding != 0, [&](const Triangle& tri) {
        const S_FLOAT_VECTOR4 s = TriangleSupport(tri, d);
        const float projection = GeoDot(s, d);
        if (projection > best) {
            best = projection;
            bestPoint = s;
            bestTriangle = tri;
        }
        return false;
    });
    out.key = best;
    out.point = GeoWithW(bestPoint, 1.0f);
    out.triangle = bestTriangle;
}

void MeshSupportSearch(const CollisionMesh& mesh, MeshSupportCandidate& out, const MeshTreeNode& node,
                       const S_FLOAT_VECTOR4& direction) {
    MeshSupportCandidate candidates[kMeshTreeMaxChildren];
    uint32_t count = node.childCount;
    for (uint32_t i = 0; i < count; ++i) {
        const MeshTreeNode& child = node.Child(i);
        candidates[i] = MeshSupportCandidate{};
        candidates[i].point = AabbSupport(child.box, direction);
        candidates[i].key = GeoDot(candidates[i].point, direction);
        candidates[i].node = &child;
    }
    SortSupportCandidates(candidates, count);
    while (count > 0 && candidates[0].node != nullptr) {
        MeshSupportCandidate& first = candidates[0];
        const MeshTreeNode& searched = *first.node;
        if (searched.IsLeaf()) {
            MeshLeafSupport(direction, first, mesh, searched);
        } else {
            MeshSupportSearch(mesh, first, searched, direction);
        }
        first.node = nullptr;
        for (uint32_t i = 1; i < count; ++i) {
            if (candidates[i].key < first.key) {
                count = i;
                break;
            }
        }
        SortSupportCandidates(candidates, count);
    }
    out = candidates[0];
}

bool CollisionMeshSupport(const CollisionMesh& mesh, const S_FLOAT_VECTOR4& direction, S_FLOAT_VECTOR4& out) {
    MeshSupportCandidate best{};
    if (!collision_mesh::LocalSupport(mesh, direction, best)) return false;
    out = ShapePointToWorld(mesh, best.point);
    return true;
}

bool CollisionMeshSupportTriangle(const CollisionMesh& mesh, const S_FLOAT_VECTOR4& direction, S_FLOAT_VECTOR4& out,
                                  Triangle& triangle) {
    MeshSupportCandidate best{};
    if (!collision_mesh::LocalSupport(mesh, direction, best)) return false;
    out = ShapePointToWorld(mesh, best.point);
    triangle = best.triangle;
    return true;
}

void MeshTriangleBufferAppend(MeshTriangleBuffer& buffer, const Triangle& triangle, const S_FLOAT_VECTOR4& p1,
                              const S_FLOAT_VECTOR4& p2) {
    if (buffer.count < kMeshTriangleBufferSlots) {
        ++buffer.count;
    } else if (buffer.dropped++ == 0) {
        DebugPrintf("collision mesh: triangle buffer full (%llu slots); later triangles replace the last\n",
                    static_cast<unsigned long long>(kMeshTriangleBufferSlots));
    }
    MeshTriangleBuffer::Slot& slot = buffer.slots[buffer.count - 1];
    slot.triangle = triangle;
    slot.p1 = GeoWithW(p1, 0.0f);
    slot.p2 = GeoWithW(p2, 0.0f);
}

} // namespace jxgl
