#pragma once
// NavPathFollower: the agent-side path object. It owns the NavPath a search or a request
// gave it, keeps a cursor on the point last passed, and carries the flags through which the
// request queue reports back (request idle, path ready).
//
//   jxgl::NavPathFollower follower;
//   follower.Init(radius, /*cut corners*/ 0, userValue);
//   NavRequestPath(world, &follower, start, 0, goal, 0, 1);
//   ... NavProcessRequests(world, 0.003f, 10) until follower.requestIdle ...
//   if (GetPathPointCount(&follower) > 0) { ... }
//
// A follower belongs to one agent and is used from the thread that updates the world.

#include "engine/ai/nav/mesh/nav_geometry.h"

#include <cstdint>

namespace jxgl {

struct NavPath;
struct NavPathPoint;
class NavSplineCurve;
class NavClothoidCurve;

class NavPathFollower {
public:
    NavPathFollower() = default;
    virtual ~NavPathFollower() { Reset(); }
    NavPathFollower(const NavPathFollower&) = delete;
    NavPathFollower& operator=(const NavPathFollower&) = delete;

    /// Sets radius, corner cutting and user value; clears flags and pointers without freeing
    /// (call Reset first when a path may be held). Always true.
    bool Init(float radius, uint8_t cutCorners, uint64_t userValue);
    /// Frees the curves, the path and the smoothed copy through their worlds and clears the
    /// pointers; flags, radius, mask, velocity and user value stay.
    void Reset();
    /// Forgets every path and curve pointer without freeing anything.
    void ClearPointers();
    /// Takes a new path (after Reset), with the cursor on its first point.
    void TakePath(NavPath* path);

    uint64_t userValue = 0;
    NavPath* path = nullptr;
    NavPathPoint* cursor = nullptr;
    float radius = 0.0f;
    uint16_t groupMask = 0;
    uint8_t cutCorners = 0;
    uint8_t keepClearance = 0;
    uint8_t requestIdle = 1;
    uint8_t pathReady = 0;
    NavSplineCurve* spline = nullptr;
    NavClothoidCurve* clothoid = nullptr;
    uint8_t useSmoothedCopy = 0;
    NavPath* smoothed = nullptr;
    NavPathPoint* smoothedCursor = nullptr;
    NavPath* followedPath = nullptr;
    NavPathPoint* followedCursor = nullptr;
    NavPoint2 velocity;
    int16_t curveStartPolygon = -1;
};

/// Frees the follower's spline and clothoid curves (if any) through their worlds.
void NavFollowerReleaseCurves(NavPathFollower& follower);

/// Point count of the follower's path, 0 without path.
uint16_t GetPathPointCount(const NavPathFollower* follower);

} // namespace jxgl
