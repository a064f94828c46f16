// Obstacle shapes and their tests, and the world's obstacle list with the per-polygon
// registrations.

#include "engine/ai/nav/world/nav_obstacle.h"

#include "engine/ai/nav/mesh/nav_working_set.h"
#include "engine/ai/nav/world/nav_world.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace jxgl {

namespace nav_obstacle {
float Length(const NavPoint2& v) { return std::sqrt(v.x * v.x + v.z * v.z); }
bool Blocked(float distance, float reach) {
    return distance < reach - std::fabs(std::fmax(distance * kNavTolerance, reach * kNavTolerance));
}
} // namespace nav_obstacle

using nav_obstacle::Length;

void NavObstacle::PlaceByAngle(const NavPoint2& at, int32_t newFloor, float angle) {
    floor = static_cast<uint8_t>(newFloor);
    position = at;
    orientation = {std::sin(-angle), std::cos(-angle)};
}

float NavObstacle::PlaceByDirection(const NavPoint2& at, int32_t newFloor, const NavPoint2& direction) {
    floor = static_cast<uint8_t>(newFloor);
    position = at;
    const float length = Length(direction);
    if (length > 0.0f) orientation = {direction.x / length, direction.z / length};
    return length;
}

// ----- circles -----

float NavCircleObstacle::SegmentClearance(const NavSegment& segment, float r) const {
    return NavDistanceToSegment(segment, position) - radius - r;
}

float NavCircleObstacle::PointClearance(const NavPoint2& p, float r) const {
    return NavDistance(p, position) - radius - r;
}

bool NavCircleObstacle::SegmentHits(const NavSegment& segment, float r) const {
    return enabled != 0 && nav_obstacle::Blocked(NavDistanceToSegment(segment, position), radius + r);
}

bool NavCircleObstacle::ContainsPoint(const NavPoint2& p, float r) const {
    if (enabled == 0) return false;
    const float reach = radius + r;
    const float dx = p.x - position.x, dz = p.z - position.z;
    return reach * reach >= dx * dx + dz * dz;
}

bool NavCircleObstacle::PushOut(const NavPoint2& from, NavPoint2& out, const NavPoint2& toward, float r,
                                float margin) const {
    if (enabled == 0) {
        out = from;
        return true;
    }
    const float reach = radius + r;
    const NavPoint2 d{toward.x - from.x, toward.z - from.z};
    const float length = Length(d);
    if (length == 0.0f) return false;
    const NavPoint2 u{d.x / length, d.z / length};
    const float along = (position.x - from.x) * u.x + (position.z - from.z) * u.z;
    const NavPoint2 foot{from.x + u.x * along, from.z + u.z * along};
    const float t = (position.x - from.x) * u.z - (position.z - from.z) * u.x;
    if (reach <= std::fabs(t)) return false;
    const float half = std::sqrt(reach * reach - t * t) * (1.0f + margin);
    const NavPoint2 exit{foot.x + u.x * half, foot.z + u.z * half};
    NavPoint2 a = from, b = toward;
    if (!NavPointInBox(a, exit, b)) return false;
    out = exit;
    return true;
}

// ----- polygons -----

int32_t NavPolygonObstacle::GrownWorldVertices(float r, NavPoint2 out[kNavObstacleMaxVertices]) const {
    const int32_t n = std::clamp(count, 0, kNavObstacleMaxVertices);
    for (int32_t i = 0; i < n; ++i) {
        const NavPoint2& prev = vertices[(i + n - 1) % n];
        const NavPoint2& cur = vertices[i];
        const NavPoint2& next = vertices[(i + 1) % n];
        // Sides prev -> cur and cur -> next, each moved out along its left normal.
        const auto moved = [r](const NavPoint2& a, const NavPoint2& b, NavPoint2& a2, NavPoint2& b2) {
            const NavPoint2 d{b.x - a.x, b.z - a.z};
            const float length = Length(d);
            const NavPoint2 normal = length > 0.0f ? NavPoint2{-d.z / length * r, d.x / length * r} : NavPoint2{};
            a2 = {a.x + normal.x, a.z + normal.z};
            b2 = {b.x + normal.x, b.z + normal.z};
        };
        NavPoint2 p0, p1, q0, q1;
        moved(prev, cur, p0, p1);
        moved(cur, next, q0, q1);
        NavPoint2 grown = cur;
        NavLineMeetingPoint(grown, p0, p1, q0, q1);
        out[i] = ToWorld(grown);
    }
    return n;
}

