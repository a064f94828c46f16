#pragma once
// The records through which every pair query reports contacts, and the conventions those
// queries follow. Pair queries take two primitives A and B and answer one of four questions:
//   overlap      true when they overlap (touching counts for boxes and triangles);
//   closest      true when apart, then the closest point on each;
//   penetration  true when they overlap, then a point on each and (when asked) the unit
//                normal from A towards B;
//   contacts     contacts 0..n-1 of a ContactManifold in (A, B) order, returns n.
// Points leave every query with w = 1, normals with w = 0. A form that takes the two
// primitives in the other order forwards to one body and exchanges its outputs.
//
//   jxgl::ContactManifold manifold;
//   jxgl::ContactManifoldPrepare(manifold);
//   manifold.count = generator(manifold, a, b);

#include "engine/core/base/float_vector4.h"

#include <cstdint>

namespace jxgl {

/// A packed feature of a shape: bits 0..7 the feature type, above them type-specific indices
/// (vertex and edge: first index in bits 8..21, second in bits 22..36).
using ShapeFeatureKey = uint64_t;

/// Feature types of a ShapeFeatureKey.
enum ShapeFeatureType : uint64_t {
    kFeatureFace = 0,
    kFeatureEdge = 1,
    kFeatureVertex = 2,
    kFeatureGridCell = 3,
    kFeatureCylinderCap = 4,
    kFeatureHullTriangle = 5,
    kFeatureMeshOffPlanePoint = 6,
};

/// A key of the given type with two indices (14 and 15 bits).
constexpr ShapeFeatureKey MakeFeatureKey(uint64_t type, uint64_t first = 0, uint64_t second = 0) {
    return (type & 0xFF) | ((first & 0x3FFF) << 8) | ((second & 0x7FFF) << 22);
}
/// Bits 0..7.
constexpr uint64_t FeatureKeyType(ShapeFeatureKey key) { return key & 0xFF; }
/// Bits 8..21.
constexpr uint64_t FeatureKeyFirst(ShapeFeatureKey key) { return (key >> 8) & 0x3FFF; }
/// Bits 22..36.
constexpr uint64_t FeatureKeySecond(ShapeFeatureKey key) { return (key >> 22) & 0x7FFF; }

/// One contact of a pair.
struct CollisionContact {
    S_FLOAT_VECTOR4 pointA;   ///< on shape A, w = 1
    S_FLOAT_VECTOR4 pointB;   ///< on shape B, w = 1
    S_FLOAT_VECTOR4 normal;   ///< unit, from A towards B, w = 0
    ShapeFeatureKey featureA;
    ShapeFeatureKey featureB;
};

/// Up to four contacts of a pair; the list a collision world hands to its listeners.
struct ContactManifold {
    CollisionContact contacts[4];
    int32_t count;
    uint8_t againstMeshOrGrid;  ///< the pair's higher kind is the mesh or the height grid
    uint8_t hasContacts;        ///< count is not 0
};

/// The same record under the name the collision world's contact lists use.
using CollisionContactList = ContactManifold;

/// One feature expansion: the key and shape go in, the feature's points come out. Callers
/// clear the whole record before setting `feature` and `shape`.
struct ShapeFeatureQuery {
    S_FLOAT_VECTOR4 points[4];   ///< out: w = 1 for each written point
    S_FLOAT_VECTOR4 faceNormal;  ///< out: a face feature's normal (a grid cell's plane)
    uint16_t vertexIds[4];       ///< out: each point's vertex as the kind numbers them
    uint64_t count;              ///< out: points written, 0 for a key naming nothing
    float featureRadius;         ///< out: rounding radius (sphere, capsule, cylinder)
    ShapeFeatureKey feature;     ///< in
    const void* shape;           ///< in: the collision shape that owns the feature
};

/// The caller's preparation before each use: points w = 1, normals w = 0, keys, count and
/// flags 0.
void ContactManifoldPrepare(ContactManifold& manifold);

/// Mirrors a contact in place: exchanges the points and the keys, flips the normal's x, y, z
/// sign bits.
void FlipContact(CollisionContact& contact);

} // namespace jxgl
