// Height grid images, the shared height data and its point queries.
#include "engine/physics/grid/height_grid_data.h"

#include "engine/core/memory/memory_allocator.h"
#include "engine/file/stream/input_stream.h"
#include "engine/physics/geometry/geometry_vector.h"
#include "engine/physics/geometry/primitive_setup.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <new>

namespace jxgl {

static_assert(sizeof(HeightGridData) % 16 == 0, "the image follows the runtime fields 16-byte aligned");

namespace height_grid_data {

// Loaded file images carry category 28.
constexpr SAllocTag kImageTag{28, 0, nullptr};
constexpr uint32_t kRawMask = 0xFFFFFF00u;
constexpr double kLargestRaw = 16777215.0;

// Truncates toward zero into 0..2^24 − 1; NaN gives 0.
uint32_t RawFromQuotient(float q) {
    if (!(q > 0.0f)) return 0;
    const double t = std::trunc(double(q));
    return t >= kLargestRaw ? 0xFFFFFFu : uint32_t(t);
}

// ⌊g / cellSize⌋ for g ≥ 0, else 0; a quotient past the 32-bit range counts as the most
// negative integer; the result clamped to 0..count − 1.
int CellIndex(float g, float cellSize, int count) {
    int index = 0;
    if (g >= 0.0f) {
        const float q = std::floor(g / cellSize);
        index = q < 2147483648.0f ? int(q) : INT_MIN;
    }
    if (index < 0) index = 0;
    if (index > count - 1) index = count - 1;
    return index;
}

uint64_t ImageBytes(uint32_t columns, uint32_t rows) {
    return 32u + 4u * (uint64_t(columns) + 1) * (uint64_t(rows) + 1);
}

void InitData(HeightGridData* data, IMemoryAllocator* allocator) {
    HeightGridImageHeader& h = data->Header();
    data->allocator = allocator;
    data->heightRange = h.maxHeight - h.minHeight;
    data->heightScale = data->heightRange * kHeightGridRawStep;
    data->extentX = float(h.columns) * h.cellSize;
    data->extentZ = float(h.rows) * h.cellSize;
    data->offsetX = data->offsetY = data->offsetZ = 0.0f;
}

// Room for the runtime fields and the image, the object made in it with one reference.
HeightGridData* Allocate(const HeightGridImageHeader& header, IMemoryAllocator* allocator) {
    void* memory = allocator->AllocateAligned(sizeof(HeightGridData) + header.size, 16, kImageTag);
    if (memory == nullptr) return nullptr;
    HeightGridData* data = new (memory) HeightGridData();
    data->IncrementRefCount();
    std::memcpy(&data->Header(), &header, sizeof(header));
    return data;
}

void Free(HeightGridData* data, IMemoryAllocator* allocator) {
    data->~HeightGridData();
    allocator->Free(data);
}

S_FLOAT_VECTOR4 LatticePoint(const HeightGridData& data, int c, int r) {
    const float s = data.Header().cellSize;
    return {float(c) * s, HeightGridSampleHeightAt(data, c, r), float(r) * s, 1.0f};
}

} // namespace height_grid_data

void HeightGridData::OnFinalRelease() { height_grid_data::Free(this, allocator); }

// --- loading --------------------------------------------------------------------------------

bool HeightGridHeaderIsValid(const HeightGridImageHeader& header) {
    if (std::memcmp(header.magic, "_MHJ", 4) != 0 || std::memcmp(header.version, "0100", 4) != 0) return false;
    if (header.columns == 0 || header.rows == 0) return false;
    if (!(header.cellSize > 0.0f) || !std::isfinite(header.cellSize)) return false;
    return uint64_t(header.size) == height_grid_data::ImageBytes(header.columns, header.rows);
}

HeightGridData* LoadHeightGridData(IInputStream& stream, IMemoryAllocator* allocator) {
    if (allocator == nullptr) return nullptr;
    HeightGridImageHeader header;
    if (stream.ReadBytes(&header, 0, sizeof(header)) != sizeof(header)) return nullptr;
    if (!HeightGridHeaderIsValid(header)) return nullptr;
    HeightGridData* data = height_grid_data::Allocate(header, allocator);
    if (data == nullptr) return nullptr;
    const uint64_t sampleBytes = uint64_t(header.size) - sizeof(header);
    if (stream.ReadBytes(data->Samples(), 0, sampleBytes) != sampleBytes) {
        height_grid_data::Free(data, allocator);
        return nullptr;
    }
    height_grid_data::InitData(data, allocator);
    return data;
}

HeightGridData* CreateHeightGridData(const void* image, uint64_t bytes, IMemoryAllocator* allocator) {
    if (allocator == nullptr || image == nullptr || bytes < sizeof(HeightGridImageHeader)) return nullptr;
    HeightGridImageHeader header;
    std::memcpy(&header, image, sizeof(header));
    if (!HeightGridHeaderIsValid(header) || header.size > bytes) return nullptr;
    HeightGridData* data = height_grid_data::Allocate(header, allocator);
    if (data == nullptr) return nullptr;
    std::memcpy(data->Samples(), static_cast<const uint8_t*>(image) + sizeof(header), header.size - sizeof(header));
    height_grid_data::InitData(data, allocator);
    return data;
}

void HeightGridRefresh(HeightGrid& grid) {
    const HeightGridData& d = *grid.data;
    grid.offsetX = d.offsetX;
    grid.offsetY = d.offsetY;
    grid.offsetZ = d.offsetZ;
    grid.extentX = d.extentX;
    grid.extentZ = d.extentZ;
    grid.maxHeight = d.Header().maxHeight;
    grid.minHeight = d.Header().minHeight;
}

void HeightGridAttach(HeightGrid& grid, HeightGridData* data) {
    grid.data = data;
    HeightGridRefresh(grid);
}

// --- samples and range --------------------------------------------------------------------

float HeightGridSampleHeightAt(const HeightGridData& data, int c, int r) {
    const uint32_t raw = data.SampleWord(c, r) >> 8;
    return float(raw) * data.heightScale + data.Header().minHeight;
}

bool HeightGridSetSampleHeight(HeightGrid& grid, int c, int r, float height) {
    HeightGridData& data = *grid.data;
    const HeightGridImageHeader& h = data.Header();
    if (c < 0 || c > h.columns || r < 0 || r > h.rows) return false;
    if (!(height >= h.minHeight && height <= h.maxHeight)) return false;
    const uint32_t raw = height_grid_data::RawFromQuotient((height - h.minHeight) / data.heightScale);
    uint32_t& word = data.Samples()[c + r * (h.columns + 1)];
    word = (word & ~height_grid_data::kRawMask) | (raw << 8);
    return true;
}

bool HeightGridSetHeightRange(HeightGrid& grid, float newMax, float newMin) {
    if (!std::isfinite(newMax) || !std::isfinite(newMin) || !(newMin < newMax)) return false;
    HeightGridData& data = *grid.data;
    HeightGridImageHeader& h = data.Header();
    const float newScale = (newMax - newMin) * kHeightGridRawStep;
    const uint64_t count = (uint64_t(h.columns) + 1) * (uint64_t(h.rows) + 1);
    uint32_t* samples = data.Samples();
    for (uint64_t i = 0; i < count; ++i) {
        // The data's own minimum: the record's copy may be stale.
        const float height = float(samples[i] >> 8) * data.heightScale + h.minHeight;
        const uint32_t raw = height_grid_data::RawFromQuotient((height - newMin) / newScale);
        samples[i] = (samples[i] & ~height_grid_data::kRawMask) | (raw << 8);
    }
    h.maxHeight = newMax;
    h.minHeight = newMin;
    data.heightRange = newMax - newMin;
    data.heightScale = newScale;
    HeightGridRefresh(grid);
    return true;
}

// --- placement and bounds -----------------------------------------------------------------

void HeightGridScale(HeightGrid& grid, const S_FLOAT_VECTOR4& factors) {
    HeightGridData& data = *grid.data;
    HeightGridImageHeader& h = data.Header();
    h.cellSize *= factors.x;
    h.minHeight *= factors.y;
    h.maxHeight *= factors.y;
    data.heightRange = h.maxHeight - h.minHeight;
    data.heightScale = data.heightRange * kHeightGridRawStep;
    data.extentX = float(h.columns) * h.cellSize;
    data.extentZ = float(h.rows) * h.cellSize;
    data.offsetX *= factors.x;
    data.offsetZ *= factors.z;
    HeightGridRefresh(grid);
}

void HeightGridSetCentre(HeightGrid& grid, const S_FLOAT_VECTOR4& point) {
    HeightGridData& data = *grid.data;
    data.offsetX = data.extentX * 0.5f - point.x;
    data.offsetY = (data.Header().maxHeight + data.Header().minHeight) * 0.5f - point.y;
    data.offsetZ = data.extentZ * 0.5f - point.z;
    HeightGridRefresh(grid);
}

S_FLOAT_VECTOR4 HeightGridGetCentre(const HeightGrid& grid) {
    return {grid.extentX * 0.5f - grid.offsetX, (grid.maxHeight + grid.minHeight) * 0.5f - grid.offsetY,
            grid.extentZ * 0.5f - grid.offsetZ, 0.0f};
}

Aabb HeightGridGetLocalBounds(const HeightGrid& grid) {
    return {{grid.extentX - grid.offsetX, grid.maxHeight - grid.offsetY, grid.extentZ - grid.offsetZ, 0.0f},
            {-grid.offsetX, grid.minHeight - grid.offsetY, -grid.offsetZ, 0.0f}};
}

Obb HeightGridGetBoundingObb(const HeightGrid& grid) { return ObbFromAabb(HeightGridGetLocalBounds(grid)); }

// --- cells and triangles ------------------------------------------------------------------

void HeightGridCellOfPoint(const HeightGridData& data, float gx, float gz, int* c, int* r) {
    const HeightGridImageHeader& h = data.Header();
    *c = height_grid_data::CellIndex(gx, h.cellSize, h.columns);
    *r = height_grid_data::CellIndex(gz, h.cellSize, h.rows);
}

Triangle HeightGridBuildCellTriangle(const HeightGridData& data, int c, int r, int selector) {
    // (column, row) offsets of each selector's vertices, in stored order.
    static const int kVertices[4][3][2] = {{{0, 0}, {0, 1}, {1, 0}},
                                           {{1, 1}, {1, 0}, {0, 1}},
                                           {{0, 1}, {1, 1}, {0, 0}},
                                           {{1, 0}, {0, 0}, {1, 1}}};
    const auto& v = kVertices[selector & 3];
    Triangle tri{};
    tri.a = height_grid_data::LatticePoint(data, c + v[0][0], r + v[0][1]);
    tri.b = height_grid_data::LatticePoint(data, c + v[1][0], r + v[1][1]);
    tri.c = height_grid_data::LatticePoint(data, c + v[2][0], r + v[2][1]);
    return tri;
}

void HeightGridCellTriangles(const HeightGridData& data, int c, int r, Triangle out[2]) {
    const int first = (data.SampleWord(c, r) & 0xFF) != 0 ? 2 : 0;
    for (int i = 0; i < 2; ++i) {
        out[i] = HeightGridBuildCellTriangle(data, c, r, first + i);
        TriangleUpdatePlane(out[i]);
    }
}

bool HeightGridCellFeature(const HeightGridData& data, HeightGridCellFeatureQuery& feature) {
    const HeightGridImageHeader& h = data.Header();
    if (feature.selector < 0 || feature.selector > 3) return false;
    const uint64_t c = feature.cellIndex % h.columns, r = feature.cellIndex / h.columns;
    if (r >= h.rows) return false;
    static const int kCorners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int i = 0; i < 4; ++i) {
        const S_FLOAT_VECTOR4 g = height_grid_data::LatticePoint(data, int(c) + kCorners[i][0], int(r) + kCorners[i][1]);
        feature.corners[i] = {g.x - data.offsetX, g.y - data.offsetY, g.z - data.offsetZ, 1.0f};
    }
    static const int kPlaneCorners[4][3] = {{0, 1, 3}, {3, 1, 2}, {0, 1, 2}, {0, 2, 3}};
    const auto& k = kPlaneCorners[feature.selector];
    feature.plane = PlaneThroughPoints(feature.corners[k[0]], feature.corners[k[1]], feature.corners[k[2]]);
    return true;
}

