#pragma once
// Contact generators of a convex primitive against boxes, spheres, cylinders, capsules,
// triangles and other convex primitives: one contact from the portal solver's penetration
// run, with a feature key per side. A primitive side gets its kind's contact feature; a hull
// side is named by the hull vertices behind the solver's final portal (a vertex, an edge,
// or a face whose three indices start with the smallest, falling back to the longest edge
// when the three are collinear).
//
//   jxgl::ContactManifold manifold;
//   jxgl::ContactManifoldPrepare(manifold);
//   const int32_t n = jxgl::ObbConvexContact(manifold, box, convex);   // 0 or 1
//
// Each returns the count (and stores it in the manifold when 1); 0 leaves the manifold as it
// was. A convex whose placement has no inverse gives no contact.

#include "engine/physics/geometry/contact_records.h"
#include "engine/physics/geometry/primitive_records.h"

namespace jxgl {

int32_t ObbConvexContact(ContactManifold& manifold, const Obb& box, const ConvexPrimitive& convex);
int32_t SphereConvexContact(ContactManifold& manifold, const Sphere& sphere, const ConvexPrimitive& convex);
int32_t CylinderConvexContact(ContactManifold& manifold, const Cylinder& cylinder, const ConvexPrimitive& convex);
int32_t CapsuleConvexContact(ContactManifold& manifold, const Capsule& capsule, const ConvexPrimitive& convex);
int32_t TriangleConvexContact(ContactManifold& manifold, const Triangle& triangle, const ConvexPrimitive& convex);
int32_t ConvexConvexContact(ContactManifold& manifold, const ConvexPrimitive& first, const ConvexPrimitive& convex);
/// Convex first: the triangle generator, then every contact flipped.
int32_t ConvexTriangleContact(ContactManifold& manifold, const ConvexPrimitive& convex, const Triangle& triangle);
/// The name the collision system's tables use.
inline int32_t ConvexPrimitiveTriangleContacts(ContactManifold& manifold, const ConvexPrimitive& convex,
                                               const Triangle& triangle) {
    return ConvexTriangleContact(manifold, convex, triangle);
}

/// The feature key of a hull side from the vertex indices of portal slots 1..3 (negative:
/// unset), checked against the hull's vertices.
ShapeFeatureKey HullFeatureFromPortal(const HullData& hull, int32_t i1, int32_t i2, int32_t i3);

} // namespace jxgl
