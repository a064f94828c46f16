#pragma once
// NavRequestQueue: the world's queued path requests in four priority lists. Priorities 0..2
// are served first in, first out; priority 3 is served newest first. The request a time
// slice left unfinished is continued before any other is looked at.

#include "engine/ai/nav/world/nav_search.h"

#include <cstdint>

namespace jxgl {

/// Reads the time counter: ticks, and ticks per second. Injectable so that tests and
/// lock-step runs do not depend on the wall clock.
struct NavClock {
    int64_t (*now)(void* user) = nullptr;
    int64_t (*frequency)(void* user) = nullptr;
    void* user = nullptr;
};

class NavRequestQueue {
public:
    /// Highest valid priority; larger values are clamped to it.
    static constexpr uint8_t kMaxPriority = 3;

    /// Empties the lists (the requests' blocks are the pool's) and clears the counts.
    void Reset();
    /// Links `request` with priority p (clamped to 3), a new id and the issue time now.
    void Enqueue(NavPathRequest* request, uint8_t priority);
    void Unlink(NavPathRequest* request);
    void ChangePriority(NavPathRequest* request, uint8_t priority);
    /// First request of the highest non-empty list, or null.
    NavPathRequest* Highest() const;
    /// The request with the handle's id and issue time, or null.
    NavPathRequest* Find(const NavRequestHandle& handle) const;
    /// {next id, now}; the counter advances.
    NavRequestHandle NewHandle();

    uint32_t QueuedCount() const { return m_queued; }
    NavPathRequest* InProgress() const { return m_inProgress; }
    void SetInProgress(NavPathRequest* request) { m_inProgress = request; }
    void SetClock(const NavClock& clock) { m_clock = clock; }
    /// Ticks of the queue's clock now, and its ticks per second.
    int64_t Now() const;
    int64_t Frequency() const;

private:
    NavRequestLink m_heads[4];
    /// The last link of each list (its head when empty): first-in lists append here.
    NavRequestLink* m_tails[4] = {&m_heads[0], &m_heads[1], &m_heads[2], &m_heads[3]};
    uint32_t m_queued = 0;
    NavPathRequest* m_inProgress = nullptr;
    uint32_t m_nextId = 0;
    NavClock m_clock;
};

} // namespace jxgl
