#pragma once
// NavWorld: one loaded navigation mesh with everything needed to search and follow paths on
// it: the bound NavMesh, the request queue, two searches (A for immediate searches, B for
// queued requests), the block pool for paths, requests and obstacles, the per-polygon
// obstacle lists, the per-edge states, optional per-polygon boxes, the search circle and
// the cost callbacks. A world is one allocation sized by a memory budget; the mesh image is
// a second block from the same allocator. It is an engine resource: the creator holds one
// reference through the handle, every path holds one more, and the last release destroys
// it. One thread owns a world; nothing locks.
//
//   jxgl::NavCreateParams params{/*max paths*/ 64, /*max obstacles*/ 16, /*budget*/ 0, 0};
//   jxgl::NavWorldHandle handle = jxgl::NavCreateWorldFromStream(stream, params, heap);
//   jxgl::NavWorld& world = **handle;
//   ...
//   world.Release();

#include "engine/ai/nav/mesh/nav_mesh.h"
#include "engine/ai/nav/world/nav_block_pool.h"
#include "engine/ai/nav/world/nav_path.h"
#include "engine/ai/nav/world/nav_request_queue.h"
#include "engine/ai/nav/world/nav_search.h"
#include "engine/core/services/resource_base.h"

#include <cstdint>

namespace jxgl {

class IInputStream;
class IMemoryAllocator;
class NavObstacle;
class NavPathFollower;
class NavSplineCurve;
class NavClothoidCurve;
struct NavFollowStep;

/// What a world is created for.
struct NavCreateParams {
    int32_t maxPaths = 0;
    int32_t maxObstacles = 0;
    int32_t memoryBudget = 0;   ///< bytes; 0 or less: size the pool from the two maxima
    uint8_t polygonBoxes = 0;   ///< non-zero: keep per-polygon boxes
};

/// Runtime state of one edge (4 bytes, zeroed at creation).
struct NavEdgeState {
    uint8_t closed;
    uint8_t oneWay;
    uint8_t allowedSide;   ///< 0: entered from side 0 to side 1; 1: from side 1 to side 0
    uint8_t reserved;
};
static_assert(sizeof(NavEdgeState) == 4);

/// Obstacles registered in one polygon.
struct NavPolygonObstacleList {
    /// One registration of an obstacle in the list (a 16-byte pool block).
    struct Node {
        Node* next;
        NavObstacle* obstacle;
    };
    uint32_t count;
    Node* first;
};
static_assert(sizeof(NavPolygonObstacleList) == 16);

/// Corner bounds of a polygon.
struct NavPolygonBox {
    float minX, maxX, minZ, maxZ;
};

/// One entry of the follow step's detour scratch.
struct NavDetourEntry {
    NavDetourEntry* prev;
    NavDetourEntry* next;
    float x, z;
};
inline constexpr int32_t kNavDetourEntries = 32;

/// The pointer-sized handle every entry point takes: the address of the world's last field,
/// which points back to the world.
using NavWorldHandle = NavWorld* const*;

class NavWorld final : public CResource {
public:
    // ----- creation and teardown -----
    NavWorld();
    ~NavWorld() override;
    bool IsOsObject() const override { return false; }
    void OnFinalRelease() override;
    /// Adds one reference.
    void AddRef() { IncrementRefCount(); }
    NavWorldHandle Handle() const { return &m_self; }

    NavMesh& Mesh() { return m_mesh; }
    const NavMesh& Mesh() const { return m_mesh; }
    NavBlockPool& Pool() { return m_pool; }
    NavRequestQueue& Queue() { return m_queue; }
    NavSearch& SearchA() { return m_searchA; }
    NavSearch& SearchB() { return m_searchB; }
    IMemoryAllocator* Allocator() const { return m_allocator; }
    uint32_t PoolBytes() const { return m_poolBytes; }

    // ----- edge states -----
    bool SetEdgeEnabled(int32_t edge, bool enabled);
    uint8_t GetEdgeOneWay(int32_t edge, uint8_t* side) const;
    bool SetEdgeOneWay(int32_t edge, uint8_t on, uint8_t side);
    bool EdgePassable(int32_t edge, int32_t side) const;
    bool EdgePassableInto(int32_t edge, int32_t polygon) const;
    NavEdgeState* EdgeState(int32_t edge) const;
    bool IsEdgeOpen(int32_t edge) const;

    // ----- per-polygon data -----
    const NavPolygonBox* PolygonBox(int32_t polygon) const;
    NavPolygonObstacleList* PolygonObstacleList(int32_t polygon) const;

    // ----- search circle -----
    bool SetSearchCircle(const NavPoint2& centre, float radius);
    void ClearSearchCircle();
    bool HasSearchCircle() const { return m_circle[2] > 0.0f; }
    const float* SearchCircle() const { return m_circle; }
    bool InsideSearchCircle(int32_t region, const NavPoint2& from, const NavPoint2& to, int32_t a, int32_t b) const;

