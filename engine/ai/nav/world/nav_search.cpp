// The uniform-cost search over the edge graph and the building of its path. The open set is
// the entry array: every iteration scans it for the open entry of lowest cost (lower index
// on ties). Arcs of infinite cost never update an entry.

#include "engine/ai/nav/world/nav_search.h"

#include "engine/ai/nav/world/nav_path_follower.h"
#include "engine/ai/nav/world/nav_world.h"

#include <algorithm>
#include <cfloat>

namespace jxgl {

namespace nav_search {
int16_t SidePolygon(const NavEdge& e, int32_t side) { return side == 0 ? e.polygon0 : e.polygon1; }
} // namespace nav_search

using nav_search::SidePolygon;

void NavSearch::Bind(NavWorld* world, NavSearchEntry* entries, int16_t count, int16_t* heap, int16_t* positions) {
    m_world = world;
    m_entries = entries;
    m_count = count;
    m_heap = heap;
    m_positions = positions;
    m_request = nullptr;
}

bool NavSearch::Setup(NavPathRequest& request, NavPathFollower* follower, const NavPoint2& start, int32_t startFloor,
                      const NavPoint2& goal, int32_t goalFloor) {
    const NavMesh& mesh = m_world->Mesh();
    request.follower = follower;
    request.start = start;
    request.goal = goal;
    request.startFloor = static_cast<uint8_t>(startFloor);
    request.goalFloor = static_cast<uint8_t>(goalFloor);
    request.startEntry = static_cast<int16_t>(m_count - 2);
    request.goalEntry = static_cast<int16_t>(m_count - 1);
    request.startPolygon = static_cast<int16_t>(mesh.LocatePolygon(start, startFloor));
    request.goalPolygon = static_cast<int16_t>(mesh.LocatePolygon(goal, goalFloor));
    if (request.startPolygon == kNavNone || request.goalPolygon == kNavNone) return false;
    // A polygon outside every region has no chain to walk: no path from or to it.
    if (mesh.Polygon(request.startPolygon).region < 0 || mesh.Polygon(request.goalPolygon).region < 0) return false;
    if (m_world->secondCostCallback != nullptr) {
        const float hs = mesh.PolygonHeightAt(request.startPolygon, start.x, start.z);
        const float hg = mesh.PolygonHeightAt(request.goalPolygon, goal.x, goal.z);
        const float s3[4] = {start.x, hs, start.z, 1.0f}, g3[4] = {goal.x, hg, goal.z, 1.0f};
        std::copy(s3, s3 + 4, request.start3);
        std::copy(g3, g3 + 4, request.goal3);
    }
    request.state = kNavRequestSearching;
    return true;
}

bool NavSearch::Setup3D(NavPathRequest& request, NavPathFollower* follower, const float start[3], const float goal[3],
                        float below, float above) {
    const NavMesh& mesh = m_world->Mesh();
    request.follower = follower;
    request.start = {start[0], start[2]};
    request.goal = {goal[0], goal[2]};
    request.startEntry = static_cast<int16_t>(m_count - 2);
    request.goalEntry = static_cast<int16_t>(m_count - 1);
    float hs = 0.0f, hg = 0.0f;
    request.startPolygon = mesh.LocatePolygon3DWithHeight(start, above, below, &hs);
    request.goalPolygon = mesh.LocatePolygon3DWithHeight(goal, above, below, &hg);
    if (request.startPolygon == kNavNone || request.goalPolygon == kNavNone) return false;
    if (mesh.Polygon(request.startPolygon).region < 0 || mesh.Polygon(request.goalPolygon).region < 0) return false;
    request.startFloor = static_cast<uint8_t>(mesh.PolygonFloor(request.startPolygon));
    request.goalFloor = static_cast<uint8_t>(mesh.PolygonFloor(request.goalPolygon));
    const float s3[4] = {start[0], hs, start[2], 1.0f}, g3[4] = {goal[0], hg, goal[2], 1.0f};
    std::copy(s3, s3 + 4, request.start3);
    std::copy(g3, g3 + 4, request.goal3);
    request.state = kNavRequestSearching;
    return true;
}

void NavSearch::Init(NavPathRequest* request) {
    m_request = request;
    for (int32_t i = 0; i < m_count; ++i) {
        m_entries[i] = {0.0f, FLT_MAX, -1, 0xFF, 0};
        m_positions[i] = -1;
    }
    m_heapSize = 0;
    NavSearchEntry& start = m_entries[m_count - 2];
    start.distance = 0.0f;
    start.cost = 0.0f;
    CostFell(m_count - 2);
}

void NavSearch::CostFell(int32_t entry) {
    if (m_entries[entry].closed != 0) return;
    int32_t at = m_positions[entry];
    if (at < 0) {
        at = m_heapSize++;
        m_heap[at] = static_cast<int16_t>(entry);
        m_positions[entry] = static_cast<int16_t>(at);
    }
    while (at > 0) {
        const int32_t parent = (at - 1) / 2;
        if (!Before(entry, m_heap[parent])) break;
        m_heap[at] = m_heap[parent];
        m_positions[m_heap[at]] = static_cast<int16_t>(at);
        at = parent;
    }
    m_heap[at] = static_cast<int16_t>(entry);
    m_positions[entry] = static_cast<int16_t>(at);
}

void NavSearch::SiftDown(int32_t at) {
    const int32_t entry = m_heap[at];
    for (;;) {
        int32_t child = 2 * at + 1;
        if (child >= m_heapSize) break;
        if (child + 1 < m_heapSize && Before(m_heap[child + 1], m_heap[child])) ++child;
        if (!Before(m_heap[child], entry)) break;
        m_heap[at] = m_heap[child];
        m_positions[m_heap[at]] = static_cast<int16_t>(at);
        at = child;
    }
    m_heap[at] = static_cast<int16_t>(entry);
    m_positions[entry] = static_cast<int16_t>(at);
}

int32_t NavSearch::NextOpen() {
    if (m_scanning) return NextOpenByScan();
    if (m_heapSize == 0) return -1;
    const int32_t top = m_heap[0];
    m_positions[top] = -1;
    if (--m_heapSize > 0) {
        m_heap[0] = m_heap[m_heapSize];
        m_positions[m_heap[0]] = 0;
        SiftDown(0);
    }
    return m_entries[top].cost < FLT_MAX ? top : -1;
}

int32_t NavSearch::NextOpenByScan() const {
    int32_t best = -1;
    float bestCost = FLT_MAX;
    for (int32_t i = 0; i < m_count; ++i) {
        const NavSearchEntry& e = m_entries[i];
        if (e.closed == 0 && e.cost < bestCost) {
            bestCost = e.cost;
            best = i;
        }
    }
    return best;
}

NavPoint2 NavSearch::EntryPoint(int32_t entry) const {
    if (entry == m_count - 2) return m_request->start;
    if (entry == m_count - 1) return m_request->goal;
    const NavEdge& e = m_world->Mesh().Edge(entry);
    return {e.x, e.z};
}

float NavSearch::DirectCost(int32_t region, const NavPoint2& from, int32_t fromPolygon, const NavPoint2& to,
                            int32_t toPolygon, bool lastLeg) const {
    const float radius = m_request->follower != nullptr ? m_request->follower->radius : 0.0f;
    return m_world->DirectCost(region, from, fromPolygon, to, toPolygon, radius, lastLeg);
}

float NavWorld::DirectCost(int32_t region, const NavPoint2& from, int32_t fromPolygon, const NavPoint2& to,
                           int32_t toPolygon, float radius, bool lastLeg) const {
    if (region < 0 || fromPolygon < 0 || toPolygon < 0) return FLT_MAX;
    if (HasSearchCircle() && !InsideSearchCircle(region, from, to, fromPolygon, toPolygon)) return FLT_MAX;
    if (strictClearance == 0) return m_mesh.RegionChainDistance(region, from, to, fromPolygon, toPolygon, radius);
    return m_mesh.RegionChainDistanceWithSides(region, from, to, fromPolygon, toPolygon, radius, lastLeg);
}

void NavSearch::Relax(int32_t current, int32_t next, int32_t region, int32_t side) {
    const NavMesh& mesh = m_world->Mesh();
    const NavPathFollower* follower = m_request->follower;
    const uint64_t user = follower != nullptr ? follower->userValue : 0;
    const bool fromStart = current == m_count - 2;
    const NavEdge& n = mesh.Edge(next);
    const int32_t nearPolygon = SidePolygon(n, side);
    const int32_t farPolygon = SidePolygon(n, 1 - side);
    const int32_t arrivalPolygon = fromStart ? -1 : SidePolygon(mesh.Edge(current), m_entries[current].side);
    const auto record = [&](int32_t polygon) { return mesh.AttributeRecord(mesh.PolygonAttribute(polygon)); };

    float radius = follower != nullptr ? follower->radius : 0.0f;
    if (m_world->clearanceWaiver != nullptr) {
        NavWaiverRecord w{};
        w.records[0] = fromStart ? nullptr : record(arrivalPolygon);
        w.records[1] = record(nearPolygon);
        w.records[2] = record(farPolygon);
        const bool currentPort = !fromStart && mesh.Edge(current).linkedEdge != kNavNone;
        const bool nextPort = n.linkedEdge != kNavNone;
        const auto linkedRecord = [&](const NavEdge& e) { return record(mesh.Edge(e.linkedEdge).polygon0); };
        if (currentPort && nextPort) {
            if (w.records[0] != nullptr || w.records[2] != nullptr) {
                w.records[3] = w.records[0];
                w.records[4] = w.records[2];
            } else {
                w.records[3] = w.records[1];
                w.records[4] = linkedRecord(n);
                w.records[5] = linkedRecord(mesh.Edge(current));
                w.records[6] = w.records[1];
            }
        } else if (currentPort) {
            w.records[5] = linkedRecord(mesh.Edge(current));
            w.records[6] = w.records[1];
        } else if (nextPort) {
            w.records[3] = w.records[1];
            w.records[4] = linkedRecord(n);
        }
        if (m_world->clearanceWaiver(w, user)) radius = 0.0f;
    }

    float base;
    if (fromStart) {
        base = DirectCost(region, m_request->start, m_request->startPolygon, {n.x, n.z}, nearPolygon, true);
    } else {
        const int32_t link = mesh.FindEdgeLink(current, next);
        base = FLT_MAX;
        if (link >= 0) {
            const NavEdgeLink& l = mesh.EdgeLink(link);
            const bool fits = m_world->strictClearance == 0 ? l.clearance >= radius : l.clearance - radius > 0.0f;
            if (fits) base = l.distance;
        }
    }
    // An arc that cannot be travelled stays closed whatever the callbacks add or take away.
    if (!(base < FLT_MAX)) return;

    NavSearchEntry& c = m_entries[current];
    float total = base;
    const bool callFirst = m_world->firstCostCallback != nullptr && (region != -1 || m_world->callbacksOnPortCrossings);
    const bool callSecond = m_world->secondCostCallback != nullptr;
    if (callFirst || callSecond) {
        const int32_t fromAttribute = fromStart ? -1 : mesh.PolygonAttribute(arrivalPolygon);
        const int32_t nearAttribute = mesh.PolygonAttribute(nearPolygon);
        const int32_t farAttribute = mesh.PolygonAttribute(farPolygon);
        int32_t linkAttribute = -1;
        if (nearAttribute == -1 && !fromStart) {
            const int32_t link = mesh.FindEdgeLink(current, next);
            if (link >= 0) linkAttribute = mesh.RegionAttribute(mesh.EdgeLink(link).region);
        }
        const NavPoint2 from = EntryPoint(current);
        const int32_t floor = fromStart ? m_request->startFloor : mesh.EdgeFloor(current);
        const int32_t attributes[4] = {fromAttribute, nearAttribute, farAttribute, linkAttribute};
        // The fields both records share.
        const auto fillCommon = [&](auto& r) {
            r.floor = floor;
            r.fromAttribute = fromAttribute;
            r.nearAttribute = nearAttribute;
            r.farAttribute = farAttribute;
            r.linkAttribute = linkAttribute;
            for (int i = 0; i < 4; ++i) r.records[i] = mesh.AttributeRecord(attributes[i]);
            r.soFarCost = c.cost;
            r.soFarDistance = c.distance;
        };
        if (callFirst) {
            NavCostRecord r{};
            fillCommon(r);
            r.from = from;
            r.to = {n.x, n.z};
            r.base = base;
            total = base + std::max(-base, m_world->firstCostCallback(r, user));
        }
        if (callSecond) {
            NavCostRecord3D r{};
            const auto edgePoint = [&](int32_t edge, float out[4]) {
                const NavEdge& e = mesh.Edge(edge);
                if (e.polygon0 == kNavNone) return;
                out[0] = e.x;
                out[1] = mesh.PolygonHeightAt(e.polygon0, e.x, e.z);
                out[2] = e.z;
                out[3] = 1.0f;
            };
            if (fromStart)
                std::copy(m_request->start3, m_request->start3 + 4, r.from);
            else
                edgePoint(current, r.from);
            edgePoint(next, r.to);
            fillCommon(r);
            r.stepCost = total;
            total = total + std::max(-total, m_world->secondCostCallback(r, user));
        }
    }
    NavSearchEntry& e = m_entries[next];
    if (e.cost > c.cost + total) {
        e.cost = c.cost + total;
        e.parent = static_cast<int16_t>(current);
        e.side = static_cast<uint8_t>(side);
        e.distance = c.distance + base;
        CostFell(next);
    }
}

bool NavSearch::Iterate() {
    const NavMesh& mesh = m_world->Mesh();
    const int32_t current = NextOpen();
    if (current < 0) return false;
    NavSearchEntry& c = m_entries[current];
    c.closed = 1;
    const int32_t goalEntry = m_count - 1;
    if (current == goalEntry) return false;

    int32_t polygon;
    NavPoint2 point;
    if (current == m_count - 2) {
        polygon = m_request->startPolygon;
        point = m_request->start;
    } else {
        const NavEdge& e = mesh.Edge(current);
        polygon = SidePolygon(e, 1 - c.side);
        point = {e.x, e.z};
        if (polygon == kNavNone) {
            if (e.linkedEdge != kNavNone) Relax(current, e.linkedEdge, -1, 1);
            return true;
        }
    }
    const int32_t region = mesh.Polygon(polygon).region;
    if (region < 0) return true;
    if (region == mesh.Polygon(m_request->goalPolygon).region) {
        const float direct = DirectCost(region, point, polygon, m_request->goal, m_request->goalPolygon, false);
        NavSearchEntry& goal = m_entries[goalEntry];
        if (direct < FLT_MAX && goal.cost > direct + c.cost) {
            goal.cost = direct + c.cost;
            goal.parent = static_cast<int16_t>(current);
            goal.side = 0xFF;
            goal.distance = direct + c.distance;
            CostFell(goalEntry);
        }
    }
    const NavRegion& r = mesh.Region(region);
    for (int32_t i = 0; i < r.edgeRefCount; ++i) {
        const NavRegionEdgeRef& ref = mesh.EdgeRef(r.firstEdgeRef + i);
        const int32_t side = ref.side & 1;
        if (ref.edge == current || m_entries[ref.edge].closed != 0 || !m_world->EdgePassable(ref.edge, side)) continue;
        Relax(current, ref.edge, region, side);
    }
    return true;
}

void NavSearch::Step(int32_t budget) {
    if (m_request == nullptr) return;
    NavPathFollower* follower = m_request->follower;
    if (m_request->state == kNavRequestSearching) {
        for (int32_t i = 0; i < budget; ++i) {
            if (Iterate()) continue;
            if (m_entries[m_count - 1].closed != 0) {
                m_request->state = kNavRequestFound;
            } else {
                if (follower != nullptr) follower->pathReady = 0;
                m_request->state = kNavRequestFinished;
            }
            break;
        }
    } else if (m_request->state == kNavRequestFound) {
        const bool built = BuildPath();
        if (follower != nullptr) follower->pathReady = built ? 1 : 0;
        m_request->state = kNavRequestFinished;
    }
}

bool NavSearch::RunToEnd() {
    bool found = false;
    while (m_request != nullptr && m_request->state != kNavRequestFinished &&
           m_request->state != kNavRequestCancelled) {
        if (m_request->state == kNavRequestFound) found = true;
        Step(10);
    }
    return found && m_request != nullptr && m_request->follower != nullptr && m_request->follower->pathReady != 0;
}

bool NavSearch::BuildPath() {
    const NavMesh& mesh = m_world->Mesh();
    NavPathFollower* follower = m_request->follower;
    NavPath* path = m_world->NewPath();
    bool ok = path != nullptr && m_world->PrependPoint(path, m_request->goal, m_request->goalFloor, -1, -1);
    const int32_t startEntry = m_count - 2, goalEntry = m_count - 1;
    int32_t cur = goalEntry;
    for (int32_t guard = 0; ok && m_entries[cur].parent != -1 && guard < m_count; ++guard) {
        const int32_t p = m_entries[cur].parent;
        int32_t a;
        if (cur == goalEntry)
            a = m_request->goalPolygon;
        else
            a = SidePolygon(mesh.Edge(cur), m_entries[cur].side);
        const int32_t region = a < 0 ? -1 : mesh.Polygon(a).region;
        NavPoint2 point;
        int32_t floor, b, edge;
        if (p == startEntry) {
            point = m_request->start;
            floor = m_request->startFloor;
            b = m_request->startPolygon;
            edge = -1;
        } else {
            const NavEdge& e = mesh.Edge(p);
            point = {e.x, e.z};
            floor = mesh.EdgeFloor(p);
            b = SidePolygon(e, 1 - m_entries[p].side);
            edge = p;
        }
        if (region >= 0 && b >= 0) {
            const NavRegion& r = mesh.Region(region);
            const bool inRegion = b >= r.firstPolygon && b < r.firstPolygon + r.polygonCount;
            const int32_t regionFloor = mesh.RegionFloor(region);
            if (inRegion && b > a) {
                for (int32_t k = a; ok && k < b; ++k) {
                    const NavRegionPoint& q = mesh.RegionPoint(r.firstPoint + k - r.firstPolygon);
                    ok = m_world->PrependPoint(path, {q.x, q.z}, regionFloor, k, -1);
                }
            } else if (inRegion && b < a) {
                for (int32_t k = a; ok && k > b; --k) {
                    const NavRegionPoint& q = mesh.RegionPoint(r.firstPoint + k - r.firstPolygon - 1);
                    ok = m_world->PrependPoint(path, {q.x, q.z}, regionFloor, k, -1);
                }
            }
        }
        ok = ok && m_world->PrependPoint(path, point, floor, b, edge);
        cur = p;
    }
    if (!ok || cur != startEntry) {
        if (path != nullptr) {
            path->owner = m_world;
            m_world->FreePath(path);
        }
        if (follower != nullptr) follower->Reset();
        return false;
    }
    path->owner = m_world;
    path->length = m_entries[goalEntry].distance;
    path->cost = m_entries[goalEntry].cost;
    path->searched = 1;
    if (follower == nullptr) {
        m_world->FreePath(path);
        return false;
    }
    follower->Reset();
    follower->TakePath(path);
    return true;
}

} // namespace jxgl