bool NavPolygonObstacle::Contains(const NavPoint2& p, float r, bool inclusive) const {
    NavPoint2 v[kNavObstacleMaxVertices];
    const int32_t n = GrownWorldVertices(r, v);
    if (n == 0) return false;
    float bound = 0.0f;
    for (int32_t i = 0; i < n; ++i) bound = std::fmax(bound, NavDistance(v[i], position));
    if (NavDistance(p, position) > bound) return false;
    NavPoint2 previous = v[n - 1];
    for (int32_t i = 0; i < n; ++i) {
        const int side = NavSideValue(previous, v[i], p);
        if (side == 1 || (side == 0 && !inclusive)) return false;
        previous = v[i];
    }
    return true;
}

bool NavPolygonObstacle::ContainsPoint(const NavPoint2& p, float r) const {
    return enabled != 0 && Contains(p, r, false);
}

bool NavPolygonObstacle::SegmentHits(const NavSegment& segment, float r) const {
    if (enabled == 0) return false;
    if (Contains(segment.a, r, true) || Contains(segment.b, r, true)) return true;
    NavPoint2 v[kNavObstacleMaxVertices];
    const int32_t n = GrownWorldVertices(r, v);
    NavPoint2 previous = n > 0 ? v[n - 1] : NavPoint2{};
    for (int32_t i = 0; i < n; ++i) {
        if (NavSegmentsMeet(previous, v[i], segment.a, segment.b) == 1) return true;
        previous = v[i];
    }
    return false;
}

bool NavPolygonObstacle::PushOut(const NavPoint2& from, NavPoint2& out, const NavPoint2& toward, float r,
                                 float margin) const {
    if (enabled == 0) {
        out = from;
        return true;
    }
    NavPoint2 v[kNavObstacleMaxVertices];
    const int32_t n = GrownWorldVertices(r, v);
    NavPoint2 previous = n > 0 ? v[n - 1] : NavPoint2{};
    for (int32_t i = 0; i < n; ++i) {
        NavPoint2 exit;
        if (NavLineIntersection({previous, v[i]}, exit, {from, toward})) {
            NavStepToward(exit, toward, NavDistance(position, exit) * margin);
            out = exit;
            return true;
        }
        previous = v[i];
    }
    return false;
}

float NavPolygonObstacle::SegmentClearance(const NavSegment& segment, float r) const {
    NavPoint2 v[kNavObstacleMaxVertices];
    const int32_t n = GrownWorldVertices(0.0f, v);
    if (n == 0) return FLT_MAX - r;
    float least = FLT_MAX;
    NavPoint2 previous = v[n - 1];
    for (int32_t i = 0; i < n; ++i) {
        const NavSegment side{previous, v[i]};
        float d = 0.0f;
        if (NavSegmentsMeet(side.a, side.b, segment.a, segment.b) < 0) {
            d = std::fmin(std::fmin(NavDistanceToSegment(segment, side.a), NavDistanceToSegment(segment, side.b)),
                          std::fmin(NavDistanceToSegment(side, segment.a), NavDistanceToSegment(side, segment.b)));
        }
        least = std::fmin(least, d);
        previous = v[i];
    }
    return least - r;
}

float NavPolygonObstacle::PointClearance(const NavPoint2& p, float r) const {
    NavPoint2 v[kNavObstacleMaxVertices];
    const int32_t n = GrownWorldVertices(0.0f, v);
    float least = FLT_MAX;
    NavPoint2 previous = n > 0 ? v[n - 1] : NavPoint2{};
    for (int32_t i = 0; i < n; ++i) {
        least = std::fmin(least, NavDistanceToSegment({previous, v[i]}, p));
        previous = v[i];
    }
    return least - r;
}

