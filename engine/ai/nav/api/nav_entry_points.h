#pragma once
// The flat navigation call surface: free functions whose names begin with Nav. Every entry
// point but the services and world-opening ones takes a NavWorldHandle first and forwards to
// one world, mesh or obstacle operation; they keep no state of their own. Queries answer none
// (-1, FLT_MAX, false or null) instead of failing; polygon, corner and edge indices outside
// the mesh answer none as well.
//
//   jxgl::NavWorldHandle world = jxgl::NavOpenWorld(stream, params, heap, nullptr);
//   int32_t polygon = jxgl::NavFindPolygonAtPoint(world, point, 0);
//   jxgl::NavRequestPath(world, &follower, start, 0, goal, 0, 1);
//   jxgl::NavProcessRequests(world, 0.003f, 10);
//   jxgl::NavCloseWorld(world);
//
// Points are float arrays: point2 (x, z), point3 (x, y, z), point4 (x, y, z, w = 1).

#include "engine/ai/nav/world/nav_world.h"

#include <cstdint>

namespace jxgl {

class IInputStream;
class IMemoryAllocator;
struct SFileSystemSettings;
class NavObstacle;
class NavPathFollower;

// ----- services and worlds -----
bool NavAcquireServices(IMemoryAllocator* allocator, const SFileSystemSettings* settings, uint32_t word0,
                        uint32_t word1);
NavWorldHandle NavOpenWorld(IInputStream& stream, const NavCreateParams& params, IMemoryAllocator* allocator,
                            const SFileSystemSettings* settings);
void NavCloseWorld(NavWorldHandle world);
void NavReleaseServices();
int32_t NavGetStrictClearance(NavWorldHandle world);
void NavSetStrictClearance(NavWorldHandle world, int32_t value);
void NavSetFirstCostCallback(NavWorldHandle world, NavCostCallback callback);
void NavSetSecondCostCallback(NavWorldHandle world, NavCostCallback3D callback);
void NavSetClearanceWaiver(NavWorldHandle world, NavWaiverCallback callback);
void NavSetCallbacksOnPortCrossings(NavWorldHandle world, uint8_t value);
uint8_t NavGetCallbacksOnPortCrossings(NavWorldHandle world);
bool NavSetSearchCircle(NavWorldHandle world, const float centre[2], float radius);
int32_t NavClearSearchCircle(NavWorldHandle world);
bool NavHasSearchCircle(NavWorldHandle world);
const float* NavGetSearchCircle(NavWorldHandle world);
float NavGetSearchCircleRadius(NavWorldHandle world);
uint32_t NavGetPoolBytesInUse(NavWorldHandle world);
uint32_t NavGetPoolBytes(NavWorldHandle world);

// ----- mesh sizes and elements -----
float NavGetWorldExtentX(NavWorldHandle world);
float NavGetWorldExtentZ(NavWorldHandle world);
int32_t NavGetFloorCount(NavWorldHandle world);
int32_t NavGetPolygonCount(NavWorldHandle world);
int32_t NavGetFloorPolygonCount(NavWorldHandle world, int32_t floor);
int32_t NavGetEdgeCount(NavWorldHandle world);
int32_t NavGetAttributeRecordCount(NavWorldHandle world);
const void* NavGetAttributeRecord(NavWorldHandle world, int32_t index);
int32_t NavGetPolygonAttributeIndex(NavWorldHandle world, int32_t polygon);
int32_t NavGetPolygonFloor(NavWorldHandle world, int32_t polygon);
int32_t NavGetVertexCount(NavWorldHandle world, int32_t floor);
int32_t NavGetIndexCount(NavWorldHandle world, int32_t floor);
int32_t NavGetTriangleIndexCount(NavWorldHandle world, int32_t floor);
void NavCopyVertices(NavWorldHandle world, NavVertex* destination, int32_t floor);
void NavComputeVertexPositions(NavWorldHandle world, float* destination, int32_t floor);
int32_t NavGetPolygonCornerCount(NavWorldHandle world, int32_t polygon);
const NavVertex* NavGetPolygonCorner(NavWorldHandle world, int32_t polygon, int32_t corner);
int32_t NavGetPolygonNeighbour(NavWorldHandle world, int32_t polygon, int32_t side);
int32_t NavGetPolygonSide(NavWorldHandle world, float a[2], float b[2], int32_t polygon, int32_t side);
bool NavGetEdgeEnds(NavWorldHandle world, int32_t edge, float a[2], float b[2], int32_t* floor);
bool NavGetEdgeEnds3D(NavWorldHandle world, int32_t edge, float a[4], float b[4], int32_t* floor);
bool NavGetLinkedEdgeEnds3D(NavWorldHandle world, int32_t edge, float a[4], float b[4], int32_t* floor);
bool NavGetEdgeAttributeIndices(NavWorldHandle world, int32_t edge, int32_t* side0, int32_t* side1);
bool NavIsEdgeLinked(NavWorldHandle world, int32_t edge);
int32_t NavGetLinkedEdge(NavWorldHandle world, int32_t edge);
bool NavGetLinkedPolygons(NavWorldHandle world, int32_t edge, int32_t* here, int32_t* there);
int32_t NavCountRegionEdgesAtPolygon(NavWorldHandle world, int32_t polygon);
int32_t NavGetRegionEdgeAtPolygon(NavWorldHandle world, int32_t polygon, int32_t k);

// ----- edge states -----
bool NavIsEdgeOpen(NavWorldHandle world, int32_t edge);
bool NavSetEdgeOpen(NavWorldHandle world, int32_t edge, bool open);
uint8_t NavGetEdgeOneWay(NavWorldHandle world, int32_t edge, uint8_t* side);
bool NavSetEdgeOneWay(NavWorldHandle world, int32_t edge, uint8_t oneWay, uint8_t side);

// ----- point queries -----
int32_t NavFindPolygonAtPoint(NavWorldHandle world, const float point[2], int32_t floor);
bool NavIsPointOnMesh(NavWorldHandle world, const float point[2], int32_t floor, float* height);
bool NavLocatePolygon(NavWorldHandle world, const float point[2], int32_t floor, float* height);
bool NavLocatePolygon3D(NavWorldHandle world, const float point[3], float above, float below, float* height);
bool NavLocatePolygonWithHint(NavWorldHandle world, const float point[2], int32_t floor, int32_t hint,
                              int32_t* polygon, float* height);
int32_t NavLocatePolygonToward(NavWorldHandle world, const float point[2], const float toward[2], int32_t floor);
int32_t NavLocatePolygon3DIndex(NavWorldHandle world, const float point[3], float above, float below);
bool NavPolygonHeight(NavWorldHandle world, int32_t polygon, const float point[2], float* height);
bool NavPlaneAtPoint(NavWorldHandle world, const float point[2], int32_t floor, float plane[4]);
int32_t NavChooseFloorNearest(NavWorldHandle world, float x, float y, float z, int32_t* polygon);
int32_t NavChooseFloorBelow(NavWorldHandle world, float x, float y, float z, int32_t* polygon);
int32_t NavChooseFloorBelowElseAbove(NavWorldHandle world, float x, float y, float z, int32_t* polygon);
int32_t NavAttributeIndexAtPoint(NavWorldHandle world, const float point[2], int32_t floor);
const void* NavAttributeAtPoint(NavWorldHandle world, const float point[2], int32_t floor);

// ----- segment and shape queries -----
bool NavCanWalkStraight(NavWorldHandle world, const float a[2], const float b[2], int32_t floor, float width);
bool NavWalkStraight(NavWorldHandle world, const float a[2], const float b[2], int32_t floor, float width,
                     int16_t* startHint, int16_t* endHint);
bool NavWalkStraightFarthest(NavWorldHandle world, float out[2], const float a[2], const float b[2], int32_t floor,
                             float width);
bool NavFindMeshAlongSegment(NavWorldHandle world, float out[2], const float a[2], int32_t floor, const float b[2]);
bool NavFindMeshAlongRay(NavWorldHandle world, float out[2], const float start[2], int32_t floor, float angle);
bool NavFindMeshAlongSegment3D(NavWorldHandle world, float out[4], const float a[3], const float b[3], float above,
                               float below);
void NavSegmentCandidates(NavWorldHandle world, CBitSet* set, const float a[2], const float b[2], int32_t floor);
void NavCircleCandidates(NavWorldHandle world, CBitSet* set, const float centre[2], float radius, int32_t floor);
void NavPolygonCandidates(NavWorldHandle world, CBitSet* set, const float* points, int32_t count, int32_t floor);

// ----- paths and requests -----
bool NavFindPathNow(NavWorldHandle world, NavPathFollower* follower, const float start[2], int32_t startFloor,
                    const float goal[2], int32_t goalFloor);
bool NavFindPathNow3D(NavWorldHandle world, NavPathFollower* follower, const float start[3], const float goal[3],
                      float below, float above);
bool NavMakeStraightPath(NavWorldHandle world, NavPathFollower* follower, const float a[2], const float b[2],
                         int32_t floor);
bool NavMovePathGoal(NavWorldHandle world, NavPathFollower* follower, const float goal[2], int32_t floor);
bool NavRequestPath(NavWorldHandle world, NavPathFollower* follower, const float start[2], int32_t startFloor,
                    const float goal[2], int32_t goalFloor, uint8_t priority);
bool NavRequestPathWithHandle(NavWorldHandle world, NavPathFollower* follower, const float start[2],
                              int32_t startFloor, const float goal[2], int32_t goalFloor, NavRequestHandle* handle,
                              uint8_t priority);
bool NavRequestPath3D(NavWorldHandle world, NavPathFollower* follower, const float start[3], const float goal[3],
                      float below, float above, uint8_t priority);
bool NavRequestPath3DWithHandle(NavWorldHandle world, NavPathFollower* follower, const float start[3],
                                const float goal[3], float below, float above, NavRequestHandle* handle,
                                uint8_t priority);
void NavCancelRequest(NavWorldHandle world, const NavRequestHandle& handle, bool detach);
uint32_t NavPendingRequestCount(NavWorldHandle world);
float NavProcessRequests(NavWorldHandle world, float seconds, int32_t budget);

// ----- dynamic obstacles -----
NavObstacle* NavAddCircleObstacle(NavWorldHandle world, float radius);
NavObstacle* NavAddPolygonObstacle(NavWorldHandle world, const float* points, int32_t count);
void NavRemoveObstacle(NavWorldHandle world, NavObstacle* obstacle);
void NavRemoveAllObstacles(NavWorldHandle world);
void NavSetObstacleMask(NavWorldHandle world, NavObstacle* obstacle, uint16_t mask);
uint32_t NavGetObstacleMask(NavWorldHandle world, const NavObstacle* obstacle);
void NavPlaceObstacleByAngle(NavWorldHandle world, NavObstacle* obstacle, const float position[2], int32_t floor,
                             float angle);
void NavPlaceObstacleByDirection(NavWorldHandle world, NavObstacle* obstacle, const float position[2], int32_t floor,
                                 const float direction[2]);
int32_t NavGetObstacleShape(NavWorldHandle world, const NavObstacle* obstacle, float* radius, int32_t* count,
                            float* vertices);
bool NavGetObstaclePlacement(NavWorldHandle world, const NavObstacle* obstacle, float position[2], int32_t* floor,
                             float orientation[2]);
bool NavPointBlocked(NavWorldHandle world, const float point[2], int32_t floor, float radius,
                     const NavObstacle* obstacle);
bool NavSegmentBlocked(NavWorldHandle world, const float a[2], const float b[2], int32_t floor, float radius,
                       const NavObstacle* obstacle);
void NavVisitObstacleOutline(NavWorldHandle world, NavObstacle* obstacle,
                             void (*callback)(const NavPoint2*, const NavPoint2*, void*), void* user);

// ----- mesh visitors (a null callback does nothing; a negative floor visits every polygon) -----
using NavPolygonVisitor = void (*)(int32_t cornerCount, const NavVertex* const* corners, uint64_t user);
using NavSideVisitor = void (*)(const NavVertex* a, const NavVertex* b, bool shared, uint64_t user);
using NavSide3DVisitor = void (*)(const float a[4], const float b[4], bool shared, uint64_t user);
using NavIndexedSideVisitor = void (*)(const NavVertex* a, const NavVertex* b, uint64_t user, int32_t firstIndex);
using NavIndexListVisitor = void (*)(int32_t cornerCount, const int32_t* indices, void* user);
bool NavVisitPolygonAt(NavWorldHandle world, const float point[2], int32_t floor, NavPolygonVisitor callback,
                       uint64_t user);
bool NavVisitPolygon(NavWorldHandle world, int32_t polygon, NavPolygonVisitor callback, uint64_t user);
bool NavVisitPolygonSidesAt(NavWorldHandle world, const float point[2], int32_t floor, NavSideVisitor callback,
                            uint64_t user);
void NavVisitPolygons(NavWorldHandle world, NavPolygonVisitor callback, uint64_t user, int32_t floor);
void NavVisitSides(NavWorldHandle world, NavSideVisitor callback, uint64_t user, int32_t floor);
void NavVisitSides3D(NavWorldHandle world, NavSide3DVisitor callback, uint64_t user, int32_t floor);
void NavVisitSidesIndexed(NavWorldHandle world, NavIndexedSideVisitor callback, uint64_t user, int32_t floor);
void NavVisitPolygonIndexLists(NavWorldHandle world, NavIndexListVisitor callback, void* user, int32_t floor);

} // namespace jxgl