    // ----- search settings -----
    int32_t strictClearance = 0;
    uint8_t callbacksOnPortCrossings = 0;
    NavCostCallback firstCostCallback = nullptr;
    NavCostCallback3D secondCostCallback = nullptr;
    NavWaiverCallback clearanceWaiver = nullptr;

    // ----- paths -----
    NavPath* NewPath();
    void FreePath(NavPath* path);
    bool PrependPoint(NavPath* path, const NavPoint2& p, int32_t floor, int32_t polygon, int32_t edge);
    bool AppendPoint(NavPath* path, const NavPoint2& p, int32_t floor, int32_t polygon, int32_t edge);
    /// The direct cost inside a region (cost rule 1): FLT_MAX outside the search circle or
    /// where the width does not fit.
    float DirectCost(int32_t region, const NavPoint2& from, int32_t fromPolygon, const NavPoint2& to,
                     int32_t toPolygon, float radius, bool lastLeg) const;

    /// A new path pulled tight through the corridor of `path` (piecewise between port
    /// crossings), corners moved `radius` off the walls; null (nothing kept) when memory runs
    /// out. The input is not changed.
    NavPath* SmoothPath(const NavPath* path, float radius);
    /// The string pulling of one piece without port crossings.
    NavPath* SmoothSubPath(const NavPath* piece, float radius);

    /// A spline over the path's points; null when memory runs out or the path is empty.
    NavSplineCurve* CreateSpline(const NavPath* path, int32_t steps, int32_t degree);
    /// Frees a spline (null is ignored).
    static void DestroySpline(NavSplineCurve* curve);
    /// A clothoid curve over the path's segments, checked against this world's mesh, with
    /// boundary curvatures limited to 1 / minimumRadius (0: no limit); null when memory runs
    /// out or the path has fewer than two points.
    NavClothoidCurve* CreateClothoid(const NavPath* path, float minimumRadius);
    /// Frees a clothoid curve (null is ignored).
    static void DestroyClothoid(NavClothoidCurve* curve);

    // ----- immediate searches and path builders -----
    bool FindPath(NavPathFollower* follower, const NavPoint2& start, int32_t startFloor, const NavPoint2& goal,
                  int32_t goalFloor);
    bool FindPath3D(NavPathFollower* follower, const float start[3], const float goal[3], float below, float above);
    bool MakeStraightPath(NavPathFollower* follower, const NavPoint2& start, const NavPoint2& goal, int32_t floor);
    bool MovePathGoal(NavPathFollower* follower, const NavPoint2& goal, int32_t floor);

    // ----- requests -----
    bool RequestPath(NavPathFollower* follower, const NavPoint2& start, int32_t startFloor, const NavPoint2& goal,
                     int32_t goalFloor, uint8_t priority, NavRequestHandle* handle);
    bool RequestPath3D(NavPathFollower* follower, const float start[3], const float goal[3], float below,
                       float above, NavRequestHandle* handle, uint8_t priority);
    NavPathRequest* CancelRequest(const NavRequestHandle& handle, bool detach);
    float ProcessRequests(float seconds, int32_t budget);

    // ----- dynamic obstacles -----
    NavObstacle* AddCircleObstacle(float radius);
    /// Null for no vertices or a count outside 1..8.
    NavObstacle* AddPolygonObstacle(const NavPoint2* vertices, int32_t count);
    void InsertObstacle(NavObstacle* obstacle);
    void UnlinkObstacle(NavObstacle* obstacle);
    void RemoveObstacle(NavObstacle* obstacle);
    /// Unregisters and unlinks every obstacle; the blocks stay with their holders.
    void RemoveAllObstacles();
    void SetObstacleEnabled(NavObstacle* obstacle, bool value);
    void SetObstacleMask(NavObstacle* obstacle, uint16_t mask);
    uint16_t GetObstacleMask(const NavObstacle* obstacle) const;
    void PlaceObstacleByAngle(NavObstacle* obstacle, const NavPoint2& at, int32_t floor, float angle);
    void PlaceObstacleByDirection(NavObstacle* obstacle, const NavPoint2& at, int32_t floor,
                                  const NavPoint2& direction);
    int32_t GetObstacleShape(const NavObstacle* obstacle, float* radius, int32_t* count, NavPoint2* vertices) const;
    bool GetObstaclePlacement(const NavObstacle* obstacle, NavPoint2* position, int32_t* floor,
                              NavPoint2* orientation) const;
    bool PointBlocked(const NavPoint2& p, int32_t floor, float r, const NavObstacle* obstacle) const;
    bool SegmentBlocked(const NavPoint2& from, const NavPoint2& to, int32_t floor, float r,
                        const NavObstacle* obstacle) const;
    void VisitObstacleOutline(NavObstacle* obstacle, void (*callback)(const NavPoint2*, const NavPoint2*, void*),
                              void* user) const;
    bool PolygonHasObstacle(const NavObstacle* obstacle, int32_t polygon) const;
    int32_t ObstaclesAtPoint(const NavPoint2& p, float r, const NavPolygonObstacleList* list, NavObstacle** hits,
                             uint16_t mask) const;
    int32_t ObstaclesOnSegment(const NavSegment& segment, float r, const NavPolygonObstacleList* list,
                               NavObstacle** hits, uint16_t mask) const;
    NavObstacle* ObstacleHeadPointer() const { return m_obstacleHead; }

