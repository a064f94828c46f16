#pragma once
// The one-contact builder shared by the pair families: runs a penetration query whose normal
// points from A to B, then names each shape's feature at its point. Used inside the pairs
// library only.

#include "engine/physics/geometry/contact_records.h"
#include "engine/physics/geometry/geometry_vector.h"

#include <cstdint>

namespace jxgl {
namespace pair_contact {

/// A vertex key keeps its type and first index (bits 22 and up cleared).
inline ShapeFeatureKey CutVertexKey(ShapeFeatureKey key) {
    return FeatureKeyType(key) == kFeatureVertex ? key & ((uint64_t{1} << 22) - 1) : key;
}

/// 1 with the contact written (points w 1, keys of A at A's point along the normal and of B
/// at B's point against it), or 0 with the contact untouched when the pair does not
/// penetrate. Penetrate(outA, outB, a, b, normalOut); FeatureX(key, record, point, normal).
template <auto Penetrate, auto FeatureA, auto FeatureB, typename A, typename B>
int32_t ContactOf(CollisionContact& contact, const A& a, const B& b) {
    S_FLOAT_VECTOR4 pa, pb, n;
    if (!Penetrate(&pa, &pb, a, b, &n)) return 0;
    contact.pointA = GeoWithW(pa, 1.0f);
    contact.pointB = GeoWithW(pb, 1.0f);
    contact.normal = GeoWithW(n, 0.0f);
    ShapeFeatureKey keyA = 0, keyB = 0;
    FeatureA(keyA, a, GeoWithW(pa, 0.0f), n);
    FeatureB(keyB, b, GeoWithW(pb, 0.0f), GeoNegate3(n));
    contact.featureA = CutVertexKey(keyA);
    contact.featureB = CutVertexKey(keyB);
    return 1;
}

} // namespace pair_contact
} // namespace jxgl
