#pragma once
// Convex shapes against a collision mesh. The mesh is not convex, so each question brings the
// shape into the mesh's own frame, walks the mesh's tree of boxes to the triangles that can
// matter and runs the shape-versus-triangle test of the pair library on each:
//
//   overlap         the walk that stops at the first overlapping triangle
//   closest points  a best-first walk ordered by the distance to each child's box; false as
//                   soon as a reached triangle touches the shape
//   penetration     every touched triangle gathered, then resolved into one push-out
//                   direction with a point on the shape and one on the mesh
//   contacts        every penetrated triangle kept, the deepest one whose separation points
//                   against its face becomes the contact, with feature keys on both sides
//
//   S_FLOAT_VECTOR4 onBox, onMesh, normal;
//   if (jxgl::MeshPenetration(&onBox, &onMesh, box, mesh, &normal)) { ... }  // normal box → mesh
//
// The shape comes first, the mesh second; outputs are world points (w 1) and unit normals
// (w 0). A mesh without data or with a singular placement answers nothing.

#include "engine/physics/geometry/contact_records.h"
#include "engine/physics/geometry/primitive_records.h"

#include <cstdint>

namespace jxgl {

struct MeshTreeNode;

#define JXGL_MESH_PAIR_MEMBERS(Record)                                                                      \
    /** True when some triangle of the mesh overlaps the shape. */                                         \
    bool MeshOverlap(const Record& shape, const CollisionMesh& mesh);                                      \
    /** True when apart, with the nearest pair of points. */                                               \
    bool MeshClosestPoints(S_FLOAT_VECTOR4* outShape, S_FLOAT_VECTOR4* outMesh, const Record& shape,       \
                           const CollisionMesh& mesh);                                                     \
    /** True when the shape penetrates the mesh; the normal points from the shape to the mesh. */          \
    bool MeshPenetration(S_FLOAT_VECTOR4* outShape, S_FLOAT_VECTOR4* outMesh, const Record& shape,         \
                         const CollisionMesh& mesh, S_FLOAT_VECTOR4* normalOut);                           \
    /** At most one contact (shape first) in contact 0; its count, 0 leaving the manifold untouched. */    \
    int32_t MeshGenerateContacts(ContactManifold& manifold, const Record& shape, const CollisionMesh& mesh);

JXGL_MESH_PAIR_MEMBERS(Obb)
JXGL_MESH_PAIR_MEMBERS(Sphere)
JXGL_MESH_PAIR_MEMBERS(Cylinder)
JXGL_MESH_PAIR_MEMBERS(Capsule)
JXGL_MESH_PAIR_MEMBERS(Triangle)
JXGL_MESH_PAIR_MEMBERS(ConvexPrimitive)

#undef JXGL_MESH_PAIR_MEMBERS

/// One child of the best-first walk: the squared-distance lower bound, the child (null once
/// searched), and a point on the shape and on the child's box (on the mesh once searched).
struct NodeCandidate {
    float key;
    const MeshTreeNode* child;
    S_FLOAT_VECTOR4 onShape;
    S_FLOAT_VECTOR4 onOther;
};

/// Stable insertion sort by ascending key.
void SortNodeCandidates(NodeCandidate* entries, uint32_t count);

/// A kept triangle of the contact query (mesh frame).
struct ContactCandidate {
    Triangle triangle;              ///< as the leaf loop built it (winding flip applied)
    S_FLOAT_VECTOR4 pointOnShape;   ///< w 0
    S_FLOAT_VECTOR4 pointOnTriangle;
    uint64_t vertexIndex[3];        ///< of a, b and c
    uint64_t triangleIndex;
    ShapeFeatureKey shapeKey;       ///< the convex primitive's key, else 0
};

/// The key of a point on a kept triangle: a vertex (with the next vertex's index), an edge
/// (two vertex indices, smaller first), the face (the triangle index), or type 6 (the point
/// off the plane, the triangle index).
ShapeFeatureKey ClassifyTrianglePointFeature(const ContactCandidate& candidate, const S_FLOAT_VECTOR4& point);
/// An edge key with its indices exchanged when the second is smaller.
ShapeFeatureKey OrderEdgeFeatureKey(ShapeFeatureKey key);
/// The box's adjustment of its key and the triangle's key against each other.
void ReconcileFeatureKeys(ShapeFeatureKey& shapeKey, ShapeFeatureKey& triangleKey, const ContactCandidate& candidate);

} // namespace jxgl