    // ----- following -----
    /// One following step (see nav_follow_step.h); fills result, new position and reached.
    void FollowStep(NavFollowStep& step) const;
    /// Pushes `start` out of the obstacles of `list` along `direction`; false when a push
    /// finds no exit or the point leaves the floor.
    bool PushPointClear(NavPoint2& out, const NavPoint2& start, const NavPoint2& direction, int32_t floor, float r,
                        const NavPolygonObstacleList* list, uint16_t mask) const;
    /// The circle obstacle nearest to `from` that a probe toward `toward` of length
    /// max(ahead, 1) touches (grown by r), or null.
    const NavObstacle* NearestCircleObstacleAhead(const NavPoint2& from, const NavPoint2& toward, float r,
                                                  float ahead) const;

    // ----- world-level walks -----
    bool CanWalkStraightBetween(const NavPoint2& a, const NavPoint2& b, int32_t floor) const;
    bool CanWalkStraight(const NavPoint2& a, const NavPoint2& b, int32_t floor, float width) const;
    bool WalkStraight(const NavPoint2& a, const NavPoint2& b, int32_t floor, float width, int16_t& startHint,
                      int16_t& endHint) const;
    bool WalkStraightFarthest(NavPoint2& out, const NavPoint2& a, const NavPoint2& b, int32_t floor, float width) const;
    int16_t LocatePolygon(const NavPoint2& p, int32_t floor, float* height) const;
    int16_t LocatePolygon3D(const float p[3], float above, float below, float* height) const;

    /// Called by creation only.
    bool Setup(IMemoryAllocator* allocator, void* image, void* block, uint64_t total, const NavCreateParams& params,
               uint64_t poolBytes);

private:
    void RegisterObstacle(NavObstacle* obstacle);
    void UnregisterObstacle(NavObstacle* obstacle);
    bool RequestCommon(NavPathFollower* follower, NavPathRequest* request, bool setupOk, uint8_t priority,
                       NavRequestHandle* handle);

    IMemoryAllocator* m_allocator = nullptr;
    NavMesh m_mesh;
    NavRequestQueue m_queue;
    NavBlockPool m_pool;
    NavSearch m_searchA;
    NavSearch m_searchB;
    NavObstacle* m_obstacleHead = nullptr;
    NavPolygonObstacleList* m_polygonObstacles = nullptr;
    NavEdgeState* m_edgeStates = nullptr;
    NavPolygonBox* m_polygonBoxes = nullptr;
    float m_circle[3] = {0.0f, 0.0f, 0.0f};
    uint32_t m_poolBytes = 0;

public:
    NavDetourEntry detourScratch[2][kNavDetourEntries];

private:
    NavWorld* m_self = nullptr;
};

/// Bytes reserved for the world object at the start of its block.
uint64_t NavWorldHeaderBytes();
/// 32 x (E + 2) + 4 x E + 16 x P of an image: two searches' entries and open heaps, the edge
/// states and the polygon obstacle lists.
uint64_t NavWorldFixedBytes(const void* image);
/// 12 x (E + 2) of an image.
uint64_t NavSearchEntryBytes(const void* image);
/// Pool bytes for `params` with `pageSize`-byte pages of at most `perPage` blocks.
uint64_t NavWorldPoolBytes(const void* image, const NavCreateParams& params, uint64_t pageSize, uint32_t perPage);

/// Reads a whole mesh image from a stream into a block of `allocator` (the engine default
/// when null); null when the stream is short or no memory is left.
void* NavLoadMeshImage(IInputStream& stream, IMemoryAllocator* allocator);
/// A world over an image already in memory (NavMeshHeader::totalSize bytes, from the same
/// allocator, which the world then owns); null on failure (the image stays the caller's).
NavWorldHandle NavCreateWorld(void* image, const NavCreateParams& params, IMemoryAllocator* allocator);
/// Loads the image and creates the world; frees the image when creation fails.
NavWorldHandle NavCreateWorldFromStream(IInputStream& stream, const NavCreateParams& params,
                                        IMemoryAllocator* allocator);

} // namespace jxgl
