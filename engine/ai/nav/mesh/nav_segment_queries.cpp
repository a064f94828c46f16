// Segments, circles and shapes over the mesh: candidate polygons from the cell grid, the
// sides a segment meets, straight walks polygon by polygon with an agent width, nearest
// sides, openings, region-chain and edge-link distances, and first hits of the mesh.

#include "engine/ai/nav/mesh/nav_mesh.h"
#include "engine/ai/nav/mesh/nav_working_set.h"

#include <algorithm>
#include <cmath>

namespace jxgl {

namespace nav_segment_queries {
constexpr int32_t kWalkStepLimit = 5000;
constexpr int32_t kNudgeLimit = 1000;
int32_t Clamp(int32_t v, int32_t count) { return std::clamp(v, 0, std::max(count - 1, 0)); }
} // namespace nav_segment_queries

using namespace nav_segment_queries;

int NavMesh::SideHitPoints(const NavPoint2& a, const NavPoint2& b, int32_t polygon, NavPoint2& first,
                           NavPoint2& last) const {
    const int32_t n = m_polygons[polygon].cornerCount;
    int count = 0;
    NavPoint2 previous = CornerPoint(polygon, n - 1);
    for (int32_t j = 0; j < n; ++j) {
        const NavPoint2 current = CornerPoint(polygon, j);
        NavPoint2 meet;
        if (NavLineIntersection({previous, current}, meet, {a, b})) {
            (count == 0 ? first : last) = meet;
            ++count;
        }
        previous = current;
    }
    return count;
}

int NavMesh::SegmentCrossesPolygon(const NavPoint2& a, const NavPoint2& b, int32_t polygon) const {
    const int32_t n = m_polygons[polygon].cornerCount;
    int result = -1;
    NavPoint2 previous = CornerPoint(polygon, n - 1);
    for (int32_t j = 0; j < n; ++j) {
        const NavPoint2 current = CornerPoint(polygon, j);
        const int meet = NavSegmentsMeet(previous, current, a, b);
        if (result == 0 && meet == 0) return 1;
        result = std::max(result, meet);
        if (result > 0) return result;
        previous = current;
    }
    return result;
}

bool NavMesh::PolygonContainsBoth(int32_t polygon, const NavPoint2& a, const NavPoint2& b) const {
    return PolygonContains(polygon, a) && PolygonContains(polygon, b);
}

bool NavMesh::NextPolygonAlong(int16_t* previous, const NavPoint2& a, const NavPoint2& b, int32_t polygon) const {
    const int32_t n = m_polygons[polygon].cornerCount;
    for (int32_t i = 0; i < n; ++i) {
        const int16_t neighbour = Neighbour(polygon, i);
        if (neighbour == kNavNone) continue;
        if (NavSegmentsMeet(CornerPoint(polygon, i), CornerPoint(polygon, (i + 1) % n), a, b) < 0) continue;
        if (previous == nullptr) return true;
        if (neighbour == *previous) continue;
        *previous = neighbour;
        return true;
    }
    return false;
}

bool NavMesh::WalkPolygons(const NavPoint2& a, const NavPoint2& b, int32_t start, int32_t end, float width,
                           bool testClearance, int16_t* stoppedAt) const {
    int16_t current = static_cast<int16_t>(start);
    int16_t previous = static_cast<int16_t>(start);
    int32_t steps = 0;
    while (current != end) {
        if (steps >= kWalkStepLimit) {
            if (stoppedAt != nullptr) *stoppedAt = previous;
            return false;
        }
        if (testClearance && width > m_polygons[current].clearance) {
            if (stoppedAt != nullptr) *stoppedAt = current;
            return false;
        }
        int16_t next = previous;
        if (!NextPolygonAlong(&next, a, b, current)) {
            if (stoppedAt != nullptr) *stoppedAt = current;
            return false;
        }
        previous = current;
        current = next;
        ++steps;
    }
    if (stoppedAt != nullptr) *stoppedAt = current;
    return true;
}

bool NavMesh::CanWalkStraight(const NavPoint2& a, const NavPoint2& b, int32_t floor, float width,
                              int16_t* end) const {
    const uint16_t start = LocatePolygonToward(a, b, floor);
    const uint16_t stop = LocatePolygonToward(b, a, floor);
    if (start == 0xFFFF || stop == 0xFFFF) return false;
    if (start == stop) return true;
    if (!WalkPolygons(a, b, start, stop, width, true, nullptr)) return false;
    if (end != nullptr) *end = static_cast<int16_t>(stop);
    return true;
}

bool NavMesh::WalkStraight(const NavPoint2& a, const NavPoint2& b, int32_t floor, float width, int16_t& startHint,
                           int16_t& endHint, int16_t* last) const {
    uint16_t start = startHint != kNavNone ? AcceptPolygonToward(startHint, a, b) : 0xFFFF;
    if (start == 0xFFFF) start = LocatePolygonToward(a, b, floor);
    if (start == 0xFFFF) {
        startHint = kNavNone;
        if (last != nullptr) *last = kNavNone;
        return false;
    }
    uint16_t stop = endHint != kNavNone ? AcceptPolygonToward(endHint, b, a) : 0xFFFF;
    if (stop == 0xFFFF) stop = LocatePolygonToward(b, a, floor);
    if (stop == 0xFFFF) {
        startHint = static_cast<int16_t>(start);
        endHint = kNavNone;
        if (last != nullptr) *last = kNavNone;
        return false;
    }
    if (start == stop) {
        startHint = endHint = static_cast<int16_t>(start);
        if (last != nullptr) *last = kNavNone;
        return true;
    }
    int16_t stoppedAt = kNavNone;
    const bool arrived = WalkPolygons(a, b, start, stop, width, true, &stoppedAt);
    startHint = static_cast<int16_t>(start);
    endHint = static_cast<int16_t>(stop);
    if (last != nullptr) *last = stoppedAt;
    return arrived;
}

bool NavMesh::WalkBetweenPolygons(const NavPoint2& a, const NavPoint2& b, int32_t from, int32_t to) const {
    if (from == to) return true;
    if (from < 0 || to < 0) return false;
    return WalkPolygons(a, b, from, to, 0.0f, false, nullptr);
}

bool NavMesh::CanWalkStraightBetween(const NavPoint2& a, const NavPoint2& b, int32_t floor) const {
    const uint16_t start = LocatePolygonToward(a, b, floor);
    const uint16_t stop = LocatePolygonToward(b, a, floor);
    if (start == 0xFFFF || stop == 0xFFFF) return false;
    return WalkBetweenPolygons(a, b, start, stop);
}

namespace nav_segment_queries {
template <class Area>
bool NearestSideBy(const NavMesh& mesh, NavSegment& side, int32_t polygon, const NavPoint2& p, bool sharedOnly,
                   Area&& area) {
    const int32_t n = mesh.Polygon(polygon).cornerCount;
    bool found = false;
    float best = FLT_MAX;
    for (int32_t i = 0; i < n; ++i) {
        if (sharedOnly && mesh.Neighbour(polygon, i) == kNavNone) continue;
        NavPoint2 a = mesh.CornerPoint(polygon, i), b = mesh.CornerPoint(polygon, (i + 1) % n);
        const float m = area(a, b, p);
        if (m <= kNavTolerance) {
            NavPoint2 lo = a, hi = b;
            if (!NavPointInBox(lo, p, hi)) continue;
        }
        if (!found || m < best) {
            best = m;
            side = {a, b};
            found = true;
        }
    }
    return found;
}
} // namespace nav_segment_queries

bool NavMesh::NearestSide(NavSegment& side, int32_t polygon, const NavPoint2& p, bool sharedOnly) const {
    return NearestSideBy(*this, side, polygon, p, sharedOnly, [](const NavPoint2& a, const NavPoint2& b,
                                                                 const NavPoint2& q) {
        return std::fabs((a.x - q.x) * (b.z - q.z) - (a.z - q.z) * (b.x - q.x));
    });
}

bool NavMesh::NearestSidePrecise(NavSegment& side, int32_t polygon, const NavPoint2& p, bool sharedOnly) const {
    return NearestSideBy(*this, side, polygon, p, sharedOnly, [](const NavPoint2& a, const NavPoint2& b,
                                                                 const NavPoint2& q) {
        const double mx = (double(a.x) + b.x + q.x) / 3.0, mz = (double(a.z) + b.z + q.z) / 3.0;
        const double ax = a.x - mx, az = a.z - mz, bx = b.x - mx, bz = b.z - mz, qx = q.x - mx, qz = q.z - mz;
        return static_cast<float>(std::fabs((ax - qx) * (bz - qz) - (az - qz) * (bx - qx)));
    });
}

bool NavMesh::SharedSide(NavSegment& side, int32_t polygon, int32_t neighbour) const {
    const int32_t n = m_polygons[polygon].cornerCount;
    for (int32_t i = 0; i < n; ++i) {
        if (Neighbour(polygon, i) != neighbour) continue;
        side = {CornerPoint(polygon, i), CornerPoint(polygon, (i + 1) % n)};
        return true;
    }
    return false;
}

bool NavMesh::CrossesOpening(const NavPoint2& a, const NavPoint2& b, int32_t polygon, int32_t neighbour,
                             float width) const {
    NavSegment side;
    if (!SharedSide(side, polygon, neighbour)) return false;
    const float length = NavDistance(side.a, side.b);
    if (length < 2.0f * width) return false;
    const NavPoint2 d{(side.b.x - side.a.x) / length, (side.b.z - side.a.z) / length};
    const NavPoint2 s0{side.a.x + d.x * width, side.a.z + d.z * width};
    const NavPoint2 s1{side.b.x - d.x * width, side.b.z - d.z * width};
    return NavSegmentsMeet(s0, s1, a, b) >= 0;
}

bool NavMesh::ClipSegmentToPortals(NavPoint2& a, NavPoint2& b, int32_t polygon) const {
    const int32_t n = m_polygons[polygon].cornerCount;
    bool met = false;
    for (int32_t i = 0; i < n; ++i) {
        if (Neighbour(polygon, i) == kNavNone) continue;
        const NavPoint2 c0 = CornerPoint(polygon, i), c1 = CornerPoint(polygon, (i + 1) % n);
        NavPoint2 meet;
        if (!NavLineIntersection({c0, c1}, meet, {a, b})) continue;
        met = true;
        if (NavSideValue(c0, c1, a) == -1)
            a = meet;
        else if (NavSideValue(c0, c1, b) == -1)
            b = meet;
    }
    return met;
}

float NavMesh::RegionChainDistance(int32_t region, const NavPoint2& a, const NavPoint2& b, int32_t from, int32_t to,
                                   float width) const {
    const NavRegion& r = m_regions[region];
    NavPoint2 current = a;
    float total = 0.0f;
    if (from < to) {
        for (int32_t i = from; i < to; ++i) {
            if (width > m_polygons[i].clearance) return FLT_MAX;
            const NavRegionPoint& q = m_regionPoints[r.firstPoint + i - r.firstPolygon];
            total += NavDistance(current, {q.x, q.z});
            current = {q.x, q.z};
        }
    } else {
        for (int32_t i = from; i > to; --i) {
            if (width > m_polygons[i].clearance) return FLT_MAX;
            const NavRegionPoint& q = m_regionPoints[r.firstPoint + i - r.firstPolygon - 1];
            total += NavDistance(current, {q.x, q.z});
            current = {q.x, q.z};
        }
    }
    if (width > m_polygons[to].clearance) return FLT_MAX;
    return total + NavDistance(current, b);
}

float NavMesh::RegionChainDistanceWithSides(int32_t region, const NavPoint2& a, const NavPoint2& b, int32_t from,
                                            int32_t to, float width, bool checkEnd) const {
    const NavRegion& r = m_regions[region];
    auto stepFits = [&](int32_t i, int32_t next) {
        NavSegment side;
        if (SharedSide(side, i, next)) return NavDistance(side.a, side.b) >= 2.0f * width;
        return width <= m_polygons[i].clearance;
    };
    NavPoint2 current = a;
    float total = 0.0f;
    const int32_t direction = from < to ? 1 : -1;
    for (int32_t i = from; i != to; i += direction) {
        if (!stepFits(i, i + direction)) return FLT_MAX;
        const int32_t point = direction > 0 ? r.firstPoint + i - r.firstPolygon : r.firstPoint + i - r.firstPolygon - 1;
        const NavRegionPoint& q = m_regionPoints[point];
        total += NavDistance(current, {q.x, q.z});
        current = {q.x, q.z};
    }
    if (checkEnd) {
        NavSegment side;
        if (NearestSidePrecise(side, to, b, false)) {
            if (NavDistance(side.a, side.b) < 2.0f * width) return FLT_MAX;
        } else if (width > m_polygons[to].clearance) {
            return FLT_MAX;
        }
    }
    return total + NavDistance(current, b);
}

int32_t NavMesh::FindEdgeLink(int32_t e1, int32_t e2) const {
    const int32_t lo = std::min(e1, e2), hi = std::max(e1, e2);
    if (lo < 0 || hi >= m_edgeCount) return -1;
    // The links of the last edge end at the link count, not one record past the edge table.
    const int32_t end = lo + 1 < m_edgeCount ? m_edges[lo + 1].firstLink : m_header->edgeLinkCount;
    for (int32_t l = m_edges[lo].firstLink; l < end; ++l)
        if (static_cast<int16_t>(m_links[l].otherEdge & 0xFFFF) == hi) return l;
    return -1;
}

float NavMesh::EdgeLinkDistance(int32_t e1, int32_t e2, float width) const {
    const int32_t link = FindEdgeLink(e1, e2);
    if (link < 0 || width > m_links[link].clearance) return FLT_MAX;
    return m_links[link].distance;
}

void NavMesh::SegmentCandidates(CBitSet& set, const NavPoint2& a, const NavPoint2& b, int32_t floor) const {
    if (!FloorInRange(floor)) return;
    const NavCellGrid& grid = m_grids[floor];
    int32_t ca, ra, cb, rb;
    if (!NavCellIndex(a.x, grid.cellWidth, ca) || !NavCellIndex(a.z, grid.cellDepth, ra) ||
        !NavCellIndex(b.x, grid.cellWidth, cb) || !NavCellIndex(b.z, grid.cellDepth, rb)) {
        set.Fill(0);
        return;
    }
    set.Fill(0);
    if (grid.columns <= 0 || grid.rows <= 0) return;
    ca = Clamp(ca, grid.columns);
    cb = Clamp(cb, grid.columns);
    ra = Clamp(ra, grid.rows);
    rb = Clamp(rb, grid.rows);
    const int32_t polygons = static_cast<int16_t>(m_floors[floor].polygonCount);
    NavWorkingSet columns;
    if (!columns.InitEmpty(uint32_t(std::max(polygons, 0)), m_allocator)) return;
    for (int32_t c = std::min(ca, cb); c <= std::max(ca, cb); ++c) columns.Set().Or(grid.columnSets[c]);
    for (int32_t r = std::min(ra, rb); r <= std::max(ra, rb); ++r) set.Or(grid.rowSets[r]);
    set.And(columns.Set());
    const int32_t base = FloorPolygonBase(floor);
    NavForEachBit(set, [&](uint32_t bit) {
        const int32_t polygon = base + int32_t(bit);
        if (SegmentCrossesPolygon(a, b, polygon) < 1 && !PolygonContainsBoth(polygon, a, b)) set.SetBit(bit, 0);
        return true;
    });
}

void NavMesh::FillBoxCandidates(CBitSet& set, float minX, float maxX, float minZ, float maxZ, int32_t floor) const {
    if (!FloorInRange(floor)) return;
    const NavCellGrid& grid = m_grids[floor];
    int32_t c0, c1, r0, r1;
    if (!NavCellIndex(minX, grid.cellWidth, c0) || !NavCellIndex(maxX, grid.cellWidth, c1) ||
        !NavCellIndex(minZ, grid.cellDepth, r0) || !NavCellIndex(maxZ, grid.cellDepth, r1))
        return;
    const auto inside = [](int32_t v, int32_t count) { return v >= 0 && v < count; };
    if (!inside(c0, grid.columns) || !inside(c1, grid.columns) || !inside(r0, grid.rows) || !inside(r1, grid.rows))
        return;
    FillCellRange(set, c0, c1, r0, r1, floor);
}

void NavMesh::FillCellRange(CBitSet& set, int32_t c0, int32_t c1, int32_t r0, int32_t r1, int32_t floor) const {
    const NavCellGrid& grid = m_grids[floor];
    const int32_t polygons = static_cast<int16_t>(m_floors[floor].polygonCount);
    NavWorkingSet columns;
    set.Fill(0);
    if (!columns.InitEmpty(uint32_t(std::max(polygons, 0)), m_allocator)) return;
    for (int32_t r = r0; r <= r1; ++r) set.Or(grid.rowSets[r]);
    for (int32_t c = c0; c <= c1; ++c) columns.Set().Or(grid.columnSets[c]);
    set.And(columns.Set());
}

void NavMesh::BoxCandidatesClamped(CBitSet& set, float minX, float maxX, float minZ, float maxZ,
                                   int32_t floor) const {
    set.Fill(0);
    if (!FloorInRange(floor)) return;
    const NavCellGrid& grid = m_grids[floor];
    int32_t c0, c1, r0, r1;
    if (!NavCellIndex(minX, grid.cellWidth, c0) || !NavCellIndex(maxX, grid.cellWidth, c1) ||
        !NavCellIndex(minZ, grid.cellDepth, r0) || !NavCellIndex(maxZ, grid.cellDepth, r1))
        return;
    if (c1 < 0 || r1 < 0 || c0 >= grid.columns || r0 >= grid.rows) return;
    FillCellRange(set, std::max(c0, 0), std::min(c1, grid.columns - 1), std::max(r0, 0), std::min(r1, grid.rows - 1),
                  floor);
}

void NavMesh::CircleCandidates(CBitSet& set, const NavCircleRecord& circle, int32_t floor) const {
    FillBoxCandidates(set, circle.x - circle.radius, circle.x + circle.radius, circle.z - circle.radius,
                      circle.z + circle.radius, floor);
}

void NavMesh::ShapeCandidates(CBitSet& set, const NavShapeRecord& shape, int32_t floor) const {
    float minX = FLT_MAX, maxX = -FLT_MAX, minZ = FLT_MAX, maxZ = -FLT_MAX;
    const int32_t count = std::clamp(shape.count, 0, kNavShapeMaxPoints);
    for (int32_t i = 0; i < count; ++i) {
        const NavPoint2& p = shape.points[i];
        const float x = shape.cx + p.x * shape.cosine + p.z * shape.sine;
        const float z = shape.cz - p.x * shape.sine + p.z * shape.cosine;
        minX = std::fmin(minX, x);
        maxX = std::fmax(maxX, x);
        minZ = std::fmin(minZ, z);
        maxZ = std::fmax(maxZ, z);
    }
    if (count == 0) return;
    FillBoxCandidates(set, minX, maxX, minZ, maxZ, floor);
}

uint16_t NavMesh::FirstMeshHit(NavPoint2& out, const NavPoint2& a, int32_t floor, const NavPoint2& b,
                               bool settle) const {
    out = a;
    if (!FloorInRange(floor)) return 0xFFFF;
    const int32_t polygons = static_cast<int16_t>(m_floors[floor].polygonCount);
    NavWorkingSet set;
    if (!set.InitEmpty(uint32_t(std::max(polygons, 0)), m_allocator)) return 0xFFFF;
    SegmentCandidates(set.Set(), a, b, floor);
    float best = FLT_MAX;
    uint16_t answer = 0xFFFF;
    NavPoint2 hit = a;
    const int32_t base = FloorPolygonBase(floor);
    NavForEachBit(set.Set(), [&](uint32_t bit) {
        const int32_t polygon = base + int32_t(bit);
        NavPoint2 hits[2];
        const int n = SegmentSideHits(hits, a, b, polygon);
        for (int i = 0; i < n; ++i) {
            const float measure = std::fabs(hits[i].x - a.x) + std::fabs(hits[i].z - a.z);
            if (measure < best) {
                best = measure;
                hit = hits[i];
                answer = static_cast<uint16_t>(polygon);
            }
        }
        return true;
    });
    if (settle && LocatePolygon(hit, floor) == 0xFFFF) {
        const float length = NavDistance(a, b);
        if (length > 0.0f) {
            NavPoint2 step{(b.x - a.x) / length * 0.001f, (b.z - a.z) / length * 0.001f};
            NavPoint2 point = hit;
            for (int32_t i = 0; i < kNudgeLimit; ++i) {
                const uint16_t found = LocatePolygon(point, floor);
                if (found != 0xFFFF) {
                    answer = found;
                    hit = point;
                    break;
                }
                point = {point.x + step.x, point.z + step.z};
                step = {step.x * 1.1f, step.z * 1.1f};
            }
        }
    }
    out = hit;
    return answer;
}

uint16_t NavMesh::FirstMeshHitOnRay(NavPoint2& out, const NavPoint2& start, int32_t floor, float angle,
                                    bool settle) const {
    out = start;
    if (!FloorInRange(floor)) return 0xFFFF;
    const NavCellGrid& grid = m_grids[floor];
    const float s = std::fmin(grid.cellWidth, grid.cellDepth);
    NavPoint2 offset{std::cos(angle) * s, std::sin(angle) * s};
    for (int32_t i = 0; i < kNudgeLimit; ++i) {
        const NavPoint2 end{start.x + offset.x, start.z + offset.z};
        const uint16_t hit = FirstMeshHit(out, start, floor, end, settle);
        if (hit != 0xFFFF) return hit;
        if (!(end.x >= 0.0f && end.x <= m_header->extentX && end.z >= 0.0f && end.z <= m_header->extentZ)) break;
        offset = {offset.x * 2.0f, offset.z * 2.0f};
    }
    return 0xFFFF;
}

uint16_t NavMesh::FirstMeshHit3D(float out[4], const float a[3], const float b[3], float above, float below,
                                 bool settle) const {
    out[0] = a[0];
    out[1] = a[1];
    out[2] = a[2];
    out[3] = 1.0f;
    if (m_floorCount <= 0) return 0xFFFF;
    const NavPoint2 a2{a[0], a[2]}, b2{b[0], b[2]};
    float best = FLT_MAX;
    uint16_t answer = 0xFFFF;
    for (int32_t f = 0; f < m_floorCount; ++f) {
        const int32_t polygons = static_cast<int16_t>(m_floors[f].polygonCount);
        NavWorkingSet set;
        if (!set.InitEmpty(uint32_t(std::max(polygons, 0)), m_allocator)) continue;
        SegmentCandidates(set.Set(), a2, b2, f);
        const int32_t base = FloorPolygonBase(f);
        NavForEachBit(set.Set(), [&](uint32_t bit) {
            const int32_t polygon = base + int32_t(bit);
            NavPoint2 hits[2];
            const int n = SegmentSideHits(hits, a2, b2, polygon);
            for (int i = 0; i < n; ++i) {
                const float h = PolygonHeightAt(polygon, hits[i].x, hits[i].z);
                if (!(a[1] - below <= h && h <= a[1] + above)) continue;
                const float measure = std::fabs(hits[i].x - a[0]) + std::fabs(hits[i].z - a[2]) + std::fabs(a[1] - h);
                if (measure < best) {
                    best = measure;
                    answer = static_cast<uint16_t>(polygon);
                    out[0] = hits[i].x;
                    out[1] = h;
                    out[2] = hits[i].z;
                }
            }
            return true;
        });
    }
    if (answer != 0xFFFF && settle && LocatePolygon3D(out, above, below) == 0xFFFF) {
        const float d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        if (length > kNavTolerance) {
            float step = 0.001f;
            float point[3] = {out[0], out[1], out[2]};
            for (int32_t i = 0; i < kNudgeLimit; ++i) {
                for (int k = 0; k < 3; ++k) point[k] += d[k] / length * step;
                step *= 1.1f;
                const uint16_t found = LocatePolygon3D(point, above, below);
                if (found != 0xFFFF) {
                    answer = found;
                    out[0] = point[0];
                    out[1] = point[1];
                    out[2] = point[2];
                    break;
                }
            }
        }
    }
    return answer;
}

void NavMesh::VisitRegionOutline(int32_t region, SideCallback callback, void* user) const {
    if (region < 0 || region >= m_regionCount) return;
    const NavRegion& r = m_regions[region];
    for (int32_t p = r.firstPolygon; p < r.firstPolygon + r.polygonCount; ++p) {
        const int32_t n = m_polygons[p].cornerCount;
        for (int32_t j = 0; j < n; ++j)
            if (Neighbour(p, j) == kNavNone) callback(&Corner(p, j), &Corner(p, (j + 1) % n), user, m_indices);
    }
    for (int32_t i = 0; i < r.edgeRefCount; ++i) {
        const NavRegionEdgeRef& ref = m_edgeRefs[r.firstEdgeRef + i];
        const NavEdge& edge = m_edges[ref.edge];
        const int16_t here = (ref.side & 1) ? edge.polygon1 : edge.polygon0;
        const int16_t there = (ref.side & 1) ? edge.polygon0 : edge.polygon1;
        if (here == kNavNone) continue;
        const int32_t n = m_polygons[here].cornerCount;
        for (int32_t j = 0; j < n; ++j) {
            if (Neighbour(here, j) != there) continue;
            callback(&Corner(here, j), &Corner(here, (j + 1) % n), user, m_indices);
            break;
        }
    }
}

void NavMesh::VisitAllRegionOutlines(SideCallback callback, void* user) const {
    for (int32_t r = 0; r < m_regionCount; ++r) VisitRegionOutline(r, callback, user);
}

void NavMesh::VisitFloorRegionOutlines(SideCallback callback, void* user, int32_t floor) const {
    if (!FloorInRange(floor)) return;
    const int32_t first = FloorRegionBase(floor);
    const int32_t count = static_cast<int16_t>(m_floors[floor].regionCount);
    for (int32_t r = first; r < first + count; ++r) VisitRegionOutline(r, callback, user);
}

} // namespace jxgl
