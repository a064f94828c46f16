#pragma once
// What a collision world asks of its broad phase (the grid or the bounding-volume tree), and
// the ray query both answer.
//
//   jxgl::RayCastQuery query{};
//   query.start = {0, 10, 0, 0};  query.direction = {0, -1, 0, 0};  query.maxDistance = 100;
//   if (jxgl::CCollisionShape* hit = world->RayCast(query)) Use(query.hitPoint, query.hitNormal);
//
// Pair values name two member indices: the larger in the low 16 bits (shape A), the smaller
// in the high 16 bits (shape B). A world therefore holds at most 65536 members.

#include "engine/physics/geometry/primitive_records.h"

#include <cstdint>
#include <vector>

namespace jxgl {

class CCollisionShape;
class JobGroup;

/// The visitor that may refuse shapes during a ray query.
class ICollisionObjectVisitor {
public:
    virtual ~ICollisionObjectVisitor() = default;
    /// False refuses the shape; squaredDistance is to where the ray enters its box (0 inside).
    virtual bool Accept(CCollisionShape* shape, float squaredDistance) = 0;
};

/// A nearest-hit ray query.
struct RayCastQuery {
    S_FLOAT_VECTOR4 hitPoint{};                 ///< out, w 0
    S_FLOAT_VECTOR4 hitNormal{};                ///< out, w 0
    S_FLOAT_VECTOR4 start{};
    S_FLOAT_VECTOR4 direction{0, 0, 1, 0};      ///< unit
    uint8_t faceFlags = 0;                      ///< passed to each shape's ray cast
    CCollisionShape* hitShape = nullptr;        ///< out
    ICollisionObjectVisitor* visitor = nullptr;
    uint64_t categoryMask = 0;                  ///< 0: no mask test
    float maxDistance = 0.0f;
    uint8_t includeMode = 1;                    ///< 1: categoryBits must meet the mask; 0: must not
};

/// Largest number of members a world's pair values can name.
inline constexpr uint64_t kMaxWorldMembers = 65536;

/// A pair value of members a and b (the larger index low).
inline uint32_t MakePairValue(uint64_t a, uint64_t b) {
    return a > b ? uint32_t(a) | (uint32_t(b) << 16) : uint32_t(b) | (uint32_t(a) << 16);
}

/// True when the shapes' masks allow a pair: neither's ignoreBits meet the other's categoryBits.
bool ShapeMasksAllowPair(const CCollisionShape& a, const CCollisionShape& b);

/// True when the ray query's mask and visitor let the shape through.
bool RayQueryAcceptsShape(RayCastQuery& query, CCollisionShape* shape, float squaredDistance);

/// The broad phase of a world.
class IBroadPhase {
public:
    virtual ~IBroadPhase() = default;
    /// Room for n members; false (nothing changed) when memory runs out.
    virtual bool Reserve(uint64_t n) = 0;
    /// A member was appended (the world's member count already includes it).
    virtual void OnMemberAdded(CCollisionShape* shape) = 0;
    /// Member i is being removed and member `last` moves into its place.
    virtual void OnMemberRemoved(uint64_t i, uint64_t last) = 0;
    /// A member moved.
    virtual void QueueDirty(CCollisionShape* shape) = 0;
    /// Finds the candidate pairs in which at least one member moved. False when the update
    /// failed or kept only part of the pairs (LastUpdateDroppedPairs tells which).
    virtual bool Update(JobGroup* jobs, bool parallel, const Aabb* regions, uint64_t regionCount,
                        bool excludeOutsideRegions) = 0;
    /// Pairs the last update found but could not keep; its other pairs are still appended.
    virtual uint64_t LastUpdateDroppedPairs() const { return 0; }
    /// After a successful update: the members are no longer dirty.
    virtual void ClearDirty() = 0;
    /// The candidate pairs of the last update, in the structure's order.
    virtual void AppendPairs(std::vector<uint32_t>& out) const = 0;
    /// Nearest hit, or null.
    virtual CCollisionShape* RayCast(RayCastQuery& query) = 0;
    /// Forgets every member.
    virtual void Reset() = 0;
};

} // namespace jxgl
