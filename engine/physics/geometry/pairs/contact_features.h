#pragma once
// Contact features: the face, edge or vertex of each shape on which a contact lies, packed
// into a ShapeFeatureKey, and the expansion of a key back into points. Boxes name their
// corners by BoxCornerCode (one side bit per axis: 1, 2, 4 the minimum of x, y, z; 8, 16, 32
// the maximum), a face by its side bit and an edge by its two corner codes, smaller first.
//
//   jxgl::ShapeFeatureKey key = 0;
//   jxgl::ObbContactFeature(key, box, contactPoint, normal);   // e.g. face 8 (x maximum)
//   jxgl::ShapeFeatureQuery query{};
//   query.feature = key;
//   const uint64_t n = jxgl::ObbFeatureVertices(query, box);   // the face's four corners
//
// The expanders check every index a key carries against the shape's data: a key naming a
// face, triangle or vertex that does not exist expands to 0 points.

#include "engine/physics/geometry/contact_records.h"
#include "engine/physics/geometry/primitive_records.h"

#include <cstdint>

namespace jxgl {

/// Six side bits; a corner has one per axis.
using BoxCornerCode = uint32_t;

/// Side bits of the box faces a direction points at, and how many box axes lie within
/// 0.0175 of perpendicular to it (0 a corner, 1 an edge, 2 a face, 3 nothing).
struct BoxDirectionClass {
    uint64_t sides;
    uint64_t perpendicular;
    Obb box;
};

/// Classifies a direction against the box's axes.
BoxDirectionClass ClassifyBoxDirection(const Obb& box, const S_FLOAT_VECTOR4& direction);
/// Writes the face, edge or corner key of the class, refining a face by the contact point
/// (on two box sides an edge, on three a corner). A class naming nothing leaves the key.
void BoxContactFeatureKey(const BoxDirectionClass& boxClass, ShapeFeatureKey& key, const S_FLOAT_VECTOR4& point);
/// The corner of the code in the world (w 0), the box made non-empty first.
S_FLOAT_VECTOR4 BoxCornerPoint(const Obb& box, BoxCornerCode code);
/// The four corner codes of the face of the first side bit set (of 1, 8, 2, 16, 4, 32);
/// false when no side bit is set.
bool BoxFaceCornerCodes(uint64_t sides, BoxCornerCode codes[4]);
/// The face's four corners (w 0) in the order of BoxFaceCornerCodes; false without a face.
bool BoxFaceCornerPoints(const Obb& box, uint64_t sides, S_FLOAT_VECTOR4 points[4]);
/// The corner, edge or face the direction points at: its points (w 0) and codes (ORed into
/// `codes`, an edge's minimum corner first); 1, 2 or 4, or 0 when it points at nothing.
uint64_t BoxFeaturePointsInDirection(const Obb& box, const S_FLOAT_VECTOR4& direction, S_FLOAT_VECTOR4 points[4],
                                     BoxCornerCode codes[4]);

// --- the feature key of a contact on each primitive (key in and out) ---------------------
/// Face, edge or corner from the direction and the point.
void ObbContactFeature(ShapeFeatureKey& key, const Obb& box, const S_FLOAT_VECTOR4& point, const S_FLOAT_VECTOR4& normal);
/// Side contact: edge (0, 1); else end vertex 1 or 0 by the point's side of the centre.
void CapsuleContactFeature(ShapeFeatureKey& key, const AxisShape& capsule, const S_FLOAT_VECTOR4& point,
                           const S_FLOAT_VECTOR4& normal);
/// Side contact: edge (0, 1); else cap 1 or 0 by the point's side of the centre.
void CylinderContactFeature(ShapeFeatureKey& key, const AxisShape& cylinder, const S_FLOAT_VECTOR4& point,
                            const S_FLOAT_VECTOR4& normal);
/// Vertex 0.
void SphereContactFeature(ShapeFeatureKey& key, const Sphere& sphere, const S_FLOAT_VECTOR4& point,
                          const S_FLOAT_VECTOR4& normal);
/// Face 0.
void TriangleContactFeature(ShapeFeatureKey& key, const Triangle& triangle, const S_FLOAT_VECTOR4& point,
                            const S_FLOAT_VECTOR4& normal);

// --- expanders: the key of `query` into points; each returns and stores the point count ----
uint64_t ObbFeatureVertices(ShapeFeatureQuery& query, const Obb& box);
uint64_t SphereFeatureVertices(ShapeFeatureQuery& query, const Sphere& sphere);
uint64_t CylinderFeatureVertices(ShapeFeatureQuery& query, const AxisShape& cylinder);
uint64_t CapsuleFeatureVertices(ShapeFeatureQuery& query, const AxisShape& capsule);
uint64_t TriangleFeatureVertices(ShapeFeatureQuery& query, const Triangle& triangle);
uint64_t ConvexFeatureVertices(ShapeFeatureQuery& query, const ConvexPrimitive& convex);
uint64_t MeshFeatureVertices(ShapeFeatureQuery& query, const CollisionMesh& mesh);

/// The direction's x, y, z times the upper 3×3 of the placement, w copied.
S_FLOAT_VECTOR4 ConvexRotateDirection(const PlacedPrimitive& shape, const S_FLOAT_VECTOR4& direction);

} // namespace jxgl
