// Which polygon lies under a point: the convex test, the floor lookup through the cell grid
// (the candidates of one column AND one row), the lookup toward a second point for points on
// a shared side, the 3D lookup inside a height band, regions and attributes at a point.

#include "engine/ai/nav/mesh/nav_mesh.h"
#include "engine/ai/nav/mesh/nav_working_set.h"

#include <cmath>

namespace jxgl {

bool NavMesh::PolygonContains(int32_t polygon, const NavPoint2& p) const {
    const int32_t n = m_polygons[polygon].cornerCount;
    NavPoint2 previous = CornerPoint(polygon, n - 1);
    for (int32_t c = 0; c < n; ++c) {
        const NavPoint2 current = CornerPoint(polygon, c);
        if (NavSideValue(previous, current, p) == -1) return false;
        previous = current;
    }
    return true;
}

bool NavMesh::CellOf(const NavCellGrid& grid, const NavPoint2& p, int32_t& column, int32_t& row) const {
    if (!NavCellIndex(p.x, grid.cellWidth, column) || !NavCellIndex(p.z, grid.cellDepth, row)) return false;
    return column >= 0 && column < grid.columns && row >= 0 && row < grid.rows;
}

namespace nav_point_queries {
// The candidates under (column, row) of a floor, visited in ascending order; `accept`
// answers true to stop at a polygon. Answers the polygon or 0xFFFF.
template <class Accept>
uint16_t FirstCandidate(const NavMesh& mesh, const NavCellGrid& grid, int32_t column, int32_t row, int32_t floor,
                        Accept&& accept) {
    NavWorkingSet set;
    if (!set.InitCopy(grid.columnSets[column], mesh.Allocator())) return 0xFFFF;
    set.Set().And(grid.rowSets[row]);
    const int32_t base = mesh.FloorPolygonBase(floor);
    uint16_t answer = 0xFFFF;
    NavForEachBit(set.Set(), [&](uint32_t bit) {
        const uint16_t polygon = static_cast<uint16_t>(base + int32_t(bit));
        if (polygon == 0xFFFF) return false;
        if (accept(int32_t(polygon))) {
            answer = polygon;
            return false;
        }
        return true;
    });
    return answer;
}
} // namespace nav_point_queries

uint16_t NavMesh::LocatePolygon(const NavPoint2& p, int32_t floor) const {
    if (!FloorInRange(floor)) return 0xFFFF;
    const NavCellGrid& grid = m_grids[floor];
    int32_t column, row;
    if (!CellOf(grid, p, column, row)) return 0xFFFF;
    return nav_point_queries::FirstCandidate(*this, grid, column, row, floor,
                                             [&](int32_t polygon) { return PolygonContains(polygon, p); });
}

int16_t NavMesh::LocatePolygonWithHeight(const NavPoint2& p, int32_t floor, float* height) const {
    const uint16_t polygon = LocatePolygon(p, floor);
    if (polygon != 0xFFFF && height != nullptr) *height = PolygonHeightAt(polygon, p.x, p.z);
    return static_cast<int16_t>(polygon);
}

int16_t NavMesh::PortalSideAt(int32_t polygon, const NavPoint2& p) const {
    const int32_t n = m_polygons[polygon].cornerCount;
    for (int32_t i = 0; i < n; ++i) {
        const int16_t neighbour = Neighbour(polygon, i);
        if (neighbour == kNavNone) continue;
        if (NavSideValue(CornerPoint(polygon, i), CornerPoint(polygon, (i + 1) % n), p) == 0) return neighbour;
    }
    return kNavNone;
}

int NavMesh::SegmentSideHits(NavPoint2 out[2], const NavPoint2& a, const NavPoint2& b, int32_t polygon) const {
    const int32_t n = m_polygons[polygon].cornerCount;
    int hits = 0;
    NavPoint2 previous = CornerPoint(polygon, n - 1);
    for (int32_t j = 0; j < n && hits < 2; ++j) {
        const NavPoint2 current = CornerPoint(polygon, j);
        if (NavSegmentsMeet(previous, current, a, b) >= 0) {
            NavPoint2 meet;
            if (NavLineMeetingPoint(meet, previous, current, a, b)) out[hits++] = meet;
        }
        previous = current;
    }
    return hits;
}

bool NavMesh::AcceptToward(int32_t polygon, const NavPoint2& p, const NavPoint2& toward) const {
    if (PortalSideAt(polygon, p) == kNavNone) return true;
    NavPoint2 hits[2];
    const int count = SegmentSideHits(hits, p, toward, polygon);
    if (count == 2) return true;
    return count == 1 && PolygonContains(polygon, toward);
}

uint16_t NavMesh::AcceptPolygonToward(int32_t polygon, const NavPoint2& p, const NavPoint2& toward) const {
    if (polygon < 0 || polygon >= m_polygonCount || !PolygonContains(polygon, p)) return 0xFFFF;
    return AcceptToward(polygon, p, toward) ? static_cast<uint16_t>(polygon) : 0xFFFF;
}

uint16_t NavMesh::LocatePolygonToward(const NavPoint2& p, const NavPoint2& toward, int32_t floor) const {
    if (!FloorInRange(floor)) return 0xFFFF;
    const NavCellGrid& grid = m_grids[floor];
    int32_t column, row;
    if (!CellOf(grid, p, column, row)) return 0xFFFF;
    return nav_point_queries::FirstCandidate(*this, grid, column, row, floor, [&](int32_t polygon) {
        return PolygonContains(polygon, p) && AcceptToward(polygon, p, toward);
    });
}

uint16_t NavMesh::LocatePolygon3D(const float p[3], float above, float below) const {
    float height;
    return static_cast<uint16_t>(LocatePolygon3DWithHeight(p, above, below, &height));
}

int16_t NavMesh::LocatePolygon3DWithHeight(const float p[3], float above, float below, float* height) const {
    if (m_floorCount <= 0) return kNavNone;
    float best = FLT_MAX;
    uint16_t answer = 0xFFFF;
    float answerHeight = 0.0f;
    const NavPoint2 q{p[0], p[2]};
    const float y = p[1];
    for (int32_t f = 0; f < m_floorCount; ++f) {
        const NavCellGrid& grid = m_grids[f];
        int32_t column, row;
        if (!CellOf(grid, q, column, row)) continue;
        nav_point_queries::FirstCandidate(*this, grid, column, row, f, [&](int32_t polygon) {
            if (!PolygonContains(polygon, q)) return false;
            const float h = PolygonHeightAt(polygon, q.x, q.z);
            if (!(y - below <= h && h <= y + above)) return false;
            const float distance = std::fabs(y - h);
            if (distance <= best) {
                best = distance;
                answer = static_cast<uint16_t>(polygon);
                answerHeight = h;
            }
            return false;
        });
    }
    if (answer != 0xFFFF && height != nullptr) *height = answerHeight;
    return static_cast<int16_t>(answer);
}

uint16_t NavMesh::RegionAtPoint(const NavPoint2& p, int32_t floor) const {
    const uint16_t polygon = LocatePolygon(p, floor);
    if (polygon == 0xFFFF) return 0xFFFF;
    return static_cast<uint16_t>(m_polygons[polygon].region);
}

uint16_t NavMesh::AttributeIndexAtPoint(const NavPoint2& p, int32_t floor) const {
    const uint16_t polygon = LocatePolygon(p, floor);
    if (polygon == 0xFFFF) return 0xFFFF;
    return static_cast<uint16_t>(PolygonAttribute(polygon));
}

} // namespace jxgl
