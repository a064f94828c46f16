#pragma once
// The placement operations of the two shape kinds that place shared data: convex (kind 5,
// ConvexPrimitive over a hull) and mesh (kind 6, CollisionMesh over a BVH mesh). Both keep a
// row-vector placement whose rows 0..2 are the axes times the uniform scale; the handler
// table of the collision shapes calls these for its bounds, scale and rotation entries.
//
//   jxgl::Aabb box = jxgl::MeshShapeGetWorldAabb(mesh);   // the root box, placed and boxed
//
// The renderer's volume bounds of a cell grid are here as well (GridVolume).

#include "engine/physics/geometry/primitive_records.h"

#include <cstdint>

namespace jxgl {

/// The box the kind bounds itself by, in its own frame: the convex kind's stored local
/// bounds, the mesh kind's root node box.
Aabb ConvexShapeSourceBox(const ConvexPrimitive& convex);
Aabb MeshShapeSourceBox(const CollisionMesh& mesh);

/// The source box as an oriented box carried by the placement.
Obb ConvexShapeGetBoundingObb(const ConvexPrimitive& convex);
Obb MeshShapeGetBoundingObb(const CollisionMesh& mesh);
/// The world box around the bounding oriented box.
Aabb ConvexShapeGetWorldAabb(const ConvexPrimitive& convex);
Aabb MeshShapeGetWorldAabb(const CollisionMesh& mesh);
/// Half the world box's size (all four components).
S_FLOAT_VECTOR4 ConvexShapeGetScale(const ConvexPrimitive& convex);
S_FLOAT_VECTOR4 MeshShapeGetScale(const CollisionMesh& mesh);
/// The source box made non-empty, its half size times the uniform scale about its centre.
Aabb ConvexShapeGetLocalAabb(const ConvexPrimitive& convex);
Aabb MeshShapeGetLocalAabb(const CollisionMesh& mesh);
/// scale ×= v.x; rows 0, 1, 2 of the placement times v.x, v.y, v.z; the translation kept.
void HullMeshShapeScaleBy(PlacedPrimitive& shape, const S_FLOAT_VECTOR4& v);
/// The placement rebuilt from the uniform scale, the normalised quaternion and the current
/// translation. A zero or non-finite quaternion leaves the placement as it is.
void ConvexShapeSetRotation(ConvexPrimitive& convex, const S_FLOAT_VECTOR4& rotation);
void MeshShapeSetRotation(CollisionMesh& mesh, const S_FLOAT_VECTOR4& rotation);
/// The rotation of the placement with the uniform scale divided out.
S_FLOAT_VECTOR4 HullMeshShapeOrientation(const PlacedPrimitive& shape);
/// `out` = `shape` with its placement followed by the inverse of `frame`, so that its points
/// come out in that frame. False, `out` untouched, when `frame` is singular.
bool PlacementIntoFrameOf(const S_FLOAT_MATRIX44& frame, PlacedPrimitive& out, const PlacedPrimitive& shape);

/// A box of nx × ny × nz cells of one size from a corner (the renderer's volume grids).
struct GridVolume {
    uint32_t nx = 0;
    uint32_t ny = 0;
    uint32_t nz = 0;
    float cellSize = 0.0f;
    float cornerX = 0.0f;
    float cornerY = 0.0f;
    float cornerZ = 0.0f;
};

/// Corner to corner + cellSize × counts, made non-empty.
Aabb GridVolumeLocalBounds(const GridVolume& volume);
/// The eight corners of the local bounds through the matrix (all four rows), boxed.
Aabb GridVolumeWorldBounds(const GridVolume& volume, const S_FLOAT_MATRIX44& matrix);

} // namespace jxgl
