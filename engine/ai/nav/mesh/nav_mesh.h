#pragma once
// NavMesh: the view bound in place over one navigation mesh image (nav_mesh_image.h). Bind
// checks every count, offset and index of the image against its total size and its own
// tables before anything reads them, relocates stored grid blocks, and allocates the runtime
// cell-grid descriptors; afterwards the view is read-only and its queries answer none
// (-1 / 0xFFFF, FLT_MAX, false) instead of failing.
//
//   jxgl::NavMesh mesh;
//   mesh.Clear();
//   mesh.SetAllocator(heap);
//   if (mesh.Bind(image)) {                       // image: NavMeshHeader::totalSize bytes
//       uint16_t polygon = mesh.LocatePolygon({x, z}, 0);
//   }
//   mesh.Release();                               // frees the image and the descriptors
//
// Polygon indices are global; floor f owns the polygons from FloorPolygonBase(f) on.

#include "engine/ai/nav/mesh/nav_geometry.h"
#include "engine/ai/nav/mesh/nav_mesh_image.h"
#include "engine/core/base/bit_set.h"

#include <cfloat>
#include <cstdint>

namespace jxgl {

class IMemoryAllocator;

/// Runtime cell grid of one floor.
struct NavCellGrid {
    int32_t columns = 0;
    int32_t rows = 0;
    float cellWidth = 0.0f;
    float cellDepth = 0.0f;
    CBitSet* columnSets = nullptr;
    CBitSet* rowSets = nullptr;
};

/// A circle for candidate searches (only centre and radius are read).
struct NavCircleRecord {
    float x = 0.0f;
    float z = 0.0f;
    uint32_t reserved[2] = {0, 0};
    float radius = 0.0f;
};

/// Most points of a shape record.
inline constexpr int32_t kNavShapeMaxPoints = 8;

/// A convex shape for candidate searches and polygon obstacles: a local frame and its points.
/// A local point (u, v) lies at (cx + u cos + v sin, cz - u sin + v cos).
struct NavShapeRecord {
    float cx = 0.0f;
    float cz = 0.0f;
    float sine = 0.0f;
    float cosine = 1.0f;
    int32_t count = 0;
    NavPoint2 points[kNavShapeMaxPoints];
};

class NavMesh {
public:
    // ----- binding and the data model -----
    /// Construction state: no allocator, no grids.
    void Clear();
    /// The allocator the image, the descriptors and large working sets belong to.
    void SetAllocator(IMemoryAllocator* allocator) { m_allocator = allocator; }
    IMemoryAllocator* Allocator() const { return m_allocator; }
    /// Checks and binds an image of NavMeshHeader::totalSize bytes; false (logged, nothing
    /// kept) when the image is inconsistent or the descriptors cannot be allocated.
    bool Bind(void* image);
    /// Frees the image and the descriptors and forgets the allocator; an unset allocator
    /// leaves the view alone.
    void Release();
    bool IsBound() const { return m_grids != nullptr; }
    /// Frees only the descriptors; the image stays its owner's and the view is unbound.
    void ReleaseDescriptors();

    const NavMeshHeader& Header() const { return *m_header; }
    int32_t FloorCount() const { return m_floorCount; }
    int32_t PolygonCount() const { return m_polygonCount; }
    int32_t EdgeCount() const { return m_edgeCount; }
    int32_t RegionCount() const { return m_regionCount; }
    int32_t VertexCount() const { return m_header->vertexCount; }
    const NavFloor& Floor(int32_t f) const { return m_floors[f]; }
    const NavPolygon& Polygon(int32_t p) const { return m_polygons[p]; }
    const NavRegion& Region(int32_t r) const { return m_regions[r]; }
    const NavEdge& Edge(int32_t e) const { return m_edges[e]; }
    const NavEdgeLink& EdgeLink(int32_t l) const { return m_links[l]; }
    const NavRegionEdgeRef& EdgeRef(int32_t i) const { return m_edgeRefs[i]; }
    const NavRegionPoint& RegionPoint(int32_t i) const { return m_regionPoints[i]; }
    const NavVertex& Vertex(int32_t v) const { return m_vertices[v]; }
    const int32_t* VertexIndices() const { return m_indices; }
    const NavVertex* Vertices() const { return m_vertices; }
    const NavCellGrid& Grid(int32_t f) const { return m_grids[f]; }
    /// Vertex of a polygon corner.
    const NavVertex& Corner(int32_t polygon, int32_t corner) const {
        return m_vertices[m_indices[m_polygons[polygon].firstIndex + corner]];
    }
    NavPoint2 CornerPoint(int32_t polygon, int32_t corner) const {
        const NavVertex& v = Corner(polygon, corner);
        return {v.x, v.z};
    }
    /// Neighbour across side `side` (corner side to side + 1), -1 for a wall.
    int16_t Neighbour(int32_t polygon, int32_t side) const {
        return static_cast<int16_t>(m_neighbours[m_polygons[polygon].firstNeighbour + side] & 0xFFFF);
    }
    /// Attribute table, or null when the image has none.
    const uint32_t* AttributeTable() const { return m_attributes; }
    /// Address of attribute record `index`, null for -1 or an index past the table.
    const void* AttributeRecord(int32_t index) const;
    /// Attribute index of a region, -1 for region -1.
    int32_t RegionAttribute(int32_t region) const {
        return region < 0 ? -1 : m_regions[region].attribute;
    }
    /// Attribute index of a polygon's region, -1 for polygon -1 or no region.
    int32_t PolygonAttribute(int32_t polygon) const {
        return polygon < 0 ? -1 : RegionAttribute(m_polygons[polygon].region);
    }

