// NavMesh binding and the data model: the checks that keep every later read of the image
// inside it, the relocation of stored grid blocks, the runtime grid descriptors, and the
// small per-floor and per-polygon reads.

#include "engine/ai/nav/mesh/nav_mesh.h"

#include "engine/core/base/debug_print.h"
#include "engine/core/memory/memory_allocator.h"

#include <cmath>
#include <cstring>
#include <new>

namespace jxgl {

namespace nav_mesh_bind {

constexpr SAllocTag kTag{kNavAllocRequester, 0, nullptr};

uint32_t WordsPerSet(int32_t polygons) { return static_cast<uint32_t>((polygons + 31) / 32); }

// Byte offsets of the tables, computed in 64 bits from the header counts.
struct TableOffsets {
    uint64_t floors, vertices, indices, neighbours, polygons, regions, regionPoints, edges, edgeRefs, links,
        gridData;
};

TableOffsets ComputeOffsets(const NavMeshHeader& h, int32_t floorCount) {
    TableOffsets t{};
    t.floors = sizeof(NavMeshHeader);
    t.vertices = t.floors + uint64_t(floorCount) * sizeof(NavFloor);
    t.indices = t.vertices + uint64_t(uint32_t(h.vertexCount)) * sizeof(NavVertex);
    t.neighbours = t.indices + uint64_t(uint32_t(h.indexCount)) * 4;
    t.polygons = t.neighbours + uint64_t(uint32_t(h.neighbourCount)) * 4;
    t.regions = t.polygons + uint64_t(uint32_t(h.polygonCount)) * sizeof(NavPolygon);
    t.regionPoints = t.regions + uint64_t(uint32_t(h.regionCount)) * sizeof(NavRegion);
    t.edges = t.regionPoints + uint64_t(uint32_t(h.regionPointCount)) * sizeof(NavRegionPoint);
    t.edgeRefs = t.edges + uint64_t(uint32_t(h.edgeCount)) * sizeof(NavEdge);
    t.links = t.edgeRefs + uint64_t(uint32_t(h.edgeRefCount)) * sizeof(NavRegionEdgeRef);
    t.gridData = t.links + uint64_t(uint32_t(h.edgeLinkCount)) * sizeof(NavEdgeLink);
    return t;
}

bool Refuse(const char* reason) {
    DebugPrintf("navigation mesh refused: %s\n", reason);
    return false;
}

bool InRange(int32_t v, int32_t count) { return v >= 0 && v < count; }
bool NoneOrInRange(int32_t v, int32_t count) { return v == -1 || InRange(v, count); }
bool FitsRun(int32_t first, int32_t n, int32_t count) {
    return first >= 0 && n >= 0 && int64_t(first) + n <= count;
}
bool PositiveFinite(float v) { return std::isfinite(v) && v > 0.0f; }

template <class T>
T ReadAt(const uint8_t* at) {
    T v;
    std::memcpy(&v, at, sizeof(T));
    return v;
}

// Writes a 16-byte stored descriptor {words, bit count, word count, 4 unread bytes}.
void WriteDescriptor(uint8_t* at, uint32_t* words, uint16_t bits, uint16_t wordCount) {
    std::memcpy(at, &words, sizeof(words));
    std::memcpy(at + 8, &bits, 2);
    std::memcpy(at + 10, &wordCount, 2);
    std::memset(at + 12, 0, 4);
}

} // namespace nav_mesh_bind

using namespace nav_mesh_bind;

uint64_t NavGridBlockSize(int32_t columns, int32_t rows, int32_t polygonCount) {
    return (uint64_t(uint32_t(columns)) + uint32_t(rows)) * WordsPerSet(polygonCount) * 4 + 16;
}

uint64_t NavStoredGridBlockSize(int32_t columns, int32_t rows, int32_t polygonCount) {
    const uint64_t sets = uint64_t(uint32_t(columns)) + uint32_t(rows);
    return (sets * 4 + (sets + 2) * WordsPerSet(polygonCount) + 20) * 4;
}

void NavBuildGridBlock(void* block, int32_t columns, int32_t rows, float cellWidth, float cellDepth,
                       int32_t polygonCount) {
    auto* b = static_cast<uint8_t*>(block);
    const uint64_t size = NavStoredGridBlockSize(columns, rows, polygonCount);
    std::memset(b, 0, size);
    const NavCompactGridHead head{columns, rows, cellWidth, cellDepth};
    std::memcpy(b, &head, sizeof(head));
    const uint32_t wps = WordsPerSet(polygonCount);
    const uint32_t sets = uint32_t(columns) + uint32_t(rows);
    auto* words = reinterpret_cast<uint32_t*>(b + kNavStoredGridHeadBytes);
    uint8_t* descriptors = b + kNavStoredGridHeadBytes + (uint64_t(sets) + 2) * wps * 4;
    uint8_t* rowDescriptors = descriptors + uint64_t(columns) * kNavStoredDescriptorBytes;
    std::memcpy(b + kNavStoredColumnsPointer, &descriptors, 8);
    std::memcpy(b + kNavStoredRowsPointer, &rowDescriptors, 8);
    std::memcpy(b + kNavStoredSelfPointer, &b, 8);
    for (uint32_t s = 0; s < sets; ++s)
        WriteDescriptor(descriptors + uint64_t(s) * kNavStoredDescriptorBytes, words + uint64_t(s) * wps,
                        uint16_t(polygonCount), uint16_t(wps));
    for (uint32_t s = 0; s < 2; ++s)
        WriteDescriptor(b + kNavStoredSpareSets + s * kNavStoredDescriptorBytes, words + uint64_t(sets + s) * wps,
                        uint16_t(polygonCount), uint16_t(wps));
    const int32_t wpsField = int32_t(wps);
    const uint32_t sizeField = uint32_t(size);
    std::memcpy(b + kNavStoredWordsPerSet, &wpsField, 4);
    std::memcpy(b + kNavStoredBlockBytes, &sizeField, 4);
}

void NavMesh::Clear() {
    *this = NavMesh();
}

bool NavMesh::CheckImage(const uint8_t* image) const {
    NavMeshHeader h;
    std::memcpy(&h, image, sizeof(h));
    const uint64_t total = h.totalSize;
    if (total < sizeof(NavMeshHeader)) return Refuse("total size below the header");
    const int32_t floors = static_cast<int8_t>(h.floorCount & 0xFF);
    if (floors < 0) return Refuse("negative floor count");
    const int32_t counts[] = {h.vertexCount, h.indexCount, h.neighbourCount, h.polygonCount, h.regionCount,
                              h.regionPointCount, h.edgeCount, h.edgeRefCount, h.edgeLinkCount};
    for (int32_t c : counts)
        if (c < 0) return Refuse("negative table count");
    if (h.polygonCount > kNavMaxIndex || h.regionCount > kNavMaxIndex) return Refuse("too many polygons or regions");
    if (h.edgeCount > kNavMaxEdges) return Refuse("too many edges for the search");
    const TableOffsets t = ComputeOffsets(h, floors);
    if (t.gridData > total) return Refuse("tables run past the image");

    const auto* floorTable = reinterpret_cast<const NavFloor*>(image + t.floors);
    const bool stored = h.version == kNavVersionStored;
    int64_t sums[5] = {0, 0, 0, 0, 0};
    uint64_t gridOffset = t.gridData;
    for (int32_t f = 0; f < floors; ++f) {
        const NavFloor& fl = floorTable[f];
        const int32_t floorPolygons = static_cast<int16_t>(fl.polygonCount & 0xFFFF);
        const int32_t floorRegions = static_cast<int16_t>(fl.regionCount & 0xFFFF);
        const int32_t floorEdges = static_cast<int16_t>(fl.edgeCount & 0xFFFF);
        if (fl.vertexCount < 0 || fl.indexCount < 0 || floorPolygons < 0 || floorRegions < 0 || floorEdges < 0 ||
            fl.gridWords < 0)
            return Refuse("negative floor count");
        sums[0] += fl.vertexCount;
        sums[1] += fl.indexCount;
        sums[2] += floorPolygons;
        sums[3] += floorRegions;
        sums[4] += floorEdges;
        const uint64_t blockBytes = uint64_t(fl.gridWords) * 4;
        if (gridOffset + blockBytes > total) return Refuse("cell-grid block runs past the image");
        const uint8_t* block = image + gridOffset;
        const uint64_t headBytes = stored ? kNavStoredGridHeadBytes : sizeof(NavCompactGridHead);
        if (blockBytes < headBytes) return Refuse("cell-grid block shorter than its head");
        const NavCompactGridHead head = ReadAt<NavCompactGridHead>(block);
        if (head.columns < 0 || head.rows < 0 || !PositiveFinite(head.cellWidth) || !PositiveFinite(head.cellDepth))
            return Refuse("bad cell-grid dimensions");
        const uint64_t need = stored ? NavStoredGridBlockSize(head.columns, head.rows, floorPolygons)
                                     : NavGridBlockSize(head.columns, head.rows, floorPolygons);
        if (need > blockBytes) return Refuse("cell-grid sets run past their block");
        if (stored && ReadAt<int32_t>(block + kNavStoredWordsPerSet) != int32_t(WordsPerSet(floorPolygons)))
            return Refuse("stored words per set do not match the floor's polygons");
        gridOffset += blockBytes;
    }
    if (sums[0] > h.vertexCount || sums[1] > h.indexCount || sums[2] > h.polygonCount || sums[3] > h.regionCount ||
        sums[4] > h.edgeCount)
        return Refuse("floor counts exceed the tables");
    if (h.attributeRecordWords != 0 && h.attributeRecordCount > 0) {
        const uint64_t end = t.gridData + uint64_t(h.attributeStart) * 4 +
                             uint64_t(h.attributeRecordWords) * 4 * uint64_t(h.attributeRecordCount);
        if (end > total) return Refuse("attribute table runs past the image");
    }

    const auto* indices = reinterpret_cast<const int32_t*>(image + t.indices);
    for (int32_t i = 0; i < h.indexCount; ++i)
        if (!InRange(indices[i], h.vertexCount)) return Refuse("vertex index out of range");
    const auto* neighbours = reinterpret_cast<const int32_t*>(image + t.neighbours);
    for (int32_t i = 0; i < h.neighbourCount; ++i)
        if (!NoneOrInRange(static_cast<int16_t>(neighbours[i] & 0xFFFF), h.polygonCount))
            return Refuse("neighbour entry out of range");
    const auto* regions = reinterpret_cast<const NavRegion*>(image + t.regions);
    const auto* polygons = reinterpret_cast<const NavPolygon*>(image + t.polygons);
    for (int32_t p = 0; p < h.polygonCount; ++p) {
        const NavPolygon& poly = polygons[p];
        if (poly.cornerCount < 3) return Refuse("polygon with fewer than three corners");
        if (!FitsRun(poly.firstIndex, poly.cornerCount, h.indexCount) ||
            !FitsRun(poly.firstNeighbour, poly.cornerCount, h.neighbourCount))
            return Refuse("polygon corners run past their tables");
        if (!NoneOrInRange(poly.region, h.regionCount)) return Refuse("polygon region out of range");
        if (poly.region >= 0) {
            const NavRegion& r = regions[poly.region];
            if (p < r.firstPolygon || p >= r.firstPolygon + r.polygonCount)
                return Refuse("polygon outside the chain of its region");
        }
    }
    for (int32_t r = 0; r < h.regionCount; ++r) {
        const NavRegion& reg = regions[r];
        if (reg.polygonCount < 1 || !FitsRun(reg.firstPolygon, reg.polygonCount, h.polygonCount))
            return Refuse("region polygons out of range");
        if (!FitsRun(reg.firstPoint, reg.polygonCount - 1, h.regionPointCount))
            return Refuse("region points out of range");
        if (!FitsRun(reg.firstEdgeRef, reg.edgeRefCount, h.edgeRefCount))
            return Refuse("region edge references out of range");
    }
    const auto* edges = reinterpret_cast<const NavEdge*>(image + t.edges);
    int32_t previousLink = 0;
    for (int32_t e = 0; e < h.edgeCount; ++e) {
        const NavEdge& edge = edges[e];
        if (!NoneOrInRange(edge.polygon0, h.polygonCount) || !NoneOrInRange(edge.polygon1, h.polygonCount))
            return Refuse("edge polygon out of range");
        if (!NoneOrInRange(edge.linkedEdge, h.edgeCount)) return Refuse("linked edge out of range");
        if (edge.firstLink < previousLink || edge.firstLink > h.edgeLinkCount)
            return Refuse("edge links out of order or range");
        previousLink = edge.firstLink;
        if (!InRange(edge.vertexA, h.vertexCount) || !InRange(edge.vertexB, h.vertexCount))
            return Refuse("edge vertex out of range");
    }
    const auto* refs = reinterpret_cast<const NavRegionEdgeRef*>(image + t.edgeRefs);
    for (int32_t i = 0; i < h.edgeRefCount; ++i)
        if (!InRange(refs[i].edge, h.edgeCount)) return Refuse("region edge reference out of range");
    // The search walks a region's chain from the polygon an edge reference names: that
    // polygon must lie in the region.
    for (int32_t r = 0; r < h.regionCount; ++r) {
        const NavRegion& reg = regions[r];
        for (int32_t i = 0; i < reg.edgeRefCount; ++i) {
            const NavRegionEdgeRef& ref = refs[reg.firstEdgeRef + i];
            const NavEdge& edge = edges[ref.edge];
            const int32_t polygon = (ref.side & 1) ? edge.polygon1 : edge.polygon0;
            if (polygon < reg.firstPolygon || polygon >= reg.firstPolygon + reg.polygonCount)
                return Refuse("region edge reference names a polygon outside the region");
        }
    }
    const auto* links = reinterpret_cast<const NavEdgeLink*>(image + t.links);
    for (int32_t i = 0; i < h.edgeLinkCount; ++i) {
        if (!NoneOrInRange(links[i].region, h.regionCount)) return Refuse("edge link region out of range");
        if (!InRange(static_cast<int16_t>(links[i].otherEdge & 0xFFFF), h.edgeCount))
            return Refuse("edge link target out of range");
    }
    return true;
}

void NavMesh::BindTables(uint8_t* image) {
    m_header = reinterpret_cast<NavMeshHeader*>(image);
    m_floorCount = static_cast<int8_t>(m_header->floorCount & 0xFF);
    m_polygonCount = m_header->polygonCount;
    m_edgeCount = m_header->edgeCount;
    m_regionCount = m_header->regionCount;
    const TableOffsets t = ComputeOffsets(*m_header, m_floorCount);
    m_floors = reinterpret_cast<NavFloor*>(image + t.floors);
    m_vertices = reinterpret_cast<NavVertex*>(image + t.vertices);
    m_indices = reinterpret_cast<int32_t*>(image + t.indices);
    m_neighbours = reinterpret_cast<int32_t*>(image + t.neighbours);
    m_polygons = reinterpret_cast<NavPolygon*>(image + t.polygons);
    m_regions = reinterpret_cast<NavRegion*>(image + t.regions);
    m_regionPoints = reinterpret_cast<NavRegionPoint*>(image + t.regionPoints);
    m_edges = reinterpret_cast<NavEdge*>(image + t.edges);
    m_edgeRefs = reinterpret_cast<NavRegionEdgeRef*>(image + t.edgeRefs);
    m_links = reinterpret_cast<NavEdgeLink*>(image + t.links);
    m_gridData = image + t.gridData;
    m_attributes = (m_header->attributeRecordWords != 0 && m_header->attributeRecordCount > 0)
                       ? reinterpret_cast<uint32_t*>(m_gridData + uint64_t(m_header->attributeStart) * 4)
                       : nullptr;
}

bool NavMesh::Bind(void* image) {
    if (image == nullptr || m_allocator == nullptr) return false;
    auto* bytes = static_cast<uint8_t*>(image);
    if (!CheckImage(bytes)) return false;
    BindTables(bytes);
    const bool stored = m_header->version == kNavVersionStored;

    // Relocate stored blocks: their descriptors are rewritten to point into this image.
    uint64_t descriptorCount = 0;
    uint8_t* block = m_gridData;
    for (int32_t f = 0; f < m_floorCount; ++f) {
        const NavCompactGridHead head = ReadAt<NavCompactGridHead>(block);
        const int32_t polygons = static_cast<int16_t>(m_floors[f].polygonCount & 0xFFFF);
        const uint32_t wps = WordsPerSet(polygons);
        const uint64_t sets = uint64_t(head.columns) + uint64_t(head.rows);
        descriptorCount += sets;
        if (stored) {
            auto* words = reinterpret_cast<uint32_t*>(block + kNavStoredGridHeadBytes);
            uint8_t* descriptors = block + kNavStoredGridHeadBytes + (sets + 2) * wps * 4;
            uint8_t* rowDescriptors = descriptors + uint64_t(head.columns) * kNavStoredDescriptorBytes;
            std::memcpy(block + kNavStoredColumnsPointer, &descriptors, 8);
            std::memcpy(block + kNavStoredRowsPointer, &rowDescriptors, 8);
            std::memcpy(block + kNavStoredSelfPointer, &block, 8);
            for (uint64_t s = 0; s < sets; ++s)
                WriteDescriptor(descriptors + s * kNavStoredDescriptorBytes, words + s * wps, uint16_t(polygons),
                                uint16_t(wps));
            for (uint64_t s = 0; s < 2; ++s) {
                uint32_t* spare = words + (sets + s) * wps;
                std::memset(spare, 0, uint64_t(wps) * 4);
                WriteDescriptor(block + kNavStoredSpareSets + s * kNavStoredDescriptorBytes, spare,
                                uint16_t(polygons), uint16_t(wps));
            }
        }
        block += uint64_t(m_floors[f].gridWords) * 4;
    }

    const uint64_t bytesNeeded =
        sizeof(NavCellGrid) * uint64_t(m_floorCount) + sizeof(CBitSet) * descriptorCount + 1;
    void* grids = m_allocator->Allocate(bytesNeeded, kTag);
    if (grids == nullptr) {
        m_header = nullptr;
        return Refuse("no memory for the cell-grid descriptors");
    }
    m_grids = static_cast<NavCellGrid*>(grids);
    auto* sets = reinterpret_cast<CBitSet*>(m_grids + m_floorCount);
    block = m_gridData;
    for (int32_t f = 0; f < m_floorCount; ++f) {
        NavCellGrid* grid = new (m_grids + f) NavCellGrid();
        const NavCompactGridHead head = ReadAt<NavCompactGridHead>(block);
        const int32_t polygons = static_cast<int16_t>(m_floors[f].polygonCount & 0xFFFF);
        const uint32_t wps = WordsPerSet(polygons);
        grid->columns = head.columns;
        grid->rows = head.rows;
        grid->cellWidth = head.cellWidth;
        grid->cellDepth = head.cellDepth;
        auto* words = reinterpret_cast<uint32_t*>(block + (stored ? kNavStoredGridHeadBytes : 16));
        grid->columnSets = sets;
        grid->rowSets = sets + head.columns;
        const uint64_t count = uint64_t(head.columns) + uint64_t(head.rows);
        for (uint64_t s = 0; s < count; ++s) {
            CBitSet* set = new (sets + s) CBitSet();
            if (polygons > 0) set->Attach(uint32_t(polygons), words + s * wps);
        }
        sets += count;
        block += uint64_t(m_floors[f].gridWords) * 4;
    }
    return true;
}

void NavMesh::Release() {
    if (m_allocator == nullptr) return;
    if (m_grids != nullptr) m_allocator->Free(m_grids);
    if (m_header != nullptr) m_allocator->Free(m_header);
    m_grids = nullptr;
    m_header = nullptr;
    m_allocator = nullptr;
}

void NavMesh::ReleaseDescriptors() {
    if (m_allocator != nullptr && m_grids != nullptr) m_allocator->Free(m_grids);
    m_grids = nullptr;
    m_header = nullptr;
}

const void* NavMesh::AttributeRecord(int32_t index) const {
    if (m_attributes == nullptr || index < 0 || index >= m_header->attributeRecordCount) return nullptr;
    return m_attributes + uint64_t(index) * m_header->attributeRecordWords;
}

float NavMesh::PolygonHeightAt(int32_t polygon, float x, float z) const {
    if (polygon < 0 || polygon >= m_polygonCount) return FLT_MAX;
    const NavPolygon& p = m_polygons[polygon];
    const NavVertex& v = Corner(polygon, 0);
    return p.height - ((z - v.z) * p.nz + (x - v.x) * p.nx) / p.ny;
}

int16_t NavMesh::FloorPolygonBase(int32_t floor) const {
    int32_t sum = 0;
    for (int32_t f = 0; f < floor && f < m_floorCount; ++f) sum += static_cast<int16_t>(m_floors[f].polygonCount);
    return static_cast<int16_t>(sum);
}

int32_t NavMesh::FloorVertexBase(int32_t floor) const {
    int32_t sum = 0;
    for (int32_t f = 0; f < static_cast<int8_t>(floor) && f < m_floorCount; ++f) sum += m_floors[f].vertexCount;
    return sum;
}

int32_t NavMesh::FloorRegionBase(int32_t floor) const {
    int32_t sum = 0;
    for (int32_t f = 0; f < floor && f < m_floorCount; ++f) sum += static_cast<int16_t>(m_floors[f].regionCount);
    return sum;
}

int32_t NavMesh::FloorEdgeBase(int32_t floor) const {
    int32_t sum = 0;
    for (int32_t f = 0; f < floor && f < m_floorCount; ++f) sum += static_cast<int16_t>(m_floors[f].edgeCount);
    return sum;
}

namespace nav_mesh_bind {
template <class Count>
int32_t FloorOfIndex(const NavFloor* floors, int32_t floorCount, int32_t index, Count count) {
    if (index < 0) return -1;
    int32_t sum = 0;
    for (int32_t f = 0; f < floorCount; ++f) {
        sum += count(floors[f]);
        if (index < sum) return f;
    }
    return -1;
}
} // namespace nav_mesh_bind

int32_t NavMesh::PolygonFloor(int32_t polygon) const {
    return FloorOfIndex(m_floors, m_floorCount, polygon,
                        [](const NavFloor& f) { return int32_t(static_cast<int16_t>(f.polygonCount)); });
}

int32_t NavMesh::EdgeFloor(int32_t edge) const {
    return FloorOfIndex(m_floors, m_floorCount, edge,
                        [](const NavFloor& f) { return int32_t(static_cast<int16_t>(f.edgeCount)); });
}

int32_t NavMesh::RegionFloor(int32_t region) const {
    return FloorOfIndex(m_floors, m_floorCount, region,
                        [](const NavFloor& f) { return int32_t(static_cast<int16_t>(f.regionCount)); });
}

void NavMesh::CopyFloorVertices(NavVertex* destination, int32_t floor) const {
    if (floor < 0) {
        std::memcpy(destination, m_vertices, sizeof(NavVertex) * uint64_t(m_header->vertexCount));
        return;
    }
    if (!FloorInRange(floor)) return;
    std::memcpy(destination, m_vertices + FloorVertexBase(floor), sizeof(NavVertex) * uint64_t(m_floors[floor].vertexCount));
}

void NavMesh::ComputeVertexPositions(float* destination, int32_t floor) const {
    int32_t vertexBase = 0, vertexCount = m_header->vertexCount, polygonBase = 0, polygonCount = m_polygonCount;
    if (floor >= 0) {
        if (!FloorInRange(floor)) return;
        vertexBase = FloorVertexBase(floor);
        vertexCount = m_floors[floor].vertexCount;
        polygonBase = FloorPolygonBase(floor);
        polygonCount = static_cast<int16_t>(m_floors[floor].polygonCount);
    }
    for (int32_t v = 0; v < vertexCount; ++v) {
        destination[v * 4 + 0] = 0.0f;  // sum
        destination[v * 4 + 1] = 0.0f;  // count
    }
    for (int32_t p = polygonBase; p < polygonBase + polygonCount; ++p) {
        for (int32_t c = 0; c < m_polygons[p].cornerCount; ++c) {
            const int32_t v = m_indices[m_polygons[p].firstIndex + c] - vertexBase;
            if (v < 0 || v >= vertexCount) continue;
            const NavVertex& vx = m_vertices[v + vertexBase];
            destination[v * 4 + 0] += PolygonHeightAt(p, vx.x, vx.z);
            destination[v * 4 + 1] += 1.0f;
        }
    }
    for (int32_t v = 0; v < vertexCount; ++v) {
        const float sum = destination[v * 4 + 0];
        const float count = destination[v * 4 + 1];
        const NavVertex& vx = m_vertices[v + vertexBase];
        destination[v * 4 + 0] = vx.x;
        destination[v * 4 + 1] = count > 0.0f ? sum / count : 0.0f;
        destination[v * 4 + 2] = vx.z;
        destination[v * 4 + 3] = 1.0f;
    }
}

uint32_t NavMesh::TriangleIndexCount(int32_t floor) const {
    int32_t first = 0, count = m_polygonCount;
    if (floor >= 0) {
        if (!FloorInRange(floor)) return 0;
        first = FloorPolygonBase(floor);
        count = static_cast<int16_t>(m_floors[floor].polygonCount);
    }
    uint32_t total = 0;
    for (int32_t p = first; p < first + count; ++p) total += 3u * uint32_t(m_polygons[p].cornerCount) - 6u;
    return total;
}

void NavMesh::PolygonBounds(int32_t polygon, float bounds[4]) const {
    bounds[0] = FLT_MAX;
    bounds[1] = -FLT_MAX;
    bounds[2] = FLT_MAX;
    bounds[3] = -FLT_MAX;
    for (int32_t c = 0; c < m_polygons[polygon].cornerCount; ++c) {
        const NavVertex& v = Corner(polygon, c);
        bounds[0] = std::fmin(bounds[0], v.x);
        bounds[1] = std::fmax(bounds[1], v.x);
        bounds[2] = std::fmin(bounds[2], v.z);
        bounds[3] = std::fmax(bounds[3], v.z);
    }
}

} // namespace jxgl
