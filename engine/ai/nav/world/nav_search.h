#pragma once
// The uniform-cost search over the edge graph of a navigation mesh. Nodes are the mesh's
// edges (entries 0..E-1), the start (entry E) and the goal (entry E + 1); arcs are travel
// through a region between two of its edges, the crossing of a port to its linked edge, and
// the legs from the start and to the goal. Each iteration expands the open entry of lowest
// cost, the lower index on ties; the open set is the entry array itself. A search runs in
// bounded steps so that a request can be spread over frames.

#include "engine/ai/nav/mesh/nav_geometry.h"

#include <cstdint>

namespace jxgl {

class NavWorld;
class NavPathFollower;

/// One search node (12 bytes).
struct NavSearchEntry {
    float distance;   ///< sum of base travel costs from the start
    float cost;       ///< accumulated search cost: the priority
    int16_t parent;   ///< entry the best route came from, -1 none
    uint8_t side;     ///< edge side the route arrived from, 0xFF for start and goal
    uint8_t closed;   ///< 1 once expanded
};
static_assert(sizeof(NavSearchEntry) == 12);

/// Request states.
inline constexpr uint8_t kNavRequestFinished = 0;
inline constexpr uint8_t kNavRequestCancelled = 2;
inline constexpr uint8_t kNavRequestSearching = 3;
inline constexpr uint8_t kNavRequestFound = 4;

/// Names a queued request: its id and issue time (both 0: no request).
struct NavRequestHandle {
    uint32_t id = 0;
    uint32_t reserved = 0;
    uint64_t time = 0;
};

/// The first 40 bytes of a request: its queue links and identity. The queue's list heads
/// have this shape.
struct NavRequestLink {
    NavRequestLink* prev = nullptr;
    NavRequestLink* next = nullptr;
    uint8_t kind = 1;
    uint8_t priority = 1;
    uint8_t state = 0;
    uint32_t id = 0;
    uint64_t time = 0;
};
static_assert(sizeof(NavRequestLink) == 32 || sizeof(NavRequestLink) == 40);

/// A path request (a 112-byte pool block; immediate searches keep one on the stack).
struct NavPathRequest : NavRequestLink {
    NavPathFollower* follower = nullptr;
    NavPoint2 start;
    NavPoint2 goal;
    float start3[4] = {0, 0, 0, 1};
    float goal3[4] = {0, 0, 0, 1};
    int16_t startEntry = 0;
    int16_t goalEntry = 0;
    int16_t startPolygon = -1;
    int16_t goalPolygon = -1;
    uint8_t startFloor = 0;
    uint8_t goalFloor = 0;
};
static_assert(sizeof(NavPathRequest) <= 112);
inline constexpr uint64_t kNavRequestBlockBytes = 112;

/// What the first cost callback sees of one search step.
struct NavCostRecord {
    NavPoint2 from;
    NavPoint2 to;
    int32_t floor;
    int32_t fromAttribute;
    int32_t nearAttribute;
    int32_t farAttribute;
    int32_t linkAttribute;
    const void* records[4];
    float base;
    float soFarCost;
    float soFarDistance;
};

/// What the second cost callback sees: the same with 3D points.
struct NavCostRecord3D {
    float from[4];
    float to[4];
    int32_t floor;
    int32_t fromAttribute;
    int32_t nearAttribute;
    int32_t farAttribute;
    int32_t linkAttribute;
    const void* records[4];
    float stepCost;
    float soFarCost;
    float soFarDistance;
};

/// What the clearance-waiver predicate sees: seven attribute records.
struct NavWaiverRecord {
    const void* records[7];
};

using NavCostCallback = float (*)(const NavCostRecord& record, uint64_t userValue);
using NavCostCallback3D = float (*)(const NavCostRecord3D& record, uint64_t userValue);
using NavWaiverCallback = bool (*)(const NavWaiverRecord& record, uint64_t userValue);

class NavSearch {
public:
    NavSearch() = default;
    virtual ~NavSearch() = default;
    NavSearch(const NavSearch&) = delete;
    NavSearch& operator=(const NavSearch&) = delete;

    /// Binds the search to its world, its entry array (E + 2 entries) and the open heap's two
    /// index arrays (E + 2 each).
    void Bind(NavWorld* world, NavSearchEntry* entries, int16_t count, int16_t* heap, int16_t* positions);
    /// Reference mode for tests: pick the next entry by scanning all entries instead of the
    /// heap. Both give the same order: lowest cost first, the lower index on ties.
    void SetScanning(bool scanning) { m_scanning = scanning; }
    /// Fills a request from 2D points and floors; false when either point is on no polygon.
    bool Setup(NavPathRequest& request, NavPathFollower* follower, const NavPoint2& start, int32_t startFloor,
               const NavPoint2& goal, int32_t goalFloor);
    /// Fills a request from 3D points located within the height band.
    bool Setup3D(NavPathRequest& request, NavPathFollower* follower, const float start[3], const float goal[3],
                 float below, float above);
    /// Resets every entry and opens the start.
    virtual void Init(NavPathRequest* request);
    /// Runs up to `budget` iterations (state 3) or builds the path (state 4).
    virtual void Step(int32_t budget);
    /// Steps until the request is finished; true when the goal was reached.
    bool RunToEnd();

    NavPathRequest* Request() const { return m_request; }
    const NavSearchEntry* Entries() const { return m_entries; }
    int16_t EntryCount() const { return m_count; }
    /// Forgets the request.
    void Reset() { m_request = nullptr; }

private:
    /// One iteration; false once the search has finished.
    bool Iterate();
    void Relax(int32_t current, int32_t next, int32_t region, int32_t side);
    /// Takes the open entry to expand next, -1 when none.
    int32_t NextOpen();
    int32_t NextOpenByScan() const;
    /// Orders the open heap on (cost, index).
    bool Before(int32_t a, int32_t b) const {
        return m_entries[a].cost < m_entries[b].cost || (m_entries[a].cost == m_entries[b].cost && a < b);
    }
    /// Puts an entry whose cost fell into its place in the open heap.
    void CostFell(int32_t entry);
    void SiftDown(int32_t at);
    bool BuildPath();
    float DirectCost(int32_t region, const NavPoint2& from, int32_t fromPolygon, const NavPoint2& to,
                     int32_t toPolygon, bool lastLeg) const;
    NavPoint2 EntryPoint(int32_t entry) const;

    NavPathRequest* m_request = nullptr;
    NavWorld* m_world = nullptr;
    NavSearchEntry* m_entries = nullptr;
    int16_t m_count = 0;
    int16_t* m_heap = nullptr;        ///< open entries, a binary heap on (cost, index)
    int16_t* m_positions = nullptr;   ///< each entry's place in the heap, -1 when not in it
    int32_t m_heapSize = 0;
    bool m_scanning = false;
};

} // namespace jxgl
