#pragma once
// Culling tests against a view frustum beyond the box touch tests of the frustum record: the
// frustum's own support point, edges, corner bounds and face triangles; the plane touch tests of
// spheres, capsules, cylinders and triangles; and the intersection tests, which add separating
// tests and, on request, an exact test against the frustum's faces.
//
//   if (jxgl::FrustumIntersectsSphere(frustum, bounds, false)) Draw();
//
// A touch test rejects a primitive only when it lies wholly beyond one plane, so it may accept
// primitives near the edges that miss the volume.

#include "engine/physics/geometry/frustum.h"
#include "engine/physics/geometry/primitive_records.h"

namespace jxgl {

/// The corner furthest along dir.
S_FLOAT_VECTOR4 FrustumSupport(const Frustum& frustum, const S_FLOAT_VECTOR4& dir);
/// The edge where planes i and j (of different pairs) meet, between the two remaining planes.
Segment FrustumEdgeSegment(const Frustum& frustum, int i, int j);
/// The box of the eight corners (copied into `corners` when given).
void FrustumGetCornerBounds(const Frustum& frustum, Aabb* box, S_FLOAT_VECTOR4* corners);
/// The twelve triangles covering the faces.
void FrustumFaceTriangles(const Frustum& frustum, Triangle out[12]);

/// The corner-selection test of AabbTouchesFrustum with the arguments the other way round.
bool FrustumTouchesAabb(const Frustum& frustum, const Aabb& box);
/// Support plane tests: false when the primitive lies wholly beyond one plane.
bool CapsuleTouchesFrustum(const Capsule& capsule, const Frustum& frustum);
bool CylinderTouchesFrustum(const Cylinder& cylinder, const Frustum& frustum);
bool FrustumTouchesCylinder(const Frustum& frustum, const Cylinder& cylinder);
bool SphereTouchesFrustum(const Sphere& sphere, const Frustum& frustum);
bool FrustumTouchesTriangle(const Frustum& frustum, const Triangle& triangle);
/// The support plane test with the mesh's farthest point per plane; false for a mesh without
/// data or with a singular placement (it has no volume to show).
bool MeshTouchesFrustum(const CollisionMesh& mesh, const Frustum& frustum);

/// Plane test, the frustum's extents against the box, and with `exact` the face triangles.
bool FrustumIntersectsAabb(const Frustum& frustum, const Aabb& box, bool exact);
/// Plane test, the frustum against the box's faces, and with `exact` the face triangles.
bool FrustumIntersectsObb(const Frustum& frustum, const Obb& box, bool exact);
/// The capsule's segment against the planes; with `exact` the face triangles.
bool FrustumIntersectsCapsule(const Frustum& frustum, const Capsule& capsule, bool exact);
/// Plane test, then the nearest edge or corner when the centre lies beyond two or three planes.
bool FrustumIntersectsSphere(const Frustum& frustum, const Sphere& sphere, bool unused);

} // namespace jxgl