// ----- the world's obstacles -----

NavObstacle* NavWorld::AddCircleObstacle(float radius) {
    void* block = m_pool.Alloc(kNavCircleObstacleBytes);
    if (block == nullptr) return nullptr;
    auto* circle = new (block) NavCircleObstacle();
    circle->radius = radius;
    InsertObstacle(circle);
    return circle;
}

NavObstacle* NavWorld::AddPolygonObstacle(const NavPoint2* vertices, int32_t count) {
    // The record holds eight vertices: a larger outline would overrun it.
    if (vertices == nullptr || count <= 0 || count > kNavObstacleMaxVertices) return nullptr;
    void* block = m_pool.Alloc(kNavPolygonObstacleBytes);
    if (block == nullptr) return nullptr;
    auto* polygon = new (block) NavPolygonObstacle();
    polygon->count = count;
    std::copy(vertices, vertices + count, polygon->vertices);
    InsertObstacle(polygon);
    return polygon;
}

void NavWorld::InsertObstacle(NavObstacle* obstacle) {
    if (m_obstacleHead == nullptr) {
        obstacle->prev = obstacle->next = nullptr;
        m_obstacleHead = obstacle;
    } else {
        obstacle->prev = m_obstacleHead;
        obstacle->next = m_obstacleHead->next;
        if (m_obstacleHead->next != nullptr) m_obstacleHead->next->prev = obstacle;
        m_obstacleHead->next = obstacle;
    }
    RegisterObstacle(obstacle);
}

void NavWorld::RegisterObstacle(NavObstacle* obstacle) {
    if (obstacle->floor == 0xFF || obstacle->floor >= m_mesh.FloorCount()) return;
    const int32_t floor = obstacle->floor;
    const int32_t polygons = static_cast<int16_t>(m_mesh.Floor(floor).polygonCount);
    NavWorkingSet set;
    if (!set.InitEmpty(uint32_t(std::max(polygons, 0)), m_allocator)) return;
    float box[4] = {0, 0, 0, 0};  // min x, max x, min z, max z
    if (obstacle->Kind() == 1) {
        const auto* circle = static_cast<NavCircleObstacle*>(obstacle);
        box[0] = circle->position.x - circle->radius;
        box[1] = circle->position.x + circle->radius;
        box[2] = circle->position.z - circle->radius;
        box[3] = circle->position.z + circle->radius;
    } else if (obstacle->Kind() == 2) {
        const auto* polygon = static_cast<NavPolygonObstacle*>(obstacle);
        NavPoint2 v[kNavObstacleMaxVertices];
        const int32_t n = polygon->GrownWorldVertices(0.0f, v);
        box[0] = box[2] = FLT_MAX;
        box[1] = box[3] = -FLT_MAX;
        for (int32_t i = 0; i < n; ++i) {
            box[0] = std::fmin(box[0], v[i].x);
            box[1] = std::fmax(box[1], v[i].x);
            box[2] = std::fmin(box[2], v[i].z);
            box[3] = std::fmax(box[3], v[i].z);
        }
    }
    // An obstacle reaching over the grid's border registers in the cells it does cover.
    m_mesh.BoxCandidatesClamped(set.Set(), box[0], box[1], box[2], box[3], floor);
    const int32_t base = m_mesh.FloorPolygonBase(floor);
    NavObstacleRef** tail = &obstacle->registrations;
    while (*tail != nullptr) tail = &(*tail)->next;
    NavForEachBit(set.Set(), [&](uint32_t bit) {
        const int32_t polygon = base + int32_t(bit);
        if (const NavPolygonBox* b = PolygonBox(polygon)) {
            if (box[1] < b->minX || box[0] > b->maxX || box[3] < b->minZ || box[2] > b->maxZ) return true;
        }
        auto* node = static_cast<NavPolygonObstacleList::Node*>(m_pool.Alloc(16));
        if (node == nullptr) return true;
        auto* ref = static_cast<NavObstacleRef*>(m_pool.Alloc(16));
        if (ref == nullptr) {
            m_pool.Free(node);
            return true;
        }
        *node = {nullptr, obstacle};
        NavPolygonObstacleList& list = m_polygonObstacles[polygon];
        NavPolygonObstacleList::Node** at = &list.first;
        while (*at != nullptr) at = &(*at)->next;
        *at = node;
        ++list.count;
        *ref = {nullptr, static_cast<int16_t>(polygon)};
        *tail = ref;
        tail = &ref->next;
        return true;
    });
}