    /// Plane height of a polygon at (x, z); FLT_MAX for polygon -1.
    float PolygonHeightAt(int32_t polygon, float x, float z) const;
    /// Sums of the counts of the floors below `floor` (0 for floor <= 0).
    int16_t FloorPolygonBase(int32_t floor) const;
    int32_t FloorVertexBase(int32_t floor) const;
    int32_t FloorRegionBase(int32_t floor) const;
    int32_t FloorEdgeBase(int32_t floor) const;
    /// Floor of a global polygon / edge / region, -1 past the last floor.
    int32_t PolygonFloor(int32_t polygon) const;
    int32_t EdgeFloor(int32_t edge) const;
    int32_t RegionFloor(int32_t region) const;
    /// The floor's vertices (all for floor -1) as (x, z) pairs.
    void CopyFloorVertices(NavVertex* destination, int32_t floor) const;
    /// (x, mean plane height, z, 1) per vertex of the floor (all for floor -1).
    void ComputeVertexPositions(float* destination, int32_t floor) const;
    /// Triangle-fan index count of a floor's polygons (negative floor: all).
    uint32_t TriangleIndexCount(int32_t floor) const;
    /// Corner bounds of a polygon: min x, max x, min z, max z.
    void PolygonBounds(int32_t polygon, float bounds[4]) const;

    // ----- point and polygon queries -----
    bool PolygonContains(int32_t polygon, const NavPoint2& p) const;
    uint16_t LocatePolygon(const NavPoint2& p, int32_t floor) const;
    int16_t LocatePolygonWithHeight(const NavPoint2& p, int32_t floor, float* height) const;
    int16_t PortalSideAt(int32_t polygon, const NavPoint2& p) const;
    int SegmentSideHits(NavPoint2 out[2], const NavPoint2& a, const NavPoint2& b, int32_t polygon) const;
    uint16_t AcceptPolygonToward(int32_t polygon, const NavPoint2& p, const NavPoint2& toward) const;
    uint16_t LocatePolygonToward(const NavPoint2& p, const NavPoint2& toward, int32_t floor) const;
    uint16_t LocatePolygon3D(const float p[3], float above, float below) const;
    int16_t LocatePolygon3DWithHeight(const float p[3], float above, float below, float* height) const;
    uint16_t RegionAtPoint(const NavPoint2& p, int32_t floor) const;
    uint16_t AttributeIndexAtPoint(const NavPoint2& p, int32_t floor) const;

