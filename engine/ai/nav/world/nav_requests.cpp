// Immediate searches, straight paths, goal moves, and queued requests worked off in time
// slices on search B; the request queue with its four priority lists, whose heads are shaped
// like request links.

#include "engine/ai/nav/world/nav_path_follower.h"
#include "engine/ai/nav/world/nav_request_queue.h"
#include "engine/ai/nav/world/nav_world.h"
#include "engine/core/services/core_services.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace jxgl {

// ----- the request queue -----

void NavRequestQueue::Reset() {
    for (uint8_t p = 0; p < 4; ++p) {
        m_heads[p] = NavRequestLink();
        m_heads[p].kind = 0;
        m_heads[p].priority = 1;
        m_tails[p] = &m_heads[p];
    }
    m_queued = 0;
    m_inProgress = nullptr;
}

int64_t NavRequestQueue::Now() const {
    return m_clock.now != nullptr ? m_clock.now(m_clock.user) : GetTimeCounter();
}

int64_t NavRequestQueue::Frequency() const {
    if (m_clock.frequency != nullptr) return m_clock.frequency(m_clock.user);
    CCoreServices* services = EngineServices();
    return services != nullptr ? services->GetCounterFrequency() : 1000;
}

NavRequestHandle NavRequestQueue::NewHandle() {
    NavRequestHandle handle;
    handle.id = m_nextId++;
    handle.time = static_cast<uint64_t>(Now());
    return handle;
}

void NavRequestQueue::Enqueue(NavPathRequest* request, uint8_t priority) {
    // Four lists exist: a larger priority is served as the highest.
    priority = std::min(priority, kMaxPriority);
    request->priority = priority;
    const NavRequestHandle handle = NewHandle();
    request->id = handle.id;
    request->time = handle.time;
    NavRequestLink* head = &m_heads[priority];
    if (priority == kMaxPriority) {
        request->prev = head;
        request->next = head->next;
        if (head->next != nullptr) head->next->prev = request;
        head->next = request;
        if (m_tails[priority] == head) m_tails[priority] = request;
    } else {
        NavRequestLink* last = m_tails[priority];
        request->prev = last;
        request->next = nullptr;
        last->next = request;
        m_tails[priority] = request;
    }
    ++m_queued;
}

void NavRequestQueue::Unlink(NavPathRequest* request) {
    if (request->priority <= kMaxPriority && m_tails[request->priority] == request) {
        m_tails[request->priority] = request->prev;
    }
    if (request->prev != nullptr) request->prev->next = request->next;
    if (request->next != nullptr) request->next->prev = request->prev;
    request->prev = request->next = nullptr;
    if (m_queued > 0) --m_queued;
    if (m_inProgress == request) m_inProgress = nullptr;
}

void NavRequestQueue::ChangePriority(NavPathRequest* request, uint8_t priority) {
    if (request->priority == priority) return;
    Unlink(request);
    Enqueue(request, priority);
}

NavPathRequest* NavRequestQueue::Highest() const {
    for (int p = kMaxPriority; p >= 0; --p)
        if (m_heads[p].next != nullptr) return static_cast<NavPathRequest*>(m_heads[p].next);
    return nullptr;
}

NavPathRequest* NavRequestQueue::Find(const NavRequestHandle& handle) const {
    for (int p = 0; p <= kMaxPriority; ++p)
        for (NavRequestLink* r = m_heads[p].next; r != nullptr; r = r->next)
            if (r->id == handle.id && r->time == handle.time) return static_cast<NavPathRequest*>(r);
    return nullptr;
}

// ----- searches and requests -----

bool NavWorld::FindPath(NavPathFollower* follower, const NavPoint2& start, int32_t startFloor, const NavPoint2& goal,
                        int32_t goalFloor) {
    NavPathRequest request;
    if (!m_searchA.Setup(request, follower, start, startFloor, goal, goalFloor)) return false;
    m_searchA.Init(&request);
    const bool found = m_searchA.RunToEnd();
    m_searchA.Reset();
    return found;
}

bool NavWorld::FindPath3D(NavPathFollower* follower, const float start[3], const float goal[3], float below,
                          float above) {
    NavPathRequest request;
    if (!m_searchA.Setup3D(request, follower, start, goal, below, above)) return false;
    m_searchA.Init(&request);
    const bool found = m_searchA.RunToEnd();
    m_searchA.Reset();
    return found;
}