void NavWorld::UnregisterObstacle(NavObstacle* obstacle) {
    for (NavObstacleRef* ref = obstacle->registrations; ref != nullptr;) {
        NavObstacleRef* nextRef = ref->next;
        NavPolygonObstacleList& list = m_polygonObstacles[ref->polygon];
        for (NavPolygonObstacleList::Node** at = &list.first; *at != nullptr; at = &(*at)->next) {
            if ((*at)->obstacle != obstacle) continue;
            NavPolygonObstacleList::Node* node = *at;
            *at = node->next;
            m_pool.Free(node);
            if (--list.count == 0) list.first = nullptr;
            break;
        }
        m_pool.Free(ref);
        ref = nextRef;
    }
    obstacle->registrations = nullptr;
}

void NavWorld::UnlinkObstacle(NavObstacle* obstacle) {
    UnregisterObstacle(obstacle);
    if (m_obstacleHead == obstacle) m_obstacleHead = obstacle->next;
    if (obstacle->prev != nullptr) obstacle->prev->next = obstacle->next;
    if (obstacle->next != nullptr) obstacle->next->prev = obstacle->prev;
    obstacle->prev = obstacle->next = nullptr;
}

void NavWorld::RemoveObstacle(NavObstacle* obstacle) {
    if (obstacle == nullptr) return;
    UnlinkObstacle(obstacle);
    obstacle->~NavObstacle();
    m_pool.Free(obstacle);
}

void NavWorld::RemoveAllObstacles() {
    for (NavObstacle* o = m_obstacleHead; o != nullptr;) {
        NavObstacle* next = o->next;
        UnregisterObstacle(o);
        o->prev = o->next = nullptr;
        o = next;
    }
    m_obstacleHead = nullptr;
}

void NavWorld::SetObstacleEnabled(NavObstacle* obstacle, bool value) {
    if (obstacle != nullptr) obstacle->enabled = value ? 1 : 0;
}

void NavWorld::SetObstacleMask(NavObstacle* obstacle, uint16_t mask) {
    if (obstacle != nullptr) obstacle->groupMask = mask;
}

uint16_t NavWorld::GetObstacleMask(const NavObstacle* obstacle) const {
    return obstacle == nullptr ? 0 : obstacle->groupMask;
}

void NavWorld::PlaceObstacleByAngle(NavObstacle* obstacle, const NavPoint2& at, int32_t floor, float angle) {
    if (obstacle == nullptr) return;
    UnregisterObstacle(obstacle);
    obstacle->PlaceByAngle(at, floor, angle);
    RegisterObstacle(obstacle);
}

void NavWorld::PlaceObstacleByDirection(NavObstacle* obstacle, const NavPoint2& at, int32_t floor,
                                        const NavPoint2& direction) {
    if (obstacle == nullptr) return;
    UnregisterObstacle(obstacle);
    obstacle->PlaceByDirection(at, floor, direction);
    RegisterObstacle(obstacle);
}

int32_t NavWorld::GetObstacleShape(const NavObstacle* obstacle, float* radius, int32_t* count,
                                   NavPoint2* vertices) const {
    if (obstacle == nullptr) return 0;
    if (obstacle->Kind() == 1) {
        if (radius != nullptr) *radius = static_cast<const NavCircleObstacle*>(obstacle)->radius;
    } else if (obstacle->Kind() == 2) {
        const auto* polygon = static_cast<const NavPolygonObstacle*>(obstacle);
        if (count != nullptr) *count = polygon->count;
        if (vertices != nullptr) std::copy(polygon->vertices, polygon->vertices + polygon->count, vertices);
    }
    return obstacle->Kind();
}