// --- surface height -----------------------------------------------------------------------

float HeightGridSampleHeight(const HeightGridData& data, float x, float z) {
    const float gx = x + data.offsetX, gz = z + data.offsetZ;
    int c = 0, r = 0;
    HeightGridCellOfPoint(data, gx, gz, &c, &r);
    const float s = data.Header().cellSize;
    const float u = std::fmod(gx, s), v = std::fmod(gz, s);
    const float h00 = HeightGridSampleHeightAt(data, c, r), h10 = HeightGridSampleHeightAt(data, c + 1, r);
    const float h01 = HeightGridSampleHeightAt(data, c, r + 1), h11 = HeightGridSampleHeightAt(data, c + 1, r + 1);
    float h;
    if ((data.SampleWord(c, r) & 0xFF) == 0) {
        if (u + v >= s) {
            h = h11 + ((s - v) / s) * (h10 - h11) + ((s - u) / s) * (h01 - h11);
        } else {
            h = h00 + (u / s) * (h10 - h00) + (v / s) * (h01 - h00);
        }
    } else if (u <= v) {
        h = h01 + (u / s) * (h11 - h01) + ((s - v) / s) * (h00 - h01);
    } else {
        h = h10 + ((s - u) / s) * (h00 - h10) + (v / s) * (h11 - h10);
    }
    return h - data.offsetY;
}

bool HeightGridPointBelowSurface(const HeightGrid& grid, const S_FLOAT_VECTOR4& p) {
    return HeightGridSampleHeight(*grid.data, p.x, p.z) >= p.y;
}

uint64_t HeightGridFeatureVertices(ShapeFeatureQuery& query, const HeightGrid& grid) {
    query.count = 0;
    if (FeatureKeyType(query.feature) != kFeatureGridCell) return 0;
    HeightGridCellFeatureQuery cell{};
    cell.cellIndex = query.feature >> 8 & 0x1FFFFFF;
    cell.selector = int32_t(query.feature >> 33 & 0xF);
    if (!HeightGridCellFeature(*grid.data, cell)) return 0;
    for (int k = 0; k < 4; ++k) query.points[k] = cell.corners[k];
    query.faceNormal = {cell.plane.nx, cell.plane.ny, cell.plane.nz, cell.plane.d};
    return query.count = 4;
}

} // namespace jxgl
