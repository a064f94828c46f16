#pragma once
// Dynamic obstacles: circles and convex polygons that the game places, moves, enables and
// disables at run time. A placed obstacle is registered in the obstacle lists of the polygons
// its shape overlaps, so a follower tests only the obstacles of the polygon it is in. Every
// test grows the obstacle by the agent's radius. Blocks come from the world's pool.
//
// A local point (u, v) of an obstacle lies in the world at (x + u c + v s, z - u s + v c),
// with (s, c) its orientation. Polygon vertices run so that the left normal (-dv, du) of
// each side (du, dv) points outwards.

#include "engine/ai/nav/mesh/nav_geometry.h"

#include <cstdint>

namespace jxgl {

/// One registration of an obstacle in a polygon (a 16-byte pool block).
struct NavObstacleRef {
    NavObstacleRef* next;
    int16_t polygon;
};

/// Most vertices of a polygon obstacle.
inline constexpr int32_t kNavObstacleMaxVertices = 8;

class NavObstacle {
public:
    NavObstacle() = default;
    virtual ~NavObstacle() = default;
    NavObstacle(const NavObstacle&) = delete;
    NavObstacle& operator=(const NavObstacle&) = delete;

    /// 1 circle, 2 polygon.
    virtual int32_t Kind() const = 0;
    NavPoint2* Position() { return &position; }
    NavPoint2* Orientation() { return &orientation; }
    /// Sets floor and position; orientation (sin(-angle), cos(-angle)).
    void PlaceByAngle(const NavPoint2& at, int32_t newFloor, float angle);
    /// Sets floor and position; orientation = direction / |direction|; answers |direction|.
    float PlaceByDirection(const NavPoint2& at, int32_t newFloor, const NavPoint2& direction);
    virtual float SegmentClearance(const NavSegment& segment, float r) const = 0;
    virtual float PointClearance(const NavPoint2& p, float r) const = 0;
    virtual bool SegmentHits(const NavSegment& segment, float r) const = 0;
    virtual bool ContainsPoint(const NavPoint2& p, float r) const = 0;
    /// The exit point from `from` toward `toward`, moved on by the margin; false when the
    /// way toward `toward` finds no exit. A disabled obstacle answers `from`.
    virtual bool PushOut(const NavPoint2& from, NavPoint2& out, const NavPoint2& toward, float r,
                         float margin) const = 0;
    /// Whether a query with `mask` sees this obstacle (mask 0 sees all).
    bool Visible(uint16_t mask) const { return mask == 0 || (groupMask & mask) != 0; }
    /// A local point in world coordinates.
    NavPoint2 ToWorld(const NavPoint2& local) const {
        return {position.x + local.x * orientation.z + local.z * orientation.x,
                position.z - local.x * orientation.x + local.z * orientation.z};
    }

    NavObstacle* prev = nullptr;
    NavObstacle* next = nullptr;
    NavObstacleRef* registrations = nullptr;
    uint8_t enabled = 1;
    uint8_t floor = 0xFF;
    uint16_t groupMask = 0;
    NavPoint2 position;
    NavPoint2 orientation{0.0f, 1.0f};   ///< (s, c)
};

class NavCircleObstacle final : public NavObstacle {
public:
    int32_t Kind() const override { return 1; }
    float SegmentClearance(const NavSegment& segment, float r) const override;
    float PointClearance(const NavPoint2& p, float r) const override;
    bool SegmentHits(const NavSegment& segment, float r) const override;
    bool ContainsPoint(const NavPoint2& p, float r) const override;
    bool PushOut(const NavPoint2& from, NavPoint2& out, const NavPoint2& toward, float r,
                 float margin) const override;

    float radius = 0.0f;
};

class NavPolygonObstacle final : public NavObstacle {
public:
    int32_t Kind() const override { return 2; }
    float SegmentClearance(const NavSegment& segment, float r) const override;
    float PointClearance(const NavPoint2& p, float r) const override;
    bool SegmentHits(const NavSegment& segment, float r) const override;
    bool ContainsPoint(const NavPoint2& p, float r) const override;
    bool PushOut(const NavPoint2& from, NavPoint2& out, const NavPoint2& toward, float r,
                 float margin) const override;
    /// The vertices grown by r, in world coordinates; answers their count.
    int32_t GrownWorldVertices(float r, NavPoint2 out[kNavObstacleMaxVertices]) const;
    /// Strict (inside every side) or inclusive (on a side counts) point test on the polygon
    /// grown by r.
    bool Contains(const NavPoint2& p, float r, bool inclusive) const;

    int32_t count = 0;
    NavPoint2 vertices[kNavObstacleMaxVertices];
};

/// Pool block sizes of the two kinds.
inline constexpr uint64_t kNavCircleObstacleBytes = 64;
inline constexpr uint64_t kNavPolygonObstacleBytes = 128;
static_assert(sizeof(NavCircleObstacle) <= kNavCircleObstacleBytes);
static_assert(sizeof(NavPolygonObstacle) <= kNavPolygonObstacleBytes);

} // namespace jxgl
