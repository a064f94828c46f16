// Path records: point lists from the world's pool, the follower's ownership of its path.

#include "engine/ai/nav/world/nav_path.h"

#include "engine/ai/nav/world/nav_path_follower.h"
#include "engine/ai/nav/world/nav_world.h"

#include <algorithm>
#include <new>

namespace jxgl {

NavPathPoint* NavPath::Last() const {
    NavPathPoint* p = first;
    while (p != nullptr && p->next != nullptr) p = p->next;
    return p;
}

bool NavPath::PointAt(int32_t index, float& x, float& z) const {
    // An empty path has no point to clamp to.
    if (count == 0 || first == nullptr) return false;
    const int32_t target = std::clamp(index, 0, int32_t(count) - 1);
    const NavPathPoint* p = first;
    for (int32_t i = 0; i < target && p->next != nullptr; ++i) p = p->next;
    x = p->x;
    z = p->z;
    return true;
}

NavPath* NavWorld::NewPath() {
    void* block = m_pool.Alloc(kNavPathBlockBytes);
    if (block == nullptr) return nullptr;
    auto* path = new (block) NavPath();
    AddRef();
    return path;
}

void NavWorld::FreePath(NavPath* path) {
    if (path == nullptr) return;
    for (NavPathPoint* p = path->first; p != nullptr;) {
        NavPathPoint* next = p->next;
        m_pool.Free(p);
        p = next;
    }
    m_pool.Free(path);
    Release();
}

namespace nav_path {
NavPathPoint* NewPoint(NavBlockPool& pool, const NavPoint2& p, int32_t floor, int32_t polygon, int32_t edge) {
    void* block = pool.Alloc(kNavPathBlockBytes);
    if (block == nullptr) return nullptr;
    auto* point = new (block) NavPathPoint();
    point->x = p.x;
    point->z = p.z;
    point->floor = static_cast<uint8_t>(floor);
    point->polygon = static_cast<int16_t>(polygon);
    point->edge = static_cast<int16_t>(edge);
    return point;
}
} // namespace nav_path

bool NavWorld::PrependPoint(NavPath* path, const NavPoint2& p, int32_t floor, int32_t polygon, int32_t edge) {
    if (path == nullptr || path->count == 0xFFFF) return false;
    NavPathPoint* point = nav_path::NewPoint(m_pool, p, floor, polygon, edge);
    if (point == nullptr) return false;
    point->next = path->first;
    if (path->first != nullptr) path->first->prev = point;
    path->first = point;
    ++path->count;
    return true;
}

bool NavWorld::AppendPoint(NavPath* path, const NavPoint2& p, int32_t floor, int32_t polygon, int32_t edge) {
    if (path == nullptr || path->count == 0xFFFF) return false;
    NavPathPoint* point = nav_path::NewPoint(m_pool, p, floor, polygon, edge);
    if (point == nullptr) return false;
    NavPathPoint* last = path->Last();
    point->prev = last;
    if (last != nullptr)
        last->next = point;
    else
        path->first = point;
    ++path->count;
    return true;
}

bool NavPathFollower::Init(float newRadius, uint8_t newCutCorners, uint64_t newUserValue) {
    radius = newRadius;
    cutCorners = newCutCorners;
    userValue = newUserValue;
    groupMask = 0;
    keepClearance = 0;
    requestIdle = 1;
    pathReady = 0;
    ClearPointers();
    velocity = {};
    return true;
}

void NavPathFollower::ClearPointers() {
    path = nullptr;
    cursor = nullptr;
    spline = nullptr;
    clothoid = nullptr;
    smoothed = nullptr;
    smoothedCursor = nullptr;
    followedPath = nullptr;
    followedCursor = nullptr;
}

void NavFollowerReleaseCurves(NavPathFollower& follower) {
    // Curves hold their own allocator, so they are freed without their world.
    NavWorld::DestroySpline(follower.spline);
    NavWorld::DestroyClothoid(follower.clothoid);
    follower.spline = nullptr;
    follower.clothoid = nullptr;
}

void NavPathFollower::Reset() {
    NavFollowerReleaseCurves(*this);
    if (path != nullptr && path->owner != nullptr) path->owner->FreePath(path);
    if (smoothed != nullptr && smoothed->owner != nullptr) smoothed->owner->FreePath(smoothed);
    ClearPointers();
}

void NavPathFollower::TakePath(NavPath* newPath) {
    path = newPath;
    cursor = newPath == nullptr ? nullptr : newPath->first;
}

uint16_t GetPathPointCount(const NavPathFollower* follower) {
    return follower == nullptr || follower->path == nullptr ? 0 : follower->path->count;
}

} // namespace jxgl
