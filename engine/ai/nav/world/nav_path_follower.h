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
class NavWorld;
class NavObstacle;
class NavSplineCurve;
class NavClothoidCurve;

/// What a port-crossing callback sees: both ends' edge points (x, height, z, 1) and the
/// attribute records of their regions.
struct NavPortRecord {
    float jumpPoint[4];
    float landPoint[4];
    const void* jumpAttribute;
    const void* landAttribute;
};

/// Answers true to leave a port's points where they are.
using NavPortCallback = bool (*)(const NavPortRecord& record, uint64_t userValue, int32_t landingAttribute);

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

    // ----- path information (none values without a path) -----
    float GetPathLength() const;
    float GetPathCost() const;
    /// Distance from `position` along the rest of the path; FLT_MAX without cursor or on
    /// another floor; segments after a port jump add nothing.
    float RemainingDistance(const NavPoint2& position, int32_t floor) const;
    void CopyPathPoints(NavPoint2* points, int32_t* floors) const;
    void CopyPathPoints3D(float* points, int32_t* floors) const;
    const NavPoint2* FirstPoint() const;
    const NavPoint2* LastPoint() const;
    void FirstPoint3D(float out[4]) const;
    void LastPoint3D(float out[4]) const;
    int32_t FirstFloor() const;
    int32_t LastFloor() const;
    bool GetPointAt(int32_t k, NavPoint2& point, int32_t& floor) const;
    int32_t CopyPointRange(NavPoint2* points, int32_t* floors, int32_t* polygons, int32_t first, int32_t n) const;
    NavPathPoint* RewindCursor();
    void SetGroupMask(uint16_t mask) { groupMask = mask; }
    uint16_t GetGroupMask() const { return groupMask; }
    /// The point k steps from the cursor (backward for k < 0), null when the list ends first.
    NavPathPoint* PointAtOffset(int32_t k) const;
    int32_t PeekPoint(NavPoint2& point, int32_t& floor, int32_t k) const;
    int32_t PeekPoint3D(float out[4], int32_t& floor, int32_t k) const;
    int32_t NearestSideAtPoint(NavPoint2& a, NavPoint2& b, int32_t& floor, int32_t k) const;
    int32_t NearestSidePreciseAtPoint(NavPoint2& a, NavPoint2& b, int32_t& floor, int32_t k, bool sharedOnly) const;
    bool IsOnPointPolygon(const NavPoint2& position, int32_t floor, int32_t k) const;
    int32_t PointPolygonCornerCount(int32_t k) const;
    NavPathPoint* PointPolygonCorners(NavPoint2* vertices, int32_t k) const;
    int32_t PointAttributeIndex(int32_t k) const;
    const void* PointAttribute(int32_t k) const;
    bool PointPolygonHasObstacle(const NavObstacle* obstacle, int32_t k) const;
    void ForEachSegment(void (*callback)(const NavPoint2*, const NavPoint2*, void*), void* user,
                        int32_t floorFilter) const;
    /// Height of a point: its own polygon's plane at the first point, the previous polygon's
    /// at the last, else the mean of both (each only when not -1).
    float HeightAtPoint(const NavPathPoint* point, int32_t previousPolygon) const;

    // ----- stepping (status codes: 0 nothing, 1 moved, 2 arrived, 3 jumped, -3 edge
    // closed, other negatives from the following step) -----
    int32_t Advance(NavPoint2& position, int32_t& floor, int32_t* polygon);
    int32_t Advance3D(float point[4], int32_t& floor);
    int32_t AdvanceReportPolygon(NavPoint2& position, int32_t& polygon);
    int32_t Advance3DReportPolygon(float point[4], int32_t& polygon, bool peek);
    int32_t CurrentTarget3D(float out[4], int32_t& polygon) const;
    int32_t MoveToward(NavPoint2& position, int32_t& floor, float step);
    int32_t MoveAlong(NavPoint2& position, int32_t& floor, float step, bool avoid);
    bool Resync(NavPoint2& position, int32_t floor);

    // ----- smoothing ahead -----
    void CutCorner(const NavPoint2& position);
    void CutCornerWithClearance(const NavPoint2& position, NavPathPoint* second, float clearance);
    void KeepCornerClearance(NavPathPoint* second, const NavPathPoint* next, const NavPathPoint* afterNext,
                             float clearance);
    void RebuildWithClearance(float clearance);
    void SmoothAhead(int32_t passes);
    void SmoothAheadWithClearance(int32_t passes);
    /// Puts both ends of each port jump ahead on one straight line through the points before
    /// and after it, the radius away from the port's ends (callback null or answering false).
    void PlacePortCrossings(NavPortCallback callback);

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

private:
    /// BeginMove's answer when the move goes on.
    static constexpr int32_t kMoveOn = -100;
    /// The common start of MoveToward and MoveAlong: a status to return, or kMoveOn.
    int32_t BeginMove(NavPoint2& position, int32_t& floor);
    /// The segment from the (nudged) position to the point after next when a corner lies
    /// ahead of the cursor on a searched path; false otherwise.
    bool CornerAhead(const NavPoint2& position, NavPoint2& from, NavPoint2& to) const;
    NavWorld* World() const;
    /// The edge check on arrival at a point: its edge may be crossed into its polygon.
    bool EdgeCheck(const NavPathPoint* point) const;
    int32_t NearestSideCommon(NavPoint2& a, NavPoint2& b, int32_t& floor, int32_t k, bool precise, bool shared) const;
};

/// Frees the follower's spline and clothoid curves (if any) through their worlds.
void NavFollowerReleaseCurves(NavPathFollower& follower);

/// Point count of the follower's path, 0 without path.
uint16_t GetPathPointCount(const NavPathFollower* follower);

} // namespace jxgl
