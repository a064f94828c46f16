// The request queue: four priority lists with their heads shaped like request links.

#include "engine/ai/nav/world/nav_request_queue.h"

#include "engine/core/services/core_services.h"

#include <algorithm>

namespace jxgl {

void NavRequestQueue::Reset() {
    for (uint8_t p = 0; p < 4; ++p) {
        m_heads[p] = NavRequestLink();
        m_heads[p].kind = 0;
        m_heads[p].priority = 1;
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
    } else {
        NavRequestLink* last = head;
        while (last->next != nullptr) last = last->next;
        request->prev = last;
        request->next = nullptr;
        last->next = request;
    }
    ++m_queued;
}

void NavRequestQueue::Unlink(NavPathRequest* request) {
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

} // namespace jxgl
