// Navigation world creation inside a memory budget, teardown, edge states, the search
// circle and the world-level forms of the mesh walks and lookups.

#include "engine/ai/nav/world/nav_world.h"

#include "engine/core/base/debug_print.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/services/core_services.h"
#include "engine/file/stream/input_stream.h"

#include <cstring>
#include <new>

namespace jxgl {

namespace nav_world {

constexpr SAllocTag kTag{kNavAllocRequester, 0, nullptr};
constexpr uint64_t kPageSize = 256;
constexpr uint32_t kBlocksPerPage = 32;


NavMeshHeader HeaderOf(const void* image) {
    NavMeshHeader h;
    std::memcpy(&h, image, sizeof(h));
    return h;
}

// Counts of an image as the world uses them, never negative.
uint64_t Polygons(const NavMeshHeader& h) { return h.polygonCount < 0 ? 0 : uint64_t(h.polygonCount); }
uint64_t Edges(const NavMeshHeader& h) { return h.edgeCount < 0 ? 0 : uint64_t(h.edgeCount); }
uint64_t Regions(const NavMeshHeader& h) { return h.regionCount < 0 ? 0 : uint64_t(h.regionCount); }

IMemoryAllocator* DefaultAllocator(IMemoryAllocator* allocator) {
    if (allocator != nullptr) return allocator;
    CCoreServices* services = EngineServices();
    return services == nullptr ? nullptr : services->GetAllocator();
}

uint64_t FreeBytes(IMemoryAllocator* allocator) {
    const uint64_t size = allocator->GetHeapSize();
    const uint64_t used = allocator->GetUsedSize();
    return size > used ? size - used : 0;
}

} // namespace nav_world

using namespace nav_world;

// At least the 2096 bytes budgets have always counted for the world and its handle.
uint64_t NavWorldHeaderBytes() { return (sizeof(NavWorld) > 2096 ? sizeof(NavWorld) + 15 : 2096) & ~uint64_t(15); }

uint64_t NavWorldFixedBytes(const void* image) {
    const NavMeshHeader h = HeaderOf(image);
    // Two searches: entries (12 bytes) and open-heap indices (4 bytes) per entry.
    return 32 * (Edges(h) + 2) + 4 * Edges(h) + 16 * Polygons(h);
}

uint64_t NavSearchEntryBytes(const void* image) { return 12 * (Edges(HeaderOf(image)) + 2); }

uint64_t NavWorldPoolBytes(const void* image, const NavCreateParams& params, uint64_t pageSize, uint32_t perPage) {
    const NavMeshHeader h = HeaderOf(image);
    const uint64_t paths = uint64_t(params.maxPaths < 0 ? 0 : params.maxPaths) + 1;
    const uint64_t obstacles = uint64_t(params.maxObstacles < 0 ? 0 : params.maxObstacles);
    const uint64_t n = uint64_t(NavPoolPagesFor(32, paths, pageSize, perPage)) +
                       NavPoolPagesFor(32, paths * (Regions(h) + Polygons(h)), pageSize, perPage) +
                       NavPoolPagesFor(128, obstacles, pageSize, perPage) +
                       2ull * NavPoolPagesFor(16, Polygons(h) * obstacles, pageSize, perPage);
    return pageSize * n + ((n + 31) / 32 - 1) * 4 + 32 + 12;
}

void* NavLoadMeshImage(IInputStream& stream, IMemoryAllocator* allocator) {
    allocator = DefaultAllocator(allocator);
    if (allocator == nullptr) return nullptr;
    uint8_t header[sizeof(NavMeshHeader)];
    if (stream.ReadBytes(header, 0, sizeof(header)) != sizeof(header)) return nullptr;
    const NavMeshHeader h = HeaderOf(header);
    if (h.totalSize < sizeof(NavMeshHeader)) {
        DebugPrintf("navigation mesh refused: total size %u below the header\n", h.totalSize);
        return nullptr;
    }
    auto* image = static_cast<uint8_t*>(allocator->Allocate(h.totalSize, kTag));
    if (image == nullptr) return nullptr;
    const uint64_t rest = uint64_t(h.totalSize) - sizeof(header);
    if (stream.ReadBytes(image, sizeof(header), rest) != rest) {
        allocator->Free(image);
        return nullptr;
    }
    std::memcpy(image, header, sizeof(header));
    return image;
}

NavWorldHandle NavCreateWorld(void* image, const NavCreateParams& params, IMemoryAllocator* allocator) {
    allocator = DefaultAllocator(allocator);
    if (allocator == nullptr || image == nullptr) return nullptr;
    const NavMeshHeader h = HeaderOf(image);
    if (h.totalSize < sizeof(NavMeshHeader)) return nullptr;
    const uint64_t available = FreeBytes(allocator);
    uint64_t fixed = NavWorldFixedBytes(image);
    if (params.polygonBoxes != 0) fixed += 16 * Polygons(h);
    const uint64_t header = NavWorldHeaderBytes();
    uint64_t pool = 0;
    if (params.memoryBudget > 0) {
        const uint64_t budget = uint64_t(params.memoryBudget);
        if (budget <= uint64_t(h.totalSize) + header + fixed) return nullptr;
        pool = budget - h.totalSize - fixed - header;
    } else {
        pool = NavWorldPoolBytes(image, params, kPageSize, kBlocksPerPage);
    }
    // Sized in 64 bits: no count of the image can wrap the total.
    const uint64_t total = header + fixed + pool;
    if (!(total < available)) return nullptr;
    void* block = allocator->Allocate(total, kTag);
    if (block == nullptr) return nullptr;
    auto* world = new (block) NavWorld();
    if (!world->Setup(allocator, image, block, total, params, pool)) {
        world->~NavWorld();
        allocator->Free(block);
        return nullptr;
    }
    return world->Handle();
}

NavWorldHandle NavCreateWorldFromStream(IInputStream& stream, const NavCreateParams& params,
                                        IMemoryAllocator* allocator) {
    allocator = DefaultAllocator(allocator);
    void* image = NavLoadMeshImage(stream, allocator);
    if (image == nullptr) return nullptr;
    NavWorldHandle handle = NavCreateWorld(image, params, allocator);
    if (handle == nullptr) allocator->Free(image);
    return handle;
}

NavWorld::NavWorld() {
    m_mesh.Clear();
    m_queue.Reset();
    std::memset(detourScratch, 0, sizeof(detourScratch));
}

NavWorld::~NavWorld() {
    m_queue.Reset();
    m_pool.ReleaseAll();
    m_searchA.Reset();
    m_searchB.Reset();
    m_pool.Reset();
    m_queue.Reset();
}

bool NavWorld::Setup(IMemoryAllocator* allocator, void* image, void* block, uint64_t total,
                     const NavCreateParams& params, uint64_t poolBytes) {
    m_allocator = allocator;
    m_mesh.SetAllocator(m_allocator);
    strictClearance = 0;
    if (!m_mesh.Bind(image)) {
        m_mesh.Clear();
        return false;
    }
    const uint64_t polygons = uint64_t(m_mesh.PolygonCount());
    const uint64_t edges = uint64_t(m_mesh.EdgeCount());
    auto* cursor = static_cast<uint8_t*>(block) + NavWorldHeaderBytes();
    uint64_t remaining = total - NavWorldHeaderBytes();
    auto carve = [&](uint64_t bytes) -> uint8_t* {
        if (!(remaining > bytes)) return nullptr;
        uint8_t* part = cursor;
        std::memset(part, 0, bytes);
        cursor += bytes;
        remaining -= bytes;
        return part;
    };
    auto* obstacleLists = carve(16 * polygons);
    auto* edgeStates = carve(4 * edges);
    auto* entriesA = carve(12 * (edges + 2));
    auto* entriesB = carve(12 * (edges + 2));
    auto* heapA = carve(4 * (edges + 2));
    auto* heapB = carve(4 * (edges + 2));
    uint8_t* boxes = nullptr;
    bool ok = obstacleLists != nullptr && edgeStates != nullptr && entriesA != nullptr && entriesB != nullptr &&
              heapA != nullptr && heapB != nullptr;
    if (ok && params.polygonBoxes != 0) ok = (boxes = carve(16 * polygons)) != nullptr;
    if (ok) ok = m_pool.Init(cursor, remaining, kPageSize, kBlocksPerPage);
    if (!ok) {
        // The image stays the caller's: only the descriptors go back.
        m_mesh.ReleaseDescriptors();
        m_mesh.Clear();
        return false;
    }
    m_polygonObstacles = reinterpret_cast<NavPolygonObstacleList*>(obstacleLists);
    m_edgeStates = reinterpret_cast<NavEdgeState*>(edgeStates);
    m_searchA.Bind(this, reinterpret_cast<NavSearchEntry*>(entriesA), int16_t(edges + 2),
                   reinterpret_cast<int16_t*>(heapA), reinterpret_cast<int16_t*>(heapA) + (edges + 2));
    m_searchB.Bind(this, reinterpret_cast<NavSearchEntry*>(entriesB), int16_t(edges + 2),
                   reinterpret_cast<int16_t*>(heapB), reinterpret_cast<int16_t*>(heapB) + (edges + 2));
    m_queue.Reset();
    if (boxes != nullptr) {
        m_polygonBoxes = reinterpret_cast<NavPolygonBox*>(boxes);
        for (uint64_t p = 0; p < polygons; ++p) {
            float b[4];
            m_mesh.PolygonBounds(int32_t(p), b);
            m_polygonBoxes[p] = {b[0], b[1], b[2], b[3]};
        }
    }
    m_poolBytes = static_cast<uint32_t>(poolBytes);
    m_self = this;
    AddRef();
    return true;
}

void NavWorld::OnFinalRelease() {
    // The world object sits at the start of its block.
    IMemoryAllocator* allocator = m_allocator;
    void* block = this;
    m_queue.Reset();
    m_pool.ReleaseAll();
    m_searchA.Reset();
    m_searchB.Reset();
    m_pool.Reset();
    m_queue.Reset();
    m_mesh.Release();
    this->~NavWorld();
    if (allocator != nullptr) allocator->Free(block);
}

NavEdgeState* NavWorld::EdgeState(int32_t edge) const {
    if (edge < 0 || edge >= m_mesh.EdgeCount()) return nullptr;
    return &m_edgeStates[edge];
}

bool NavWorld::IsEdgeOpen(int32_t edge) const {
    const NavEdgeState* state = EdgeState(edge);
    return state == nullptr || state->closed == 0;
}

bool NavWorld::SetEdgeEnabled(int32_t edge, bool enabled) {
    NavEdgeState* state = EdgeState(edge);
    if (state == nullptr || m_mesh.Edge(edge).linkedEdge != kNavNone) return false;
    state->closed = enabled ? 0 : 1;
    return true;
}

uint8_t NavWorld::GetEdgeOneWay(int32_t edge, uint8_t* side) const {
    const NavEdgeState* state = EdgeState(edge);
    if (state == nullptr) return 0;
    if (side != nullptr) *side = state->allowedSide;
    return state->oneWay;
}

bool NavWorld::SetEdgeOneWay(int32_t edge, uint8_t on, uint8_t side) {
    NavEdgeState* state = EdgeState(edge);
    if (state == nullptr) return false;
    const NavEdge& e = m_mesh.Edge(edge);
    if (e.linkedEdge != kNavNone) return false;
    if (m_mesh.PolygonAttribute(e.polygon0) == m_mesh.PolygonAttribute(e.polygon1)) return false;
    state->oneWay = on;
    state->allowedSide = side;
    return true;
}

bool NavWorld::EdgePassable(int32_t edge, int32_t side) const {
    const NavEdgeState* state = EdgeState(edge);
    if (state == nullptr || state->closed != 0) return false;
    return state->oneWay == 0 || state->allowedSide == side;
}

bool NavWorld::EdgePassableInto(int32_t edge, int32_t polygon) const {
    if (edge < 0 || edge >= m_mesh.EdgeCount()) return false;
    const NavEdge& e = m_mesh.Edge(edge);
    int32_t side;
    if (polygon == e.polygon1)
        side = 0;
    else if (polygon == e.polygon0)
        side = 1;
    else
        return false;
    return EdgePassable(edge, side);
}

const NavPolygonBox* NavWorld::PolygonBox(int32_t polygon) const {
    if (m_polygonBoxes == nullptr || polygon < 0 || polygon >= m_mesh.PolygonCount()) return nullptr;
    return &m_polygonBoxes[polygon];
}

NavPolygonObstacleList* NavWorld::PolygonObstacleList(int32_t polygon) const {
    if (m_polygonObstacles == nullptr || polygon < 0 || polygon >= m_mesh.PolygonCount()) return nullptr;
    return &m_polygonObstacles[polygon];
}

bool NavWorld::SetSearchCircle(const NavPoint2& centre, float radius) {
    if (HasSearchCircle()) return false;
    m_circle[0] = centre.x;
    m_circle[1] = centre.z;
    m_circle[2] = radius;
    return true;
}

void NavWorld::ClearSearchCircle() {
    m_circle[0] = m_circle[1] = m_circle[2] = 0.0f;
}

bool NavWorld::InsideSearchCircle(int32_t region, const NavPoint2& from, const NavPoint2& to, int32_t a,
                                  int32_t b) const {
    const float r2 = m_circle[2] * m_circle[2];
    const auto inside = [&](float x, float z) {
        const float dx = x - m_circle[0], dz = z - m_circle[1];
        return dx * dx + dz * dz < r2;
    };
    if (!inside(from.x, from.z) || !inside(to.x, to.z)) return false;
    if (region < 0) return true;
    const NavRegion& r = m_mesh.Region(region);
    if (b > a) {
        for (int32_t k = a; k < b; ++k) {
            const NavRegionPoint& q = m_mesh.RegionPoint(r.firstPoint + k - r.firstPolygon);
            if (!inside(q.x, q.z)) return false;
        }
    } else {
        for (int32_t k = a; k > b; --k) {
            const NavRegionPoint& q = m_mesh.RegionPoint(r.firstPoint + k - r.firstPolygon - 1);
            if (!inside(q.x, q.z)) return false;
        }
    }
    return true;
}

bool NavWorld::CanWalkStraightBetween(const NavPoint2& a, const NavPoint2& b, int32_t floor) const {
    return m_mesh.CanWalkStraightBetween(a, b, floor);
}

bool NavWorld::CanWalkStraight(const NavPoint2& a, const NavPoint2& b, int32_t floor, float width) const {
    return m_mesh.CanWalkStraight(a, b, floor, width, nullptr);
}

bool NavWorld::WalkStraight(const NavPoint2& a, const NavPoint2& b, int32_t floor, float width, int16_t& startHint,
                            int16_t& endHint) const {
    return m_mesh.WalkStraight(a, b, floor, width, startHint, endHint, nullptr);
}

bool NavWorld::WalkStraightFarthest(NavPoint2& out, const NavPoint2& a, const NavPoint2& b, int32_t floor,
                                    float width) const {
    int16_t startHint = kNavNone, endHint = kNavNone, last = kNavNone;
    if (m_mesh.WalkStraight(a, b, floor, width, startHint, endHint, &last)) return true;
    if (last == kNavNone) {
        out = a;
        return false;
    }
    NavPoint2 first = a, final = a;
    const int count = m_mesh.SideHitPoints(a, b, last, first, final);
    if (count == 1) {
        out = first;
    } else if (count > 1) {
        out = NavDistance(a, final) > NavDistance(a, first) ? first : final;
    } else {
        out = a;
    }
    return false;
}

int16_t NavWorld::LocatePolygon(const NavPoint2& p, int32_t floor, float* height) const {
    if (height != nullptr) return m_mesh.LocatePolygonWithHeight(p, floor, height);
    return static_cast<int16_t>(m_mesh.LocatePolygon(p, floor));
}

int16_t NavWorld::LocatePolygon3D(const float p[3], float above, float below, float* height) const {
    return m_mesh.LocatePolygon3DWithHeight(p, above, below, height);
}

} // namespace jxgl
