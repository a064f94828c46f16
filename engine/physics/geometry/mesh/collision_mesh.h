#pragma once
// Queries of a collision mesh (a CollisionMesh record placing shared BvhMeshData): the
// triangles of a leaf as the queries see them, point containment, the best-first support
// search, and the fixed triangle buffer the gathering queries fill. Queries that take world
// inputs bring them into the mesh's frame with the inverse placement and carry results back.
//
//   S_FLOAT_VECTOR4 far;
//   if (jxgl::CollisionMeshSupport(mesh, direction, far)) { ... }   // false: singular placement
//   const bool inside = jxgl::CollisionMeshContainsPoint(mesh, point);

#include "engine/physics/geometry/mesh/bvh_mesh_data.h"
#include "engine/physics/geometry/mesh/mesh_tree_walk.h"
#include "engine/physics/geometry/primitive_records.h"

#include <cstdint>

namespace jxgl {

/// Triangle t of the mesh in its own frame (w 0) with its plane; with `flip` its vertices
/// are (V[i0], V[i2], V[i1]) and the plane is computed in that order.
Triangle MeshBuildTriangle(const BvhMeshData& data, uint32_t t, bool flip);

/// Calls step(triangle) for each triangle of the leaf in order; true as soon as a step
/// returns true (the steps that never stop return false).
template <typename Step>
bool MeshLeafVisit(const BvhMeshData& data, const MeshTreeNode& leaf, bool flip, Step&& step) {
    for (uint32_t i = 0; i < leaf.triangleCount; ++i) {
        if (step(MeshBuildTriangle(data, leaf.firstTriangle + i, flip))) return true;
    }
    return false;
}

/// True when the point (mesh frame) is in front of some triangle plane of the leaf; false
/// when behind or on all of them, and for an empty leaf.
bool MeshLeafPointOutside(const BvhMeshData& data, const S_FLOAT_VECTOR4& point, const MeshTreeNode& leaf, bool flip);
/// True when some leaf reached through boxes that hold the point (grown by
/// GeometryTolerance) has the point behind or on each of its triangle planes. The world
/// point is taken into the mesh's frame first; a singular placement holds nothing.
bool CollisionMeshContainsPoint(const CollisionMesh& mesh, const S_FLOAT_VECTOR4& point);

/// One entry of the support search: a node still to search (or none), or the best point
/// found (w 1) with the triangle that holds it.
struct MeshSupportCandidate {
    float key;
    const MeshTreeNode* node;
    S_FLOAT_VECTOR4 point;
    Triangle triangle;
};

/// Stable insertion sort by descending key.
void SortSupportCandidates(MeshSupportCandidate* candidates, uint32_t count);
/// The leaf's vertex farthest along the (normalised) local direction; ties keep the first.
void MeshLeafSupport(const S_FLOAT_VECTOR4& direction, MeshSupportCandidate& out, const CollisionMesh& mesh,
                     const MeshTreeNode& leaf);
/// Best-first search below an inner node: children ordered by their box's support
/// projection, subtrees that cannot beat the best point found are skipped.
void MeshSupportSearch(const CollisionMesh& mesh, MeshSupportCandidate& out, const MeshTreeNode& node,
                       const S_FLOAT_VECTOR4& direction);
/// The mesh's farthest point along a world direction, in the world (w 0); false, nothing
/// written, for a singular placement.
bool CollisionMeshSupport(const CollisionMesh& mesh, const S_FLOAT_VECTOR4& direction, S_FLOAT_VECTOR4& out);
/// As CollisionMeshSupport, also writing the triangle (mesh frame) that holds the point.
bool CollisionMeshSupportTriangle(const CollisionMesh& mesh, const S_FLOAT_VECTOR4& direction, S_FLOAT_VECTOR4& out,
                                  Triangle& triangle);

/// Slots of a triangle buffer.
inline constexpr uint64_t kMeshTriangleBufferSlots = 64;

/// Triangles gathered by a mesh query, each with two points of the query's own.
struct MeshTriangleBuffer {
    struct Slot {
        Triangle triangle;
        S_FLOAT_VECTOR4 p1;
        S_FLOAT_VECTOR4 p2;
    };
    Slot slots[kMeshTriangleBufferSlots];
    uint64_t count = 0;
    /// Triangles that found the buffer full (each replaced the last slot).
    uint64_t dropped = 0;
};

/// Appends a triangle and its two points (w cleared). A full buffer replaces its last slot
/// and counts the drop; the first drop of a buffer is logged.
void MeshTriangleBufferAppend(MeshTriangleBuffer& buffer, const Triangle& triangle, const S_FLOAT_VECTOR4& p1,
                              const S_FLOAT_VECTOR4& p2);

} // namespace jxgl
