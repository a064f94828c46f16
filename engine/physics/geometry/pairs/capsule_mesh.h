#pragma once
// The collision mover's two questions about a capsule and a collision mesh: the contact normals
// of a capsule where it stands, and the earliest time of impact of a capsule moved along a
// displacement. Both gather the triangles the capsule (or its swept box) reaches into a
// MeshTriangleBuffer through the mesh's tree walk, in the mesh's own frame, then evaluate them.
//
//   S_FLOAT_VECTOR4 normals[jxgl::kCapsuleMeshMaxNormals];
//   const int n = jxgl::CapsuleMeshContactNormals(mesh, normals, capsule);   // w = -separation
//   float time; S_FLOAT_VECTOR4 normal;
//   if (jxgl::CapsuleMeshSweep(mesh, &time, &normal, capsule, displacement)) { /* hit at time */ }
//
// Inputs and outputs are world space; normals point from the contact toward the capsule's axis.
// A mesh without data or with a singular placement gathers nothing.

#include "engine/physics/geometry/mesh/collision_mesh.h"
#include "engine/physics/geometry/primitive_records.h"

#include <cstdint>

namespace jxgl {

/// Most contact normals CapsuleMeshContactNormals writes.
inline constexpr int kCapsuleMeshMaxNormals = 15;
/// Advances of the time-of-impact search of a sweep.
inline constexpr uint64_t kCapsuleSweepIterations = 5;

/// The standing query in the mesh's frame.
struct MeshCapsuleQuery {
    Capsule capsule;
    MeshTriangleBuffer buffer;
    Segment segment;
    Aabb box;
    const CollisionMesh* mesh = nullptr;
};

/// The sweep in the mesh's frame.
struct MeshCapsuleSweepQuery {
    Capsule capsule;
    S_FLOAT_VECTOR4 displacement;
    Aabb sweptBox;
    uint64_t iterations = kCapsuleSweepIterations;
    MeshTriangleBuffer buffer;
    const CollisionMesh* mesh = nullptr;
};

/// Brings the world capsule into the mesh's frame; false for a mesh without data or a singular
/// placement.
bool MeshCapsuleQueryInit(MeshCapsuleQuery& query, const CollisionMesh& mesh, const Capsule& capsule);
/// As MeshCapsuleQueryInit, with the displacement and the box swept from start to end.
bool MeshCapsuleSweepQueryInit(MeshCapsuleSweepQuery& query, const CollisionMesh& mesh, const Capsule& capsule,
                               const S_FLOAT_VECTOR4& displacement);
/// Gathers every triangle the capsule penetrates (face contacts replaced by the plane contact).
void MeshGatherTrianglesInBox(MeshCapsuleQuery& query);
/// Gathers every triangle the swept box penetrates.
void MeshGatherTrianglesInSweptBox(MeshCapsuleSweepQuery& query);
/// Normals of the first 15 gathered triangles (world, w = -separation); their count.
int MeshCapsuleContactsToNormals(const MeshCapsuleQuery& query, S_FLOAT_VECTOR4* normals);
/// The earliest accepted impact of the gathered triangles: time (1 when none) and world normal.
bool MeshCapsuleSweepResolve(const MeshCapsuleSweepQuery& query, float* time, S_FLOAT_VECTOR4* normal);

/// Advances a capsule (centre c0, unit axis, half length, radius) along d toward the triangle
/// at most `iterations` times. True with the time reached and a normal (from the contact to
/// the axis) on contact, on a too-slow approach (time 1) or after the last advance; false when
/// the capsule passes the end of the displacement first (time 1).
bool CapsuleTriangleTimeOfImpact(const Capsule& capsule, const S_FLOAT_VECTOR4& displacement, const Triangle& triangle,
                                 uint64_t iterations, float* time, S_FLOAT_VECTOR4* normal);

/// Up to 15 contact normals of a standing world capsule against the mesh; their count.
int CapsuleMeshContactNormals(const CollisionMesh& mesh, S_FLOAT_VECTOR4* normals, const Capsule& capsule);
/// The sweep: true on a hit within the displacement. `time` is always written (1 without a
/// hit); `normal` is written when a triangle was evaluated or the caller's value transformed.
bool CapsuleMeshSweep(const CollisionMesh& mesh, float* time, S_FLOAT_VECTOR4* normal, const Capsule& capsule,
                      const S_FLOAT_VECTOR4& displacement);

} // namespace jxgl
