// The Nav entry points: each dereferences the world handle and forwards to one world, mesh
// or obstacle operation. Indices from callers are range-checked and answer none.

#include "engine/ai/nav/api/nav_entry_points.h"

#include "engine/ai/nav/world/nav_obstacle.h"
#include "engine/ai/nav/world/nav_path_follower.h"
#include "engine/core/services/core_services.h"

#include <cfloat>
#include <cmath>

namespace jxgl {

namespace nav_entry_points {
NavWorld& W(NavWorldHandle h) { return **h; }
const NavMesh& M(NavWorldHandle h) { return (**h).Mesh(); }
NavPoint2 P2(const float p[2]) { return {p[0], p[1]}; }
bool ValidPolygon(NavWorldHandle h, int32_t polygon) { return polygon >= 0 && polygon < M(h).PolygonCount(); }
bool ValidEdge(NavWorldHandle h, int32_t edge) { return edge >= 0 && edge < M(h).EdgeCount(); }
int32_t FloorPolygons(const NavMesh& mesh, int32_t floor) { return static_cast<int16_t>(mesh.Floor(floor).polygonCount); }

// The polygon range of a floor, or the whole mesh for a negative floor.
void PolygonRange(const NavMesh& mesh, int32_t floor, int32_t& first, int32_t& count) {
    if (floor < 0) {
        first = 0;
        count = mesh.PolygonCount();
    } else if (floor < mesh.FloorCount()) {
        first = mesh.FloorPolygonBase(floor);
        count = FloorPolygons(mesh, floor);
    } else {
        first = count = 0;
    }
}

void EdgeEnds(const NavMesh& mesh, int32_t edge, float a[], float b[]) {
    const NavEdge& e = mesh.Edge(edge);
    const NavVertex& va = mesh.Vertex(e.vertexA);
    const NavVertex& vb = mesh.Vertex(e.vertexB);
    a[0] = va.x;
    a[1] = va.z;
    b[0] = vb.x;
    b[1] = vb.z;
}

void EdgeEnds3D(const NavMesh& mesh, int32_t edge, int32_t heightPolygon, float a[4], float b[4]) {
    const NavEdge& e = mesh.Edge(edge);
    const NavVertex& va = mesh.Vertex(e.vertexA);
    const NavVertex& vb = mesh.Vertex(e.vertexB);
    const float av[4] = {va.x, mesh.PolygonHeightAt(heightPolygon, va.x, va.z), va.z, 1.0f};
    const float bv[4] = {vb.x, mesh.PolygonHeightAt(heightPolygon, vb.x, vb.z), vb.z, 1.0f};
    for (int i = 0; i < 4; ++i) {
        a[i] = av[i];
        b[i] = bv[i];
    }
}

// Floors in order with a polygon under (x, z): calls visit(floor, polygon, height).
template <class Visit>
void ForEachFloorAt(NavWorldHandle h, float x, float z, Visit&& visit) {
    for (int32_t f = 0; f < M(h).FloorCount(); ++f) {
        float height = 0.0f;
        const int16_t polygon = W(h).LocatePolygon({x, z}, f, &height);
        if (polygon != kNavNone) visit(f, polygon, height);
    }
}
} // namespace nav_entry_points

using namespace nav_entry_points;

// ----- services and worlds -----

bool NavAcquireServices(IMemoryAllocator* allocator, const SFileSystemSettings* settings, uint32_t, uint32_t) {
    if (CCoreServices* services = EngineServices()) {
        services->AddRef();
        return true;
    }
    SFileSystemSettings noFileSystem;
    noFileSystem.flags = 0;
    return CCoreServices::Create(allocator, settings != nullptr ? settings : &noFileSystem) != nullptr;
}

NavWorldHandle NavOpenWorld(IInputStream& stream, const NavCreateParams& params, IMemoryAllocator* allocator,
                            const SFileSystemSettings* settings) {
    if (!NavAcquireServices(allocator, settings, 0, 0)) return nullptr;
    NavWorldHandle handle = NavCreateWorldFromStream(stream, params, allocator);
    if (handle == nullptr) NavReleaseServices();
    return handle;
}

void NavCloseWorld(NavWorldHandle world) {
    W(world).Release();
    NavReleaseServices();
}

void NavReleaseServices() {
    if (CCoreServices* services = EngineServices()) services->Release();
}

int32_t NavGetStrictClearance(NavWorldHandle world) { return W(world).strictClearance; }
void NavSetStrictClearance(NavWorldHandle world, int32_t value) { W(world).strictClearance = value; }
void NavSetFirstCostCallback(NavWorldHandle world, NavCostCallback callback) { W(world).firstCostCallback = callback; }
void NavSetSecondCostCallback(NavWorldHandle world, NavCostCallback3D callback) {
    W(world).secondCostCallback = callback;
}
void NavSetClearanceWaiver(NavWorldHandle world, NavWaiverCallback callback) { W(world).clearanceWaiver = callback; }
void NavSetCallbacksOnPortCrossings(NavWorldHandle world, uint8_t value) { W(world).callbacksOnPortCrossings = value; }
uint8_t NavGetCallbacksOnPortCrossings(NavWorldHandle world) { return W(world).callbacksOnPortCrossings; }
bool NavSetSearchCircle(NavWorldHandle world, const float centre[2], float radius) {
    return W(world).SetSearchCircle(P2(centre), radius);
}
int32_t NavClearSearchCircle(NavWorldHandle world) {
    W(world).ClearSearchCircle();
    return 0;
}
bool NavHasSearchCircle(NavWorldHandle world) { return W(world).HasSearchCircle(); }
const float* NavGetSearchCircle(NavWorldHandle world) { return W(world).SearchCircle(); }
float NavGetSearchCircleRadius(NavWorldHandle world) { return W(world).SearchCircle()[2]; }
uint32_t NavGetPoolBytesInUse(NavWorldHandle world) { return W(world).Pool().UsedBytes(); }
uint32_t NavGetPoolBytes(NavWorldHandle world) { return W(world).PoolBytes(); }

// ----- mesh sizes and elements -----

float NavGetWorldExtentX(NavWorldHandle world) { return M(world).Header().extentX; }
float NavGetWorldExtentZ(NavWorldHandle world) { return M(world).Header().extentZ; }
int32_t NavGetFloorCount(NavWorldHandle world) { return M(world).FloorCount(); }
int32_t NavGetPolygonCount(NavWorldHandle world) { return static_cast<int16_t>(M(world).Header().polygonCount); }
int32_t NavGetFloorPolygonCount(NavWorldHandle world, int32_t floor) {
    const uint8_t f = static_cast<uint8_t>(floor);
    return f < M(world).FloorCount() ? FloorPolygons(M(world), f) : 0;
}
int32_t NavGetEdgeCount(NavWorldHandle world) { return static_cast<int16_t>(M(world).Header().edgeCount); }
int32_t NavGetAttributeRecordCount(NavWorldHandle world) {
    return static_cast<int16_t>(M(world).Header().attributeRecordCount);
}
const void* NavGetAttributeRecord(NavWorldHandle world, int32_t index) { return M(world).AttributeRecord(index); }
int32_t NavGetPolygonAttributeIndex(NavWorldHandle world, int32_t polygon) {
    return ValidPolygon(world, polygon) ? M(world).PolygonAttribute(polygon) : -1;
}
int32_t NavGetPolygonFloor(NavWorldHandle world, int32_t polygon) { return M(world).PolygonFloor(polygon); }
int32_t NavGetVertexCount(NavWorldHandle world, int32_t floor) {
    if (floor < 0) return M(world).Header().vertexCount;
    const uint8_t f = static_cast<uint8_t>(floor);
    return f < M(world).FloorCount() ? M(world).Floor(f).vertexCount : 0;
}
int32_t NavGetIndexCount(NavWorldHandle world, int32_t floor) {
    if (floor < 0) return M(world).Header().indexCount;
    const uint8_t f = static_cast<uint8_t>(floor);
    return f < M(world).FloorCount() ? M(world).Floor(f).indexCount : 0;
}
int32_t NavGetTriangleIndexCount(NavWorldHandle world, int32_t floor) {
    return static_cast<int32_t>(M(world).TriangleIndexCount(floor));
}
void NavCopyVertices(NavWorldHandle world, NavVertex* destination, int32_t floor) {
    M(world).CopyFloorVertices(destination, floor < 0 ? -1 : floor);
}
void NavComputeVertexPositions(NavWorldHandle world, float* destination, int32_t floor) {
    M(world).ComputeVertexPositions(destination, floor < 0 ? -1 : floor);
}
int32_t NavGetPolygonCornerCount(NavWorldHandle world, int32_t polygon) {
    return ValidPolygon(world, polygon) ? M(world).Polygon(polygon).cornerCount : 0;
}
const NavVertex* NavGetPolygonCorner(NavWorldHandle world, int32_t polygon, int32_t corner) {
    const int8_t c = static_cast<int8_t>(corner);
    if (!ValidPolygon(world, polygon) || c < 0 || c >= M(world).Polygon(polygon).cornerCount) return nullptr;
    return &M(world).Corner(polygon, c);
}
int32_t NavGetPolygonNeighbour(NavWorldHandle world, int32_t polygon, int32_t side) {
    if (!ValidPolygon(world, polygon) || side < 0 || side >= M(world).Polygon(polygon).cornerCount) return -1;
    return M(world).Neighbour(polygon, side);
}
int32_t NavGetPolygonSide(NavWorldHandle world, float a[2], float b[2], int32_t polygon, int32_t side) {
    if (!ValidPolygon(world, polygon)) return -1;
    const NavMesh& mesh = M(world);
    const int32_t n = mesh.Polygon(polygon).cornerCount;
    if (side < 0 || side >= n) return -1;
    const NavPoint2 p = mesh.CornerPoint(polygon, side), q = mesh.CornerPoint(polygon, (side + 1) % n);
    a[0] = p.x;
    a[1] = p.z;
    b[0] = q.x;
    b[1] = q.z;
    return mesh.VertexIndices()[mesh.Polygon(polygon).firstIndex + side];
}
bool NavGetEdgeEnds(NavWorldHandle world, int32_t edge, float a[2], float b[2], int32_t* floor) {
    if (!ValidEdge(world, edge)) return false;
    EdgeEnds(M(world), edge, a, b);
    if (floor != nullptr) *floor = M(world).EdgeFloor(edge);
    return true;
}
bool NavGetEdgeEnds3D(NavWorldHandle world, int32_t edge, float a[4], float b[4], int32_t* floor) {
    if (!ValidEdge(world, edge) || M(world).Edge(edge).polygon0 == kNavNone) return false;
    EdgeEnds3D(M(world), edge, M(world).Edge(edge).polygon0, a, b);
    if (floor != nullptr) *floor = M(world).EdgeFloor(edge);
    return true;
}
bool NavGetLinkedEdgeEnds3D(NavWorldHandle world, int32_t edge, float a[4], float b[4], int32_t* floor) {
    if (!ValidEdge(world, edge)) return false;
    const int32_t linked = M(world).Edge(edge).linkedEdge;
    if (linked == kNavNone) return false;
    return NavGetEdgeEnds3D(world, linked, a, b, floor);
}
bool NavGetEdgeAttributeIndices(NavWorldHandle world, int32_t edge, int32_t* side0, int32_t* side1) {
    if (!ValidEdge(world, edge)) return false;
    const NavEdge& e = M(world).Edge(edge);
    if (side0 != nullptr) *side0 = M(world).PolygonAttribute(e.polygon0);
    if (side1 != nullptr) *side1 = M(world).PolygonAttribute(e.polygon1);
    return true;
}
bool NavIsEdgeLinked(NavWorldHandle world, int32_t edge) {
    return ValidEdge(world, edge) && M(world).Edge(edge).linkedEdge != kNavNone;
}
int32_t NavGetLinkedEdge(NavWorldHandle world, int32_t edge) {
    return ValidEdge(world, edge) ? M(world).Edge(edge).linkedEdge : -1;
}
bool NavGetLinkedPolygons(NavWorldHandle world, int32_t edge, int32_t* here, int32_t* there) {
    if (!NavIsEdgeLinked(world, edge)) return false;
    const NavEdge& e = M(world).Edge(edge);
    if (here != nullptr) *here = e.polygon0;
    if (there != nullptr) *there = M(world).Edge(e.linkedEdge).polygon0;
    return true;
}

namespace nav_entry_points {
// Calls visit(edge) for each edge of the polygon's region list that names the polygon.
template <class Visit>
void ForEachRegionEdgeAt(NavWorldHandle h, int32_t polygon, Visit&& visit) {
    if (!ValidPolygon(h, polygon)) return;
    const NavMesh& mesh = M(h);
    const int32_t region = mesh.Polygon(polygon).region;
    if (region < 0) return;
    const NavRegion& r = mesh.Region(region);
    for (int32_t i = 0; i < r.edgeRefCount; ++i) {
        const int32_t edge = mesh.EdgeRef(r.firstEdgeRef + i).edge;
        const NavEdge& e = mesh.Edge(edge);
        if ((e.polygon0 == polygon || e.polygon1 == polygon) && !visit(edge)) return;
    }
}
} // namespace nav_entry_points

int32_t NavCountRegionEdgesAtPolygon(NavWorldHandle world, int32_t polygon) {
    int32_t count = 0;
    ForEachRegionEdgeAt(world, polygon, [&](int32_t) {
        ++count;
        return true;
    });
    return count;
}

int32_t NavGetRegionEdgeAtPolygon(NavWorldHandle world, int32_t polygon, int32_t k) {
    int32_t found = -1;
    ForEachRegionEdgeAt(world, polygon, [&](int32_t edge) {
        if (k-- == 0) {
            found = edge;
            return false;
        }
        return true;
    });
    return found;
}

// ----- edge states -----

bool NavIsEdgeOpen(NavWorldHandle world, int32_t edge) { return W(world).IsEdgeOpen(edge); }
bool NavSetEdgeOpen(NavWorldHandle world, int32_t edge, bool open) { return W(world).SetEdgeEnabled(edge, open); }
uint8_t NavGetEdgeOneWay(NavWorldHandle world, int32_t edge, uint8_t* side) { return W(world).GetEdgeOneWay(edge, side); }
bool NavSetEdgeOneWay(NavWorldHandle world, int32_t edge, uint8_t oneWay, uint8_t side) {
    return W(world).SetEdgeOneWay(edge, oneWay, side);
}

// ----- point queries -----

int32_t NavFindPolygonAtPoint(NavWorldHandle world, const float point[2], int32_t floor) {
    return static_cast<int16_t>(M(world).LocatePolygon(P2(point), floor));
}

bool NavIsPointOnMesh(NavWorldHandle world, const float point[2], int32_t floor, float* height) {
    if (height == nullptr) return false;
    return M(world).LocatePolygonWithHeight(P2(point), floor, height) != kNavNone;
}

bool NavLocatePolygon(NavWorldHandle world, const float point[2], int32_t floor, float* height) {
    return W(world).LocatePolygon(P2(point), floor, height) != kNavNone;
}

bool NavLocatePolygon3D(NavWorldHandle world, const float point[3], float above, float below, float* height) {
    return W(world).LocatePolygon3D(point, above, below, height) != kNavNone;
}

bool NavLocatePolygonWithHint(NavWorldHandle world, const float point[2], int32_t floor, int32_t hint,
                              int32_t* polygon, float* height) {
    int32_t answer;
    if (ValidPolygon(world, hint) && M(world).PolygonContains(hint, P2(point))) {
        answer = hint;
        if (height != nullptr) *height = M(world).PolygonHeightAt(hint, point[0], point[1]);
    } else {
        answer = W(world).LocatePolygon(P2(point), floor, height);
    }
    if (polygon != nullptr) *polygon = answer;
    return answer != kNavNone;
}

int32_t NavLocatePolygonToward(NavWorldHandle world, const float point[2], const float toward[2], int32_t floor) {
    return static_cast<int16_t>(M(world).LocatePolygonToward(P2(point), P2(toward), floor));
}

int32_t NavLocatePolygon3DIndex(NavWorldHandle world, const float point[3], float above, float below) {
    return static_cast<int16_t>(M(world).LocatePolygon3D(point, above, below));
}

bool NavPolygonHeight(NavWorldHandle world, int32_t polygon, const float point[2], float* height) {
    const float h = M(world).PolygonHeightAt(polygon, point[0], point[1]);
    if (height != nullptr) *height = h;
    return h != FLT_MAX;
}

bool NavPlaneAtPoint(NavWorldHandle world, const float point[2], int32_t floor, float plane[4]) {
    const uint16_t polygon = M(world).LocatePolygon(P2(point), floor);
    if (polygon == 0xFFFF) return false;
    const NavPolygon& p = M(world).Polygon(polygon);
    plane[0] = p.nx;
    plane[1] = p.ny;
    plane[2] = p.nz;
    plane[3] = 0.0f;
    return true;
}

int32_t NavChooseFloorNearest(NavWorldHandle world, float x, float y, float z, int32_t* polygon) {
    int32_t best = -1;
    float bestDistance = FLT_MAX;
    ForEachFloorAt(world, x, z, [&](int32_t f, int16_t p, float h) {
        const float d = std::fabs(y - h);
        if (best < 0 || d < bestDistance) {
            best = f;
            bestDistance = d;
            if (polygon != nullptr) *polygon = p;
        }
    });
    return best;
}

int32_t NavChooseFloorBelow(NavWorldHandle world, float x, float y, float z, int32_t* polygon) {
    int32_t best = -1;
    float bestDistance = FLT_MAX;
    ForEachFloorAt(world, x, z, [&](int32_t f, int16_t p, float h) {
        if (h > y) return;
        const float d = y - h;
        if (best < 0 || d <= bestDistance) {
            best = f;
            bestDistance = d;
            if (polygon != nullptr) *polygon = p;
        }
    });
    return best;
}

int32_t NavChooseFloorBelowElseAbove(NavWorldHandle world, float x, float y, float z, int32_t* polygon) {
    const int32_t below = NavChooseFloorBelow(world, x, y, z, polygon);
    if (below >= 0) return below;
    int32_t best = -1;
    float bestDistance = FLT_MAX;
    ForEachFloorAt(world, x, z, [&](int32_t f, int16_t p, float h) {
        const float d = h - y;
        if (best < 0 || d < bestDistance) {
            best = f;
            bestDistance = d;
            if (polygon != nullptr) *polygon = p;
        }
    });
    return best;
}

int32_t NavAttributeIndexAtPoint(NavWorldHandle world, const float point[2], int32_t floor) {
    return static_cast<int16_t>(M(world).AttributeIndexAtPoint(P2(point), floor));
}

const void* NavAttributeAtPoint(NavWorldHandle world, const float point[2], int32_t floor) {
    return M(world).AttributeRecord(NavAttributeIndexAtPoint(world, point, floor));
}

// ----- segment and shape queries -----

bool NavCanWalkStraight(NavWorldHandle world, const float a[2], const float b[2], int32_t floor, float width) {
    return W(world).CanWalkStraight(P2(a), P2(b), floor, width);
}

bool NavWalkStraight(NavWorldHandle world, const float a[2], const float b[2], int32_t floor, float width,
                     int16_t* startHint, int16_t* endHint) {
    int16_t s = startHint != nullptr ? *startHint : kNavNone;
    int16_t e = endHint != nullptr ? *endHint : kNavNone;
    const bool arrived = W(world).WalkStraight(P2(a), P2(b), floor, width, s, e);
    if (startHint != nullptr) *startHint = s;
    if (endHint != nullptr) *endHint = e;
    return arrived;
}

bool NavWalkStraightFarthest(NavWorldHandle world, float out[2], const float a[2], const float b[2], int32_t floor,
                             float width) {
    NavPoint2 point{out[0], out[1]};
    const bool arrived = W(world).WalkStraightFarthest(point, P2(a), P2(b), floor, width);
    out[0] = point.x;
    out[1] = point.z;
    return arrived;
}

bool NavFindMeshAlongSegment(NavWorldHandle world, float out[2], const float a[2], int32_t floor, const float b[2]) {
    NavPoint2 point;
    const uint16_t polygon = M(world).FirstMeshHit(point, P2(a), floor, P2(b), true);
    out[0] = point.x;
    out[1] = point.z;
    return polygon != 0xFFFF;
}

bool NavFindMeshAlongRay(NavWorldHandle world, float out[2], const float start[2], int32_t floor, float angle) {
    NavPoint2 point;
    const uint16_t polygon = M(world).FirstMeshHitOnRay(point, P2(start), floor, angle, true);
    out[0] = point.x;
    out[1] = point.z;
    return polygon != 0xFFFF;
}

bool NavFindMeshAlongSegment3D(NavWorldHandle world, float out[4], const float a[3], const float b[3], float above,
                               float below) {
    return M(world).FirstMeshHit3D(out, a, b, above, below, true) != 0xFFFF;
}

void NavSegmentCandidates(NavWorldHandle world, CBitSet* set, const float a[2], const float b[2], int32_t floor) {
    if (set != nullptr) M(world).SegmentCandidates(*set, P2(a), P2(b), floor);
}

void NavCircleCandidates(NavWorldHandle world, CBitSet* set, const float centre[2], float radius, int32_t floor) {
    if (set == nullptr) return;
    NavCircleRecord circle;
    circle.x = centre[0];
    circle.z = centre[1];
    circle.radius = radius;
    M(world).CircleCandidates(*set, circle, floor);
}

void NavPolygonCandidates(NavWorldHandle world, CBitSet* set, const float* points, int32_t count, int32_t floor) {
    // The shape record holds eight points; a longer outline is refused.
    if (set == nullptr || points == nullptr || count <= 0 || count > kNavShapeMaxPoints) return;
    NavShapeRecord shape;
    shape.count = count;
    for (int32_t i = 0; i < count; ++i) shape.points[i] = {points[2 * i], points[2 * i + 1]};
    M(world).ShapeCandidates(*set, shape, floor);
}

// ----- paths and requests -----

bool NavFindPathNow(NavWorldHandle world, NavPathFollower* follower, const float start[2], int32_t startFloor,
                    const float goal[2], int32_t goalFloor) {
    return W(world).FindPath(follower, P2(start), startFloor, P2(goal), goalFloor);
}

bool NavFindPathNow3D(NavWorldHandle world, NavPathFollower* follower, const float start[3], const float goal[3],
                      float below, float above) {
    return W(world).FindPath3D(follower, start, goal, below, above);
}

bool NavMakeStraightPath(NavWorldHandle world, NavPathFollower* follower, const float a[2], const float b[2],
                         int32_t floor) {
    return W(world).MakeStraightPath(follower, P2(a), P2(b), floor);
}

bool NavMovePathGoal(NavWorldHandle world, NavPathFollower* follower, const float goal[2], int32_t floor) {
    return W(world).MovePathGoal(follower, P2(goal), floor);
}

bool NavRequestPath(NavWorldHandle world, NavPathFollower* follower, const float start[2], int32_t startFloor,
                    const float goal[2], int32_t goalFloor, uint8_t priority) {
    return W(world).RequestPath(follower, P2(start), startFloor, P2(goal), goalFloor, priority, nullptr);
}

bool NavRequestPathWithHandle(NavWorldHandle world, NavPathFollower* follower, const float start[2],
                              int32_t startFloor, const float goal[2], int32_t goalFloor, NavRequestHandle* handle,
                              uint8_t priority) {
    return W(world).RequestPath(follower, P2(start), startFloor, P2(goal), goalFloor, priority, handle);
}

bool NavRequestPath3D(NavWorldHandle world, NavPathFollower* follower, const float start[3], const float goal[3],
                      float below, float above, uint8_t priority) {
    return W(world).RequestPath3D(follower, start, goal, below, above, nullptr, priority);
}

bool NavRequestPath3DWithHandle(NavWorldHandle world, NavPathFollower* follower, const float start[3],
                                const float goal[3], float below, float above, NavRequestHandle* handle,
                                uint8_t priority) {
    return W(world).RequestPath3D(follower, start, goal, below, above, handle, priority);
}

void NavCancelRequest(NavWorldHandle world, const NavRequestHandle& handle, bool detach) {
    if (handle.id == 0 && handle.time == 0) return;
    W(world).CancelRequest(handle, detach);
}

uint32_t NavPendingRequestCount(NavWorldHandle world) { return W(world).Queue().QueuedCount(); }

float NavProcessRequests(NavWorldHandle world, float seconds, int32_t budget) {
    return W(world).ProcessRequests(seconds, budget);
}

// ----- dynamic obstacles -----

NavObstacle* NavAddCircleObstacle(NavWorldHandle world, float radius) { return W(world).AddCircleObstacle(radius); }

NavObstacle* NavAddPolygonObstacle(NavWorldHandle world, const float* points, int32_t count) {
    if (points == nullptr || count <= 0 || count > kNavObstacleMaxVertices) return nullptr;
    NavPoint2 vertices[kNavObstacleMaxVertices];
    for (int32_t i = 0; i < count; ++i) vertices[i] = {points[2 * i], points[2 * i + 1]};
    return W(world).AddPolygonObstacle(vertices, count);
}

void NavRemoveObstacle(NavWorldHandle world, NavObstacle* obstacle) {
    if (obstacle != nullptr) W(world).RemoveObstacle(obstacle);
}

void NavRemoveAllObstacles(NavWorldHandle world) { W(world).RemoveAllObstacles(); }

void NavSetObstacleMask(NavWorldHandle world, NavObstacle* obstacle, uint16_t mask) {
    W(world).SetObstacleMask(obstacle, mask);
}

uint32_t NavGetObstacleMask(NavWorldHandle world, const NavObstacle* obstacle) {
    return W(world).GetObstacleMask(obstacle);
}

void NavPlaceObstacleByAngle(NavWorldHandle world, NavObstacle* obstacle, const float position[2], int32_t floor,
                             float angle) {
    W(world).PlaceObstacleByAngle(obstacle, P2(position), floor, angle);
}

void NavPlaceObstacleByDirection(NavWorldHandle world, NavObstacle* obstacle, const float position[2], int32_t floor,
                                 const float direction[2]) {
    W(world).PlaceObstacleByDirection(obstacle, P2(position), floor, P2(direction));
}

int32_t NavGetObstacleShape(NavWorldHandle world, const NavObstacle* obstacle, float* radius, int32_t* count,
                            float* vertices) {
    NavPoint2 points[kNavObstacleMaxVertices];
    int32_t n = 0;
    const int32_t kind = W(world).GetObstacleShape(obstacle, radius, &n, points);
    if (kind == 2) {
        if (count != nullptr) *count = n;
        if (vertices != nullptr)
            for (int32_t i = 0; i < n; ++i) {
                vertices[2 * i] = points[i].x;
                vertices[2 * i + 1] = points[i].z;
            }
    }
    return kind;
}

bool NavGetObstaclePlacement(NavWorldHandle world, const NavObstacle* obstacle, float position[2], int32_t* floor,
                             float orientation[2]) {
    NavPoint2 p, o;
    if (!W(world).GetObstaclePlacement(obstacle, &p, floor, &o)) return false;
    if (position != nullptr) {
        position[0] = p.x;
        position[1] = p.z;
    }
    if (orientation != nullptr) {
        orientation[0] = o.x;
        orientation[1] = o.z;
    }
    return true;
}

bool NavPointBlocked(NavWorldHandle world, const float point[2], int32_t floor, float radius,
                     const NavObstacle* obstacle) {
    return W(world).PointBlocked(P2(point), floor, radius, obstacle);
}

bool NavSegmentBlocked(NavWorldHandle world, const float a[2], const float b[2], int32_t floor, float radius,
                       const NavObstacle* obstacle) {
    return W(world).SegmentBlocked(P2(a), P2(b), floor, radius, obstacle);
}

void NavVisitObstacleOutline(NavWorldHandle world, NavObstacle* obstacle,
                             void (*callback)(const NavPoint2*, const NavPoint2*, void*), void* user) {
    W(world).VisitObstacleOutline(obstacle, callback, user);
}

// ----- mesh visitors -----

namespace nav_entry_points {
void VisitOnePolygon(const NavMesh& mesh, int32_t polygon, NavPolygonVisitor callback, uint64_t user) {
    const NavVertex* corners[128];
    const int32_t n = mesh.Polygon(polygon).cornerCount;
    for (int32_t c = 0; c < n; ++c) corners[c] = &mesh.Corner(polygon, c);
    callback(n, corners, user);
}

void VisitPolygonSides(const NavMesh& mesh, int32_t polygon, NavSideVisitor callback, uint64_t user) {
    const int32_t n = mesh.Polygon(polygon).cornerCount;
    for (int32_t s = 0; s < n; ++s)
        callback(&mesh.Corner(polygon, s), &mesh.Corner(polygon, (s + 1) % n), mesh.Neighbour(polygon, s) != kNavNone,
                 user);
}

template <class Visit>
void ForEachPolygon(NavWorldHandle h, int32_t floor, Visit&& visit) {
    int32_t first, count;
    PolygonRange(M(h), floor, first, count);
    for (int32_t p = first; p < first + count; ++p) visit(p);
}
} // namespace nav_entry_points

bool NavVisitPolygonAt(NavWorldHandle world, const float point[2], int32_t floor, NavPolygonVisitor callback,
                       uint64_t user) {
    const uint16_t polygon = M(world).LocatePolygon(P2(point), floor);
    if (polygon == 0xFFFF) return false;
    if (callback != nullptr) VisitOnePolygon(M(world), polygon, callback, user);
    return true;
}

bool NavVisitPolygon(NavWorldHandle world, int32_t polygon, NavPolygonVisitor callback, uint64_t user) {
    if (callback != nullptr && ValidPolygon(world, polygon)) VisitOnePolygon(M(world), polygon, callback, user);
    return true;
}

bool NavVisitPolygonSidesAt(NavWorldHandle world, const float point[2], int32_t floor, NavSideVisitor callback,
                            uint64_t user) {
    const uint16_t polygon = M(world).LocatePolygon(P2(point), floor);
    if (polygon == 0xFFFF) return false;
    if (callback != nullptr) VisitPolygonSides(M(world), polygon, callback, user);
    return true;
}

void NavVisitPolygons(NavWorldHandle world, NavPolygonVisitor callback, uint64_t user, int32_t floor) {
    if (callback == nullptr) return;
    ForEachPolygon(world, floor, [&](int32_t p) { VisitOnePolygon(M(world), p, callback, user); });
}

void NavVisitSides(NavWorldHandle world, NavSideVisitor callback, uint64_t user, int32_t floor) {
    if (callback == nullptr) return;
    ForEachPolygon(world, floor, [&](int32_t p) { VisitPolygonSides(M(world), p, callback, user); });
}

void NavVisitSides3D(NavWorldHandle world, NavSide3DVisitor callback, uint64_t user, int32_t floor) {
    if (callback == nullptr) return;
    const NavMesh& mesh = M(world);
    ForEachPolygon(world, floor, [&](int32_t p) {
        const int32_t n = mesh.Polygon(p).cornerCount;
        for (int32_t s = 0; s < n; ++s) {
            const NavVertex& a = mesh.Corner(p, s);
            const NavVertex& b = mesh.Corner(p, (s + 1) % n);
            const float a4[4] = {a.x, mesh.PolygonHeightAt(p, a.x, a.z), a.z, 1.0f};
            const float b4[4] = {b.x, mesh.PolygonHeightAt(p, b.x, b.z), b.z, 1.0f};
            callback(a4, b4, mesh.Neighbour(p, s) != kNavNone, user);
        }
    });
}

void NavVisitSidesIndexed(NavWorldHandle world, NavIndexedSideVisitor callback, uint64_t user, int32_t floor) {
    if (callback == nullptr) return;
    const NavMesh& mesh = M(world);
    ForEachPolygon(world, floor, [&](int32_t p) {
        const int32_t n = mesh.Polygon(p).cornerCount;
        for (int32_t s = 0; s < n; ++s)
            callback(&mesh.Corner(p, s), &mesh.Corner(p, (s + 1) % n), user, mesh.Polygon(p).firstIndex);
    });
}

void NavVisitPolygonIndexLists(NavWorldHandle world, NavIndexListVisitor callback, void* user, int32_t floor) {
    if (callback == nullptr) return;
    const NavMesh& mesh = M(world);
    ForEachPolygon(world, floor, [&](int32_t p) {
        callback(mesh.Polygon(p).cornerCount, mesh.VertexIndices() + mesh.Polygon(p).firstIndex, user);
    });
}

} // namespace jxgl