    // ----- segment, walk and reachability queries -----
    int SideHitPoints(const NavPoint2& a, const NavPoint2& b, int32_t polygon, NavPoint2& first,
                      NavPoint2& last) const;
    int SegmentCrossesPolygon(const NavPoint2& a, const NavPoint2& b, int32_t polygon) const;
    bool PolygonContainsBoth(int32_t polygon, const NavPoint2& a, const NavPoint2& b) const;
    bool NextPolygonAlong(int16_t* previous, const NavPoint2& a, const NavPoint2& b, int32_t polygon) const;
    bool CanWalkStraight(const NavPoint2& a, const NavPoint2& b, int32_t floor, float width, int16_t* end) const;
    bool WalkStraight(const NavPoint2& a, const NavPoint2& b, int32_t floor, float width, int16_t& startHint,
                      int16_t& endHint, int16_t* last) const;
    bool WalkBetweenPolygons(const NavPoint2& a, const NavPoint2& b, int32_t from, int32_t to) const;
    bool CanWalkStraightBetween(const NavPoint2& a, const NavPoint2& b, int32_t floor) const;
    bool NearestSide(NavSegment& side, int32_t polygon, const NavPoint2& p, bool sharedOnly) const;
    bool NearestSidePrecise(NavSegment& side, int32_t polygon, const NavPoint2& p, bool sharedOnly) const;
    bool SharedSide(NavSegment& side, int32_t polygon, int32_t neighbour) const;
    bool CrossesOpening(const NavPoint2& a, const NavPoint2& b, int32_t polygon, int32_t neighbour,
                        float width) const;
    bool ClipSegmentToPortals(NavPoint2& a, NavPoint2& b, int32_t polygon) const;
    float RegionChainDistance(int32_t region, const NavPoint2& a, const NavPoint2& b, int32_t from, int32_t to,
                              float width) const;
    float RegionChainDistanceWithSides(int32_t region, const NavPoint2& a, const NavPoint2& b, int32_t from,
                                       int32_t to, float width, bool checkEnd) const;
    int32_t FindEdgeLink(int32_t e1, int32_t e2) const;
    float EdgeLinkDistance(int32_t e1, int32_t e2, float width) const;
    void SegmentCandidates(CBitSet& set, const NavPoint2& a, const NavPoint2& b, int32_t floor) const;
    void CircleCandidates(CBitSet& set, const NavCircleRecord& circle, int32_t floor) const;
    void ShapeCandidates(CBitSet& set, const NavShapeRecord& shape, int32_t floor) const;
    /// Candidates of a box with the cell range clamped into the grid; nothing when the box
    /// lies wholly outside it or a coordinate holds no cell.
    void BoxCandidatesClamped(CBitSet& set, float minX, float maxX, float minZ, float maxZ, int32_t floor) const;
    uint16_t FirstMeshHit(NavPoint2& out, const NavPoint2& a, int32_t floor, const NavPoint2& b, bool settle) const;
    uint16_t FirstMeshHitOnRay(NavPoint2& out, const NavPoint2& start, int32_t floor, float angle,
                               bool settle) const;
    uint16_t FirstMeshHit3D(float out[4], const float a[3], const float b[3], float above, float below,
                            bool settle) const;

    // ----- region outlines -----
    /// Callback of the outline visitors: (side start, side end, user, vertex-index table).
    using SideCallback = void (*)(const NavVertex*, const NavVertex*, void*, const int32_t*);
    void VisitRegionOutline(int32_t region, SideCallback callback, void* user) const;
    void VisitAllRegionOutlines(SideCallback callback, void* user) const;
    void VisitFloorRegionOutlines(SideCallback callback, void* user, int32_t floor) const;

private:
    bool CheckImage(const uint8_t* image) const;
    void BindTables(uint8_t* image);
    bool FloorInRange(int32_t floor) const { return floor >= 0 && floor < m_floorCount; }
    /// Column and row of a point on a floor; false outside the grid.
    bool CellOf(const NavCellGrid& grid, const NavPoint2& p, int32_t& column, int32_t& row) const;
    bool AcceptToward(int32_t polygon, const NavPoint2& p, const NavPoint2& toward) const;
    void FillBoxCandidates(CBitSet& set, float minX, float maxX, float minZ, float maxZ, int32_t floor) const;
    void FillCellRange(CBitSet& set, int32_t c0, int32_t c1, int32_t r0, int32_t r1, int32_t floor) const;
    bool WalkPolygons(const NavPoint2& a, const NavPoint2& b, int32_t start, int32_t end, float width,
                      bool testClearance, int16_t* stoppedAt) const;

    NavMeshHeader* m_header = nullptr;
    NavFloor* m_floors = nullptr;
    NavVertex* m_vertices = nullptr;
    int32_t* m_indices = nullptr;
    int32_t* m_neighbours = nullptr;
    NavPolygon* m_polygons = nullptr;
    NavRegion* m_regions = nullptr;
    NavRegionPoint* m_regionPoints = nullptr;
    NavEdge* m_edges = nullptr;
    NavRegionEdgeRef* m_edgeRefs = nullptr;
    NavEdgeLink* m_links = nullptr;
    uint8_t* m_gridData = nullptr;
    uint32_t* m_attributes = nullptr;
    IMemoryAllocator* m_allocator = nullptr;
    NavCellGrid* m_grids = nullptr;
    int32_t m_floorCount = 0;
    int32_t m_polygonCount = 0;
    int32_t m_edgeCount = 0;
    int32_t m_regionCount = 0;
};

} // namespace jxgl