bool NavWorld::MakeStraightPath(NavPathFollower* follower, const NavPoint2& start, const NavPoint2& goal,
                                int32_t floor) {
    follower->Reset();
    NavPath* path = NewPath();
    if (path == nullptr) return false;
    path->owner = this;
    path->length = NavDistance(start, goal);
    const int32_t floorPolygons =
        floor >= 0 && floor < m_mesh.FloorCount() ? static_cast<int16_t>(m_mesh.Floor(floor).polygonCount) : 0;
    const int32_t n = std::max(100, 2 * floorPolygons);
    bool ok = AppendPoint(path, start, floor, static_cast<int16_t>(m_mesh.LocatePolygon(start, floor)), -1);
    for (int32_t i = 1; ok && i < n; ++i) {
        const float t = float(i) / float(n);
        const NavPoint2 sample{start.x + (goal.x - start.x) * t, start.z + (goal.z - start.z) * t};
        const int16_t polygon = static_cast<int16_t>(m_mesh.LocatePolygon(sample, floor));
        if (polygon != path->Last()->polygon) ok = AppendPoint(path, sample, floor, polygon, -1);
    }
    ok = ok && AppendPoint(path, goal, floor, -1, -1);
    if (!ok) {
        FreePath(path);
        return false;
    }
    follower->TakePath(path);
    return true;
}

namespace nav_requests {
uint16_t CountPoints(const NavPath* path) {
    uint16_t n = 0;
    for (const NavPathPoint* p = path->first; p != nullptr; p = p->next) ++n;
    return n;
}
bool Contains(const NavPath* path, const NavPathPoint* point) {
    for (const NavPathPoint* p = path->first; p != nullptr; p = p->next)
        if (p == point) return true;
    return false;
}
} // namespace nav_requests

bool NavWorld::MovePathGoal(NavPathFollower* follower, const NavPoint2& goal, int32_t floor) {
    NavPath* path = follower->path;
    if (path == nullptr || path->owner != this || path->first == nullptr) return false;
    const int16_t target = static_cast<int16_t>(m_mesh.LocatePolygon(goal, floor));
    if (target == kNavNone) return false;
    NavPathPoint* from = follower->cursor != nullptr ? follower->cursor : path->first;
    NavPathPoint* found = from;
    while (found != nullptr && found->polygon != target) found = found->next;
    if (found != nullptr) {
        if (found->next == nullptr) {
            if (!AppendPoint(path, goal, floor, -1, -1)) return false;
        } else {
            NavPathPoint* last = found->next;
            last->x = goal.x;
            last->z = goal.z;
            last->floor = static_cast<uint8_t>(floor);
            last->polygon = -1;
            last->edge = -1;
            for (NavPathPoint* p = last->next; p != nullptr;) {
                NavPathPoint* next = p->next;
                m_pool.Free(p);
                p = next;
            }
            last->next = nullptr;
            path->count = nav_requests::CountPoints(path);
        }
        if (!nav_requests::Contains(path, follower->cursor)) follower->cursor = path->Last();
        return true;
    }
    NavPathPoint* oldLast = path->Last();
    NavPathFollower temporary;
    if (!FindPath(&temporary, {oldLast->x, oldLast->z}, oldLast->floor, goal, floor)) return false;
    NavPath* joined = temporary.path;
    NavPathPoint* list = joined->first;
    joined->first = nullptr;
    joined->count = 0;
    temporary.Reset();
    // Drop the shared joining point, then back up while both routes run over the same polygons.
    do {
        NavPathPoint* drop = oldLast;
        oldLast = oldLast->prev;
        if (oldLast != nullptr) oldLast->next = nullptr; else path->first = nullptr;
        m_pool.Free(drop);
        NavPathPoint* head = list;
        list = list->next;
        if (list != nullptr) list->prev = nullptr;
        m_pool.Free(head);
    } while (oldLast != nullptr && oldLast->prev != nullptr && list != nullptr && oldLast->prev->polygon == list->polygon);
    if (list != nullptr) {
        list->prev = oldLast;
        if (oldLast != nullptr) oldLast->next = list; else path->first = list;
    }
    path->count = nav_requests::CountPoints(path);
    if (!nav_requests::Contains(path, follower->cursor)) follower->cursor = list != nullptr ? list : path->Last();
    return true;
}