bool NavWorld::GetObstaclePlacement(const NavObstacle* obstacle, NavPoint2* position, int32_t* floor,
                                    NavPoint2* orientation) const {
    if (obstacle == nullptr) return false;
    if (position != nullptr) *position = obstacle->position;
    if (floor != nullptr) *floor = obstacle->floor;
    if (orientation != nullptr) *orientation = obstacle->orientation;
    return true;
}

bool NavWorld::PointBlocked(const NavPoint2& p, int32_t floor, float r, const NavObstacle* obstacle) const {
    if (obstacle != nullptr) return obstacle->ContainsPoint(p, r);
    for (const NavObstacle* o = m_obstacleHead; o != nullptr; o = o->next)
        if (o->enabled != 0 && o->floor == floor && o->ContainsPoint(p, r)) return true;
    return false;
}

bool NavWorld::SegmentBlocked(const NavPoint2& from, const NavPoint2& to, int32_t floor, float r,
                              const NavObstacle* obstacle) const {
    if (obstacle != nullptr) return obstacle->SegmentHits({from, to}, r);
    for (const NavObstacle* o = m_obstacleHead; o != nullptr; o = o->next)
        if (o->enabled != 0 && o->floor == floor && o->SegmentHits({from, to}, r)) return true;
    return false;
}

void NavWorld::VisitObstacleOutline(NavObstacle* obstacle, void (*callback)(const NavPoint2*, const NavPoint2*, void*),
                                    void* user) const {
    if (obstacle == nullptr || callback == nullptr) return;
    NavPoint2 corners[kNavObstacleMaxVertices];
    int32_t n = 0;
    if (obstacle->Kind() == 2) {
        n = static_cast<NavPolygonObstacle*>(obstacle)->GrownWorldVertices(0.0f, corners);
    } else if (obstacle->Kind() == 1) {
        const float r = static_cast<NavCircleObstacle*>(obstacle)->radius;
        const float length = Length(obstacle->orientation);
        if (length > 0.0f) obstacle->orientation = {obstacle->orientation.x / length, obstacle->orientation.z / length};
        for (int32_t k = 0; k < 8; ++k) {
            const float angle = -float(k) * 3.14159265f / 4.0f;
            corners[n++] = obstacle->ToWorld({r * std::sin(angle), r * std::cos(angle)});
        }
    }
    for (int32_t i = 0; i < n; ++i) callback(&corners[(i + n - 1) % n], &corners[i], user);
}

bool NavWorld::PolygonHasObstacle(const NavObstacle* obstacle, int32_t polygon) const {
    const NavPolygonObstacleList* list = PolygonObstacleList(polygon);
    if (list == nullptr) return false;
    for (const NavPolygonObstacleList::Node* n = list->first; n != nullptr; n = n->next)
        if (n->obstacle == obstacle) return true;
    return false;
}

int32_t NavWorld::ObstaclesAtPoint(const NavPoint2& p, float r, const NavPolygonObstacleList* list,
                                   NavObstacle** hits, uint16_t mask) const {
    int32_t count = 0;
    if (list == nullptr) return 0;
    for (const NavPolygonObstacleList::Node* n = list->first; n != nullptr; n = n->next) {
        if (!n->obstacle->Visible(mask) || !n->obstacle->ContainsPoint(p, r)) continue;
        if (hits != nullptr) hits[count] = n->obstacle;
        ++count;
    }
    return count;
}

int32_t NavWorld::ObstaclesOnSegment(const NavSegment& segment, float r, const NavPolygonObstacleList* list,
                                     NavObstacle** hits, uint16_t mask) const {
    int32_t count = 0;
    if (list == nullptr) return 0;
    for (const NavPolygonObstacleList::Node* n = list->first; n != nullptr; n = n->next) {
        if (!n->obstacle->Visible(mask) || !n->obstacle->SegmentHits(segment, r)) continue;
        if (hits != nullptr) hits[count] = n->obstacle;
        ++count;
    }
    return count;
}

} // namespace jxgl
