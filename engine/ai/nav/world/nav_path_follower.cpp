// The path follower: path information, stepping along the path with the edge check on
// arrival, resynchronising, and straightening the path ahead (corner cutting, clearance).

#include "engine/ai/nav/world/nav_path_follower.h"

#include "engine/ai/nav/world/nav_follow_step.h"
#include "engine/ai/nav/world/nav_path.h"
#include "engine/ai/nav/world/nav_world.h"

#include <cfloat>
#include <initializer_list>
#include <cmath>

namespace jxgl {

namespace nav_path_follower {
const NavPoint2 kOrigin{0.0f, 0.0f};
NavPoint2 Pos(const NavPathPoint* p) { return {p->x, p->z}; }
void SetPos(NavPathPoint* p, const NavPoint2& v) {
    p->x = v.x;
    p->z = v.z;
}
const NavPoint2* PosAddress(const NavPathPoint* p) { return reinterpret_cast<const NavPoint2*>(&p->x); }
} // namespace nav_path_follower

using namespace nav_path_follower;

NavWorld* NavPathFollower::World() const { return path == nullptr ? nullptr : path->owner; }

bool NavPathFollower::EdgeCheck(const NavPathPoint* point) const {
    if (point->edge == kNavNone) return true;
    return World()->EdgePassableInto(point->edge, point->polygon);
}

float NavPathFollower::GetPathLength() const { return path == nullptr ? 0.0f : path->length; }
float NavPathFollower::GetPathCost() const { return path == nullptr ? 0.0f : path->cost; }

float NavPathFollower::RemainingDistance(const NavPoint2& position, int32_t floor) const {
    if (cursor == nullptr || cursor->floor != static_cast<uint8_t>(floor)) return FLT_MAX;
    if (cursor->next == nullptr) return 0.0f;
    float total = NavDistance(position, Pos(cursor->next));
    for (const NavPathPoint* p = cursor->next; p->next != nullptr; p = p->next)
        if (p->polygon != kNavNone) total += NavDistance(Pos(p), Pos(p->next));
    return total;
}

float NavPathFollower::HeightAtPoint(const NavPathPoint* point, int32_t previousPolygon) const {
    NavWorld* world = World();
    if (world == nullptr || point == nullptr) return 0.0f;
    const NavMesh& mesh = world->Mesh();
    if (point->prev == nullptr) return mesh.PolygonHeightAt(point->polygon, point->x, point->z);
    if (point->next == nullptr) return mesh.PolygonHeightAt(previousPolygon, point->x, point->z);
    float sum = 0.0f;
    int count = 0;
    for (int32_t polygon : {previousPolygon, int32_t(point->polygon)}) {
        if (polygon == kNavNone) continue;
        sum += mesh.PolygonHeightAt(polygon, point->x, point->z);
        ++count;
    }
    return count == 0 ? 0.0f : sum / float(count);
}

void NavPathFollower::CopyPathPoints(NavPoint2* points, int32_t* floors) const {
    if (path == nullptr) return;
    int32_t i = 0;
    for (const NavPathPoint* p = path->first; p != nullptr; p = p->next, ++i) {
        if (points != nullptr) points[i] = Pos(p);
        if (floors != nullptr) floors[i] = p->floor;
    }
}

void NavPathFollower::CopyPathPoints3D(float* points, int32_t* floors) const {
    if (path == nullptr) return;
    int32_t i = 0;
    for (const NavPathPoint* p = path->first; p != nullptr; p = p->next, ++i) {
        if (points != nullptr) {
            const float h = HeightAtPoint(p, p->prev == nullptr ? kNavNone : p->prev->polygon);
            const float v[4] = {p->x, h, p->z, 1.0f};
            for (int k = 0; k < 4; ++k) points[i * 4 + k] = v[k];
        }
        if (floors != nullptr) floors[i] = p->floor;
    }
}

const NavPoint2* NavPathFollower::FirstPoint() const {
    return path == nullptr || path->first == nullptr ? &kOrigin : PosAddress(path->first);
}

const NavPoint2* NavPathFollower::LastPoint() const {
    return path == nullptr || path->first == nullptr ? &kOrigin : PosAddress(path->Last());
}

void NavPathFollower::FirstPoint3D(float out[4]) const {
    const NavPathPoint* p = path == nullptr ? nullptr : path->first;
    out[0] = p == nullptr ? 0.0f : p->x;
    out[1] = p == nullptr ? 0.0f : HeightAtPoint(p, kNavNone);
    out[2] = p == nullptr ? 0.0f : p->z;
    out[3] = 1.0f;
}

void NavPathFollower::LastPoint3D(float out[4]) const {
    const NavPathPoint* p = path == nullptr ? nullptr : path->Last();
    out[0] = p == nullptr ? 0.0f : p->x;
    out[1] = p == nullptr ? 0.0f : HeightAtPoint(p, p->prev == nullptr ? kNavNone : p->prev->polygon);
    out[2] = p == nullptr ? 0.0f : p->z;
    out[3] = 1.0f;
}

int32_t NavPathFollower::FirstFloor() const {
    return path == nullptr || path->first == nullptr ? -1 : path->first->floor;
}

int32_t NavPathFollower::LastFloor() const {
    return path == nullptr || path->first == nullptr ? -1 : path->Last()->floor;
}

bool NavPathFollower::GetPointAt(int32_t k, NavPoint2& point, int32_t& floor) const {
    if (path == nullptr || k < 0) return false;
    const NavPathPoint* p = path->first;
    for (int32_t i = 0; p != nullptr && i < k; ++i) p = p->next;
    if (p == nullptr) return false;
    point = Pos(p);
    floor = p->floor;
    return true;
}

int32_t NavPathFollower::CopyPointRange(NavPoint2* points, int32_t* floors, int32_t* polygons, int32_t first,
                                        int32_t n) const {
    if (path == nullptr) return 0;
    const NavPathPoint* p = path->first;
    for (int32_t i = 0; p != nullptr && i < first; ++i) p = p->next;
    int32_t copied = 0;
    for (; p != nullptr && copied < n; p = p->next, ++copied) {
        if (points != nullptr) points[copied] = Pos(p);
        if (floors != nullptr) floors[copied] = p->floor;
        if (polygons != nullptr) polygons[copied] = p->polygon;
    }
    return copied;
}

NavPathPoint* NavPathFollower::RewindCursor() {
    cursor = path == nullptr ? nullptr : path->first;
    return cursor;
}

NavPathPoint* NavPathFollower::PointAtOffset(int32_t k) const {
    NavPathPoint* p = cursor;
    for (; p != nullptr && k > 0; --k) p = p->next;
    for (; p != nullptr && k < 0; ++k) p = p->prev;
    return p;
}

int32_t NavPathFollower::PeekPoint(NavPoint2& point, int32_t& floor, int32_t k) const {
    const NavPathPoint* p = PointAtOffset(k);
    if (p == nullptr) return -1;
    point = Pos(p);
    floor = p->floor;
    if (p->next == nullptr) return 2;
    return p->polygon == kNavNone ? 3 : 1;
}

int32_t NavPathFollower::PeekPoint3D(float out[4], int32_t& floor, int32_t k) const {
    const NavPathPoint* p = PointAtOffset(k);
    if (p == nullptr) return 0;
    out[0] = p->x;
    out[1] = HeightAtPoint(p, p->prev == nullptr ? kNavNone : p->prev->polygon);
    out[2] = p->z;
    out[3] = 1.0f;
    floor = p->floor;
    if (p->next == nullptr) return 2;
    return p->polygon == kNavNone ? 3 : 1;
}

int32_t NavPathFollower::NearestSideCommon(NavPoint2& a, NavPoint2& b, int32_t& floor, int32_t k, bool precise,
                                           bool shared) const {
    const NavPathPoint* p = PointAtOffset(k);
    NavWorld* world = World();
    if (p == nullptr || world == nullptr) return -1;
    a = b = {};
    if (p->polygon != kNavNone) {
        NavSegment side;
        const bool found = precise ? world->Mesh().NearestSidePrecise(side, p->polygon, Pos(p), shared)
                                   : world->Mesh().NearestSide(side, p->polygon, Pos(p), false);
        if (found) {
            a = side.a;
            b = side.b;
        }
    }
    floor = p->floor;
    if (p->next == nullptr) return 2;
    return p->polygon == kNavNone ? 3 : 1;
}

int32_t NavPathFollower::NearestSideAtPoint(NavPoint2& a, NavPoint2& b, int32_t& floor, int32_t k) const {
    return NearestSideCommon(a, b, floor, k, false, false);
}

int32_t NavPathFollower::NearestSidePreciseAtPoint(NavPoint2& a, NavPoint2& b, int32_t& floor, int32_t k,
                                                   bool sharedOnly) const {
    return NearestSideCommon(a, b, floor, k, true, sharedOnly);
}

bool NavPathFollower::IsOnPointPolygon(const NavPoint2& position, int32_t floor, int32_t k) const {
    const NavPathPoint* p = PointAtOffset(k);
    NavWorld* world = World();
    if (p == nullptr || world == nullptr) return false;
    return static_cast<int16_t>(world->Mesh().LocatePolygon(position, floor)) == p->polygon;
}

int32_t NavPathFollower::PointPolygonCornerCount(int32_t k) const {
    const NavPathPoint* p = PointAtOffset(k);
    NavWorld* world = World();
    if (p == nullptr || world == nullptr || p->polygon == kNavNone) return 0;
    return world->Mesh().Polygon(p->polygon).cornerCount;
}

NavPathPoint* NavPathFollower::PointPolygonCorners(NavPoint2* vertices, int32_t k) const {
    NavPathPoint* p = PointAtOffset(k);
    NavWorld* world = World();
    if (p == nullptr || world == nullptr || p->polygon == kNavNone) return p;
    const NavMesh& mesh = world->Mesh();
    for (int32_t c = 0; c < mesh.Polygon(p->polygon).cornerCount; ++c) vertices[c] = mesh.CornerPoint(p->polygon, c);
    return p;
}

int32_t NavPathFollower::PointAttributeIndex(int32_t k) const {
    const NavPathPoint* p = PointAtOffset(k);
    NavWorld* world = World();
    if (p == nullptr || world == nullptr) return -1;
    return world->Mesh().PolygonAttribute(p->polygon);
}

const void* NavPathFollower::PointAttribute(int32_t k) const {
    NavWorld* world = World();
    return world == nullptr ? nullptr : world->Mesh().AttributeRecord(PointAttributeIndex(k));
}

bool NavPathFollower::PointPolygonHasObstacle(const NavObstacle* obstacle, int32_t k) const {
    const NavPathPoint* p = PointAtOffset(k);
    NavWorld* world = World();
    if (p == nullptr || world == nullptr || p->polygon == kNavNone) return false;
    return world->PolygonHasObstacle(obstacle, p->polygon);
}

void NavPathFollower::ForEachSegment(void (*callback)(const NavPoint2*, const NavPoint2*, void*), void* user,
                                     int32_t floorFilter) const {
    if (path == nullptr || callback == nullptr) return;
    for (const NavPathPoint* p = path->first; p != nullptr && p->next != nullptr; p = p->next) {
        const NavPathPoint* q = p->next;
        if (floorFilter < 0 || (p->floor == floorFilter && q->floor == floorFilter))
            callback(PosAddress(p), PosAddress(q), user);
    }
}

int32_t NavPathFollower::Advance(NavPoint2& position, int32_t& floor, int32_t* polygon) {
    if (path == nullptr || cursor == nullptr || World() == nullptr) return 0;
    if (cursor->next == nullptr) return 2;
    const bool jump = cursor->polygon == kNavNone;
    if (cutCorners != 0 && !jump) CutCorner(position);
    cursor = cursor->next;
    position = Pos(cursor);
    floor = cursor->floor;
    if (polygon != nullptr) *polygon = cursor->polygon;
    if (cursor->next == nullptr) return 2;
    if (!EdgeCheck(cursor)) return -3;
    return jump ? 3 : 1;
}

int32_t NavPathFollower::Advance3D(float point[4], int32_t& floor) {
    const int16_t previous = cursor == nullptr ? kNavNone : cursor->polygon;
    NavPoint2 position{point[0], point[2]};
    const int32_t status = Advance(position, floor, nullptr);
    if (status == 0) return status;
    point[0] = position.x;
    point[1] = HeightAtPoint(cursor, previous);
    point[2] = position.z;
    point[3] = 1.0f;
    return status;
}

int32_t NavPathFollower::AdvanceReportPolygon(NavPoint2& position, int32_t& polygon) {
    if (path == nullptr || cursor == nullptr || World() == nullptr) return 0;
    if (cursor->next == nullptr) return 2;
    if (cutCorners != 0 && cursor->polygon != kNavNone) CutCorner(position);
    cursor = cursor->next;
    position = Pos(cursor);
    polygon = cursor->polygon;
    if (cursor->next == nullptr) return 2;
    if (!EdgeCheck(cursor)) return -3;
    return cursor->polygon == kNavNone ? 3 : 1;
}

int32_t NavPathFollower::Advance3DReportPolygon(float point[4], int32_t& polygon, bool peek) {
    NavPathPoint* saved = cursor;
    const int16_t previous = cursor == nullptr ? kNavNone : cursor->polygon;
    NavPoint2 position{point[0], point[2]};
    const int32_t status = AdvanceReportPolygon(position, polygon);
    if (status != 0) {
        point[0] = position.x;
        point[1] = HeightAtPoint(cursor, previous);
        point[2] = position.z;
        point[3] = 1.0f;
    }
    if (peek) cursor = saved;
    return status;
}

int32_t NavPathFollower::CurrentTarget3D(float out[4], int32_t& polygon) const {
    NavWorld* world = World();
    if (world == nullptr || cursor == nullptr) return 0;
    out[0] = cursor->x;
    out[1] = world->Mesh().PolygonHeightAt(cursor->polygon, cursor->x, cursor->z);
    out[2] = cursor->z;
    out[3] = 1.0f;
    polygon = cursor->polygon;
    if (cursor->next == nullptr) return 2;
    if (!EdgeCheck(cursor)) return -3;
    if (cursor->prev != nullptr && cursor->prev->polygon == kNavNone) return 3;
    return 1;
}

int32_t NavPathFollower::BeginMove(NavPoint2& position, int32_t& floor) {
    if (path == nullptr || cursor == nullptr || World() == nullptr) return 0;
    if (cursor->floor != static_cast<uint8_t>(floor)) return 0;
    if (cursor->next == nullptr) return 2;
    if (path->searched != 0 && cursor->polygon == kNavNone) {
        cursor = cursor->next;
        position = Pos(cursor);
        floor = cursor->floor;
        return 3;
    }
    if (cutCorners != 0) CutCorner(position);
    return kMoveOn;
}

int32_t NavPathFollower::MoveToward(NavPoint2& position, int32_t& floor, float step) {
    const int32_t begun = BeginMove(position, floor);
    if (begun != kMoveOn) return begun;
    NavPoint2 moved = position;
    NavPathPoint* next = cursor->next;
    if (NavStepToward(moved, Pos(next), step)) {
        if (!EdgeCheck(next)) return -3;
        cursor = next;
        position = moved;
        floor = cursor->floor;
        return cursor->next == nullptr ? 2 : 1;
    }
    position = moved;
    return 1;
}

int32_t NavPathFollower::MoveAlong(NavPoint2& position, int32_t& floor, float step, bool avoid) {
    const int32_t begun = BeginMove(position, floor);
    if (begun != kMoveOn) return begun;
    NavFollowStep s;
    s.position = &position;
    s.cursor = cursor;
    s.step = step;
    s.radius = radius;
    s.avoid = avoid ? 1 : 0;
    s.searched = path->searched;
    s.mask = groupMask;
    World()->FollowStep(s);
    if (s.result <= 0) return s.result;
    if (s.reached != cursor && !EdgeCheck(cursor->next)) return -3;
    cursor = s.reached;
    position = s.newPosition;
    if (cursor != nullptr) floor = cursor->floor;
    return cursor != nullptr && cursor->next == nullptr ? 2 : 1;
}

bool NavPathFollower::Resync(NavPoint2& position, int32_t floor) {
    NavWorld* world = World();
    if (world == nullptr || cursor == nullptr) return false;
    const NavMesh& mesh = world->Mesh();
    for (NavPathPoint* p = cursor; p != nullptr; p = p->next) {
        NavPoint2 hit;
        const uint16_t found = mesh.FirstMeshHit(hit, position, floor, Pos(p), false);
        position = hit;
        if (found != 0xFFFF) {
            cursor = p;
            return true;
        }
    }
    for (NavPathPoint* p = path->first; p != nullptr && p != cursor; p = p->next) {
        NavPoint2 hit;
        const uint16_t found = mesh.FirstMeshHit(hit, position, floor, Pos(p), false);
        position = hit;
        if (found != 0xFFFF) {
            cursor = p;
            return true;
        }
    }
    return false;
}

// ----- smoothing ahead -----

bool NavPathFollower::CornerAhead(const NavPoint2& position, NavPoint2& from, NavPoint2& to) const {
    if (World() == nullptr || path->searched == 0 || cursor == nullptr || cursor->next == nullptr ||
        cursor->next->next == nullptr)
        return false;
    const NavPathPoint* c = cursor;
    const NavPathPoint* n = c->next;
    if (c->polygon == kNavNone || n->polygon == kNavNone) return false;
    from = position;
    if (NavDistance(from, Pos(c)) <= kNavTolerance && NavDistance(from, Pos(n)) >= 1.0f)
        NavStepToward(from, Pos(n), 0.1f);
    to = Pos(n->next);
    return true;
}

void NavPathFollower::CutCorner(const NavPoint2& position) {
    NavPoint2 from, to;
    if (!CornerAhead(position, from, to)) return;
    const NavMesh& mesh = World()->Mesh();
    if (mesh.CrossesOpening(from, to, cursor->polygon, cursor->next->polygon, radius) &&
        mesh.ClipSegmentToPortals(from, to, cursor->polygon))
        SetPos(cursor->next, to);
}

void NavPathFollower::KeepCornerClearance(NavPathPoint* second, const NavPathPoint* next, const NavPathPoint* afterNext,
                                          float clearance) {
    NavWorld* world = World();
    if (world == nullptr || cursor == nullptr || second == nullptr || second->next == nullptr) return;
    if (cursor->polygon < 0 || next->polygon < 0) return;
    const NavMesh& mesh = world->Mesh();
    NavSegment s1, s2;
    if (!mesh.NearestSide(s1, cursor->polygon, Pos(next), true) || !mesh.NearestSide(s2, next->polygon, Pos(next), true))
        return;
    const NavSegment s = NavDistanceToSegment(s1, Pos(next)) < NavDistanceToSegment(s2, Pos(next)) ? s1 : s2;
    const NavSegment chord{Pos(cursor), Pos(afterNext)};
    const NavPoint2 k = NavDistanceToSegment(chord, s.a) < NavDistanceToSegment(chord, s.b) ? s.a : s.b;
    NavPathPoint* moved = second->next;
    const float d = NavDistance(k, Pos(moved));
    if (d > clearance && d > 0.0f)
        SetPos(moved, {k.x + (moved->x - k.x) * clearance / d, k.z + (moved->z - k.z) * clearance / d});
}

void NavPathFollower::CutCornerWithClearance(const NavPoint2& position, NavPathPoint* second, float clearance) {
    NavPoint2 from, to;
    if (!CornerAhead(position, from, to)) return;
    if (clearance < 0.0f) clearance = radius;
    NavPathPoint* n = cursor->next;
    const NavMesh& mesh = World()->Mesh();
    if (!mesh.CrossesOpening(from, to, cursor->polygon, n->polygon, radius)) {
        KeepCornerClearance(second, n, n->next, clearance);
        return;
    }
    if (mesh.ClipSegmentToPortals(from, to, cursor->polygon)) SetPos(n, to);
}

void NavPathFollower::RebuildWithClearance(float clearance) {
    NavWorld* world = World();
    if (world == nullptr || cursor == nullptr) return;
    NavPath* rebuilt = world->NewPath();
    if (rebuilt == nullptr) return;
    rebuilt->owner = world;
    for (const NavPathPoint* p = cursor; p != nullptr; p = p->next) {
        if (!world->AppendPoint(rebuilt, Pos(p), p->floor, p->polygon, p->edge)) {
            world->FreePath(rebuilt);
            return;
        }
    }
    NavPathPoint* saved = cursor;
    NavPathPoint* second = rebuilt->first;
    for (NavPathPoint* p = saved; p != nullptr && p->next != nullptr && second != nullptr; p = p->next) {
        cursor = p;
        CutCornerWithClearance(Pos(p), second, clearance);
        second = second->next;
    }
    cursor = saved;
    rebuilt->length = path->length;
    rebuilt->cost = path->cost;
    rebuilt->searched = path->searched;
    Reset();
    TakePath(rebuilt);
}

void NavPathFollower::SmoothAhead(int32_t passes) {
    NavWorld* world = World();
    if (world == nullptr || path->searched == 0) return;
    if (keepClearance != 0) RebuildWithClearance(radius);
    const NavMesh& mesh = world->Mesh();
    for (int32_t pass = 0; pass < passes; ++pass) {
        for (NavPathPoint* p = cursor; p != nullptr && p->next != nullptr && p->next->next != nullptr; p = p->next) {
            NavPathPoint* n = p->next;
            NavPoint2 from = Pos(p);
            NavPoint2 to = Pos(n->next);
            if (NavDistance(from, Pos(n)) >= 1.0f) NavStepToward(from, Pos(n), 0.1f);
            if (p->polygon != kNavNone && n->polygon != kNavNone &&
                mesh.CrossesOpening(from, to, p->polygon, n->polygon, radius) &&
                mesh.ClipSegmentToPortals(from, to, p->polygon))
                SetPos(n, to);
        }
    }
}

void NavPathFollower::SmoothAheadWithClearance(int32_t passes) {
    NavWorld* world = World();
    if (world == nullptr || path->searched == 0) return;
    const NavMesh& mesh = world->Mesh();
    for (int32_t pass = 0; pass < passes; ++pass) {
        for (NavPathPoint* p = cursor; p != nullptr && p->next != nullptr && p->next->next != nullptr; p = p->next) {
            NavPathPoint* n = p->next;
            NavPoint2 from = Pos(p);
            NavPoint2 to = Pos(n->next);
            if (NavDistance(from, Pos(n)) >= 1.0f) NavStepToward(from, Pos(n), 0.1f);
            if (p->polygon == kNavNone || n->polygon == kNavNone) continue;
            if (mesh.CrossesOpening(from, to, p->polygon, n->polygon, radius)) {
                if (mesh.ClipSegmentToPortals(from, to, p->polygon)) SetPos(n, to);
                continue;
            }
            if (keepClearance == 0) continue;
            NavSegment side;
            if (!mesh.SharedSide(side, p->polygon, n->polygon) || NavDistance(side.a, side.b) < 2.0f * radius) continue;
            NavPoint2 e0 = side.a, e1 = side.b;
            NavStepToward(e0, side.b, radius);
            NavStepToward(e1, side.a, radius);
            NavPoint2 meet;
            if (!NavLineMeetingPoint(meet, from, to, side.a, side.b)) continue;
            SetPos(n, NavDistance(meet, e0) < NavDistance(meet, e1) ? e0 : e1);
        }
    }
}

} // namespace jxgl