bool NavWorld::RequestCommon(NavPathFollower* follower, NavPathRequest* request, bool setupOk, uint8_t priority,
                             NavRequestHandle* handle) {
    if (!setupOk) {
        follower->pathReady = 0;
        m_pool.Free(request);
        return false;
    }
    if (request->startPolygon != request->goalPolygon) {
        m_queue.Enqueue(request, priority);
        follower->requestIdle = 0;
        if (handle != nullptr) {
            handle->id = request->id;
            handle->time = request->time;
        }
        return true;
    }
    NavPath* path = NewPath();
    bool ok = path != nullptr;
    if (ok) {
        path->owner = this;
        path->length = NavDistance(request->start, request->goal);
        ok = AppendPoint(path, request->start, request->startFloor, request->startPolygon, -1) &&
             AppendPoint(path, request->goal, request->goalFloor, -1, -1);
    }
    m_pool.Free(request);
    if (!ok) {
        FreePath(path);
        follower->Reset();
        return false;
    }
    follower->Reset();
    follower->TakePath(path);
    follower->pathReady = 1;
    return true;
}

namespace nav_requests {
NavPathRequest* NewRequest(NavBlockPool& pool) {
    void* block = pool.Alloc(kNavRequestBlockBytes);
    return block == nullptr ? nullptr : new (block) NavPathRequest();
}
} // namespace nav_requests

bool NavWorld::RequestPath(NavPathFollower* follower, const NavPoint2& start, int32_t startFloor, const NavPoint2& goal,
                           int32_t goalFloor, uint8_t priority, NavRequestHandle* handle) {
    if (follower == nullptr || follower->requestIdle == 0) return false;
    if (handle != nullptr) *handle = NavRequestHandle();
    NavPathRequest* request = nav_requests::NewRequest(m_pool);
    if (request == nullptr) return false;
    const bool ok = m_searchB.Setup(*request, follower, start, startFloor, goal, goalFloor);
    return RequestCommon(follower, request, ok, priority, handle);
}

bool NavWorld::RequestPath3D(NavPathFollower* follower, const float start[3], const float goal[3], float below,
                             float above, NavRequestHandle* handle, uint8_t priority) {
    if (follower == nullptr || follower->requestIdle == 0) return false;
    if (handle != nullptr) *handle = NavRequestHandle();
    NavPathRequest* request = nav_requests::NewRequest(m_pool);
    if (request == nullptr) return false;
    const bool ok = m_searchB.Setup3D(*request, follower, start, goal, below, above);
    return RequestCommon(follower, request, ok, priority, handle);
}

NavPathRequest* NavWorld::CancelRequest(const NavRequestHandle& handle, bool detach) {
    NavPathRequest* request = m_queue.Find(handle);
    if (request == nullptr) return nullptr;
    request->state = kNavRequestCancelled;
    if (detach) request->follower = nullptr;
    return request;
}

float NavWorld::ProcessRequests(float seconds, int32_t budget) {
    // A budget that is not a finite, non-negative time processes nothing.
    if (!std::isfinite(seconds) || seconds < 0.0f) return 0.0f;
    const int64_t frequency = m_queue.Frequency();
    if (frequency <= 0) return 0.0f;
    const double tickBudget = double(float(frequency)) * double(seconds);
    const uint64_t ticks = tickBudget >= 1.8e19 ? UINT64_MAX : static_cast<uint64_t>(tickBudget);
    const int64_t t0 = m_queue.Now();
    while (uint64_t(m_queue.Now() - t0) < ticks) {
        NavPathRequest* request = m_queue.InProgress();
        m_queue.SetInProgress(nullptr);
        bool fresh = false;
        if (request == nullptr) {
            request = m_queue.Highest();
            fresh = true;
            if (request == nullptr) break;
        }
        if (request->state == kNavRequestCancelled) {
            m_queue.Unlink(request);
            if (request->kind == 1 && request->follower != nullptr) request->follower->requestIdle = 1;
            if (m_searchB.Request() == request) m_searchB.Reset();
            m_pool.Free(request);
            break;
        }
        if (fresh && request->kind == 1) m_searchB.Init(request);
        if (request->kind == 1) m_searchB.Step(budget);
        if (request->state == kNavRequestFinished) {
            m_queue.Unlink(request);
            if (request->follower != nullptr) request->follower->requestIdle = 1;
            m_searchB.Reset();
            m_pool.Free(request);
        } else {
            m_queue.SetInProgress(request);
        }
    }
    return static_cast<float>(double(m_queue.Now() - t0) / double(frequency));
}

} // namespace jxgl
