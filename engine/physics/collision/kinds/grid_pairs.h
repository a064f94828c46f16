#pragma once
// Shapes against a height grid (terrain). The grid is not convex and has no tree: each
// question takes the few grid triangles around the shape's lowest point and runs the
// shape-versus-triangle test of the pair library on them, or probes the surface under the
// shape's lowest points.
//
//   closest points, overlap  the triangles of the 3 × 3 cells around the lowest point, in a
//                            frame centred on the shape (its reference point at the origin)
//   penetration              the deepest lowest point under the surface, refined by the
//                            shape's test against that point's triangle
//   contacts                 the lowest points dropped onto the surface; the deepest kept
//
//   S_FLOAT_VECTOR4 onBox, onGrid, normal;
//   if (jxgl::GridPenetration(&onBox, &onGrid, box, grid, &normal)) { ... }   // normal box → grid
//
// The shape comes first, the grid second; outputs are world points (w 1) and unit normals
// (w 0); nothing is written when a query answers false.

#include "engine/physics/geometry/contact_records.h"
#include "engine/physics/geometry/primitive_records.h"
#include "engine/physics/grid/height_grid_data.h"

#include <cstdint>

namespace jxgl {

#define JXGL_GRID_PAIR_MEMBERS(Record)                                                                      \
    /** True when the shape reaches a grid triangle around its lowest point. A shape wholly under   */ \
    /** the surface reaches none: overlap answers false while penetration answers true.             */ \
    bool GridOverlap(const Record& shape, const HeightGrid& grid);                                        \
    /** True when apart from every triangle around the lowest point, with the nearest pair. */            \
    bool GridClosestPoints(S_FLOAT_VECTOR4* outShape, S_FLOAT_VECTOR4* outGrid, const Record& shape,      \
                           const HeightGrid& grid);                                                       \
    /** True when a lowest point is under the surface; the normal points from the shape to the grid. */   \
    bool GridPenetration(S_FLOAT_VECTOR4* outShape, S_FLOAT_VECTOR4* outGrid, const Record& shape,        \
                         const HeightGrid& grid, S_FLOAT_VECTOR4* normalOut);

JXGL_GRID_PAIR_MEMBERS(Obb)
JXGL_GRID_PAIR_MEMBERS(Sphere)
JXGL_GRID_PAIR_MEMBERS(Cylinder)
JXGL_GRID_PAIR_MEMBERS(Capsule)
JXGL_GRID_PAIR_MEMBERS(Triangle)
JXGL_GRID_PAIR_MEMBERS(ConvexPrimitive)
JXGL_GRID_PAIR_MEMBERS(CollisionMesh)

#undef JXGL_GRID_PAIR_MEMBERS

/// The points of a capsule that lie farthest along a unit direction: the two side points of a
/// capsule lying across it, the lowest point of the end sphere farther along it, and where
/// the line along the direction from the other end leaves the capsule (up to four).
struct CapsuleExtremePoints {
    S_FLOAT_VECTOR4 points[4];
    uint64_t count = 0;
};
CapsuleExtremePoints GetCapsuleExtremePoints(const Capsule& capsule, const S_FLOAT_VECTOR4& direction);

/// The grid triangles (world) around the shape's lowest point; their count (at most 18).
int CollectGridTrianglesBelow(const HeightGrid& grid, const S_FLOAT_VECTOR4& lowest, Triangle out[18]);

// --- contacts: the number written into the manifold (0 or 1) --------------------------------
/// The corners of the box face most aligned with down, dropped onto the surface.
int32_t ObbGridContacts(ContactManifold& manifold, const Obb& box, const HeightGrid& grid);
/// The cylinder's lowest edge or point, dropped onto the surface.
int32_t CylinderGridContacts(ContactManifold& manifold, const Cylinder& cylinder, const HeightGrid& grid);
/// The three vertices, dropped onto the surface.
int32_t TriangleGridContacts(ContactManifold& manifold, const Triangle& triangle, const HeightGrid& grid);
/// One sphere's lowest point against the surface: 1 with the contact written, else 0. The
/// end id names the sphere in its key (0, or 0/1 for a capsule's end spheres).
int32_t SphereGridContact(CollisionContact& contact, const Sphere& sphere, const HeightGrid& grid, uint32_t endId);
int32_t SphereGridContacts(ContactManifold& manifold, const Sphere& sphere, const HeightGrid& grid);
/// One contact per end sphere, the deeper kept.
int32_t CapsuleGridContacts(ContactManifold& manifold, const Capsule& capsule, const HeightGrid& grid);
/// The hull feature facing the surface under its centre, dropped onto the surface.
int32_t ConvexGridContacts(ContactManifold& manifold, const ConvexPrimitive& convex, const HeightGrid& grid);

} // namespace jxgl
