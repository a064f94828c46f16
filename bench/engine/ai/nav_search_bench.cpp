// Navigation speed against named peers on the same machine, read as ratios:
//   - NavWorld::FindPath (uniform-cost search scanning its entry array) against a textbook
//     A* (binary heap, Euclidean heuristic) over the same edge graph and link costs, on a
//     generated 5000-polygon mesh;
//   - 500 agents' requests worked off through NavWorld::ProcessRequests against the same
//     queries in the A*;
//   - NavMesh::LocatePolygon (cell-grid candidates) against a brute-force scan of every
//     polygon with the same point test.

#include "engine/ai/nav/world/nav_path_follower.h"
#include "engine/ai/nav/world/nav_world.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/file/stream/input_stream_memory.h"
#include "tools/ai/nav_mesh_writer.h"

#include "bench/support/bench_support.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <queue>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int32_t kColumns = 100;
constexpr int32_t kRows = 50;
constexpr float kSize = 10.0f;
constexpr int kAgents = 500;

// The generated mesh in a world of its own heap.
struct Fixture {
    Fixture() : block(new uint64_t[(64u << 20) / 8]) {
        heap.Initialize(block.get(), 64u << 20, 4, 4, 16);
        tools::NavMeshSpec spec;
        spec.extentX = kColumns * kSize;
        spec.extentZ = kRows * kSize;
        spec.floors.push_back(tools::MakeNavGridFloor(kColumns, kRows, kSize, 4));
        spec.floors[0].cellWidth = spec.floors[0].cellDepth = 40.0f;
        const std::vector<uint8_t> bytes = tools::BuildNavMeshImage(spec);
        jxgl::CMemoryInputStream stream;
        jxgl::OpenMemoryInputStream(stream, bytes.data(), 0, bytes.size());
        // A budget of 8 MiB for paths and requests on top of the image and the fixed arrays.
        const int32_t budget = int32_t(bytes.size() + jxgl::NavWorldHeaderBytes() +
                                       jxgl::NavWorldFixedBytes(bytes.data()) + (8u << 20));
        handle = jxgl::NavCreateWorldFromStream(stream, jxgl::NavCreateParams{kAgents + 8, 0, budget, 0}, &heap);
        if (handle == nullptr) std::abort();
        std::mt19937 random(7);
        std::uniform_real_distribution<float> x(1.0f, kColumns * kSize - 1.0f), z(1.0f, kRows * kSize - 1.0f);
        for (int i = 0; i < kAgents; ++i) queries.push_back({{x(random), z(random)}, {x(random), z(random)}});
    }
    ~Fixture() { (**handle).Release(); }
    jxgl::NavWorld& World() { return **handle; }

    std::unique_ptr<uint64_t[]> block;
    jxgl::CMemoryAllocator heap;
    jxgl::NavWorldHandle handle = nullptr;
    std::vector<std::pair<jxgl::NavPoint2, jxgl::NavPoint2>> queries;
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

// The peer: a textbook A* over the mesh's edges (both sides' regions reachable from an
// edge), the link distances as arc costs, the start and goal legs as region-chain distances.
class TextbookAStar {
public:
    explicit TextbookAStar(const jxgl::NavMesh& mesh) : m_mesh(mesh) {
        const int32_t edges = mesh.EdgeCount();
        m_adjacency.resize(edges);
        for (int32_t e = 0; e < edges; ++e) {
            const jxgl::NavEdge& edge = mesh.Edge(e);
            for (int16_t polygon : {edge.polygon0, edge.polygon1}) {
                if (polygon < 0 || mesh.Polygon(polygon).region < 0) continue;
                const jxgl::NavRegion& r = mesh.Region(mesh.Polygon(polygon).region);
                for (int32_t i = 0; i < r.edgeRefCount; ++i) {
                    const int32_t other = mesh.EdgeRef(r.firstEdgeRef + i).edge;
                    if (other == e) continue;
                    const float d = mesh.EdgeLinkDistance(e, other, 1.0f);
                    if (d < FLT_MAX) m_adjacency[e].push_back({other, d});
                }
            }
        }
        m_cost.resize(edges + 2);
        m_closed.resize(edges + 2);
    }

    // Cost of the best route, FLT_MAX when none.
    float Find(const jxgl::NavPoint2& start, const jxgl::NavPoint2& goal) {
        const int32_t startPolygon = int16_t(m_mesh.LocatePolygon(start, 0));
        const int32_t goalPolygon = int16_t(m_mesh.LocatePolygon(goal, 0));
        if (startPolygon < 0 || goalPolygon < 0) return FLT_MAX;
        const int32_t edges = m_mesh.EdgeCount();
        const int32_t startNode = edges, goalNode = edges + 1;
        std::fill(m_cost.begin(), m_cost.end(), FLT_MAX);
        std::fill(m_closed.begin(), m_closed.end(), 0);
        using Entry = std::pair<float, int32_t>;
        std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
        const auto heuristic = [&](int32_t node) {
            const jxgl::NavPoint2 p = node == goalNode ? goal : Point(node);
            return jxgl::NavDistance(p, goal);
        };
        const auto push = [&](int32_t node, float cost) {
            if (cost < m_cost[node]) {
                m_cost[node] = cost;
                open.push({cost + heuristic(node), node});
            }
        };
        m_cost[startNode] = 0.0f;
        open.push({heuristic(startNode), startNode});
        const int32_t goalRegion = m_mesh.Polygon(goalPolygon).region;
        while (!open.empty()) {
            const int32_t node = open.top().second;
            open.pop();
            if (m_closed[node] != 0) continue;
            m_closed[node] = 1;
            if (node == goalNode) return m_cost[node];
            const float cost = m_cost[node];
            if (node == startNode) {
                const int32_t region = m_mesh.Polygon(startPolygon).region;
                if (region == goalRegion)
                    push(goalNode, m_mesh.RegionChainDistance(region, start, goal, startPolygon, goalPolygon, 1.0f));
                const jxgl::NavRegion& r = m_mesh.Region(region);
                for (int32_t i = 0; i < r.edgeRefCount; ++i) {
                    const jxgl::NavRegionEdgeRef& ref = m_mesh.EdgeRef(r.firstEdgeRef + i);
                    const jxgl::NavEdge& e = m_mesh.Edge(ref.edge);
                    const int32_t near = (ref.side & 1) ? e.polygon1 : e.polygon0;
                    push(ref.edge, m_mesh.RegionChainDistance(region, start, Point(ref.edge), startPolygon, near, 1.0f));
                }
                continue;
            }
            for (const auto& [other, d] : m_adjacency[node]) push(other, cost + d);
            const jxgl::NavEdge& e = m_mesh.Edge(node);
            for (int16_t polygon : {e.polygon0, e.polygon1})
                if (polygon >= 0 && m_mesh.Polygon(polygon).region == goalRegion)
                    push(goalNode, cost + m_mesh.RegionChainDistance(goalRegion, Point(node), goal, polygon,
                                                                     goalPolygon, 1.0f));
        }
        return FLT_MAX;
    }

private:
    jxgl::NavPoint2 Point(int32_t edge) const { return {m_mesh.Edge(edge).x, m_mesh.Edge(edge).z}; }

    const jxgl::NavMesh& m_mesh;
    std::vector<std::vector<std::pair<int32_t, float>>> m_adjacency;
    std::vector<float> m_cost;
    std::vector<uint8_t> m_closed;
};

TextbookAStar& Peer() {
    static TextbookAStar peer(Shared().World().Mesh());
    return peer;
}

// The two searches must answer the same queries alike before either is timed: the same
// queries found, at the same cost (to float rounding of different summation orders).
bool CostsAgree(Fixture& f, TextbookAStar& peer, size_t count, std::string* why) {
    jxgl::NavPathFollower follower;
    follower.Init(1.0f, 0, 0);
    for (size_t q = 0; q < count; ++q) {
        const auto& query = f.queries[q];
        const bool found = f.World().FindPath(&follower, query.first, 0, query.second, 0);
        const float expected = peer.Find(query.first, query.second);
        const float cost = found && follower.path != nullptr ? follower.path->cost : FLT_MAX;
        const bool same = cost == expected || (cost < FLT_MAX && expected < FLT_MAX &&
                                               std::fabs(cost - expected) <= 1e-4f * std::max(1.0f, expected));
        if (!same) {
            *why = "query " + std::to_string(q) + ": FindPath cost " + std::to_string(cost) + ", A* cost " +
                   std::to_string(expected);
            follower.Reset();
            return false;
        }
    }
    follower.Reset();
    return true;
}

void BM_FindPath(benchmark::State& state) {
    Fixture& f = Shared();
    std::string why;
    if (!CostsAgree(f, Peer(), 16, &why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    jxgl::NavPathFollower follower;
    follower.Init(1.0f, 0, 0);
    size_t i = 0;
    for (auto _ : state) {
        const auto& q = f.queries[i++ % 16];
        benchmark::DoNotOptimize(f.World().FindPath(&follower, q.first, 0, q.second, 0));
    }
    follower.Reset();
}

void BM_TextbookAStar(benchmark::State& state) {
    Fixture& f = Shared();
    TextbookAStar& peer = Peer();
    size_t i = 0;
    for (auto _ : state) {
        const auto& q = f.queries[i++ % 16];
        benchmark::DoNotOptimize(peer.Find(q.first, q.second));
    }
}

void BM_ProcessRequests500(benchmark::State& state) {
    Fixture& f = Shared();
    std::string why;
    if (!CostsAgree(f, Peer(), kAgents, &why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    std::vector<jxgl::NavPathFollower> followers(kAgents);
    for (auto _ : state) {
        for (int a = 0; a < kAgents; ++a) {
            followers[a].Init(1.0f, 0, 0);
            f.World().RequestPath(&followers[a], f.queries[a].first, 0, f.queries[a].second, 0, 1, nullptr);
        }
        while (f.World().Queue().QueuedCount() != 0) f.World().ProcessRequests(1000.0f, 1 << 30);
        state.PauseTiming();
        for (auto& follower : followers) follower.Reset();
        state.ResumeTiming();
    }
}

void BM_TextbookAStar500(benchmark::State& state) {
    Fixture& f = Shared();
    TextbookAStar& peer = Peer();
    for (auto _ : state)
        for (int a = 0; a < kAgents; ++a) benchmark::DoNotOptimize(peer.Find(f.queries[a].first, f.queries[a].second));
}

void BM_LocatePolygon(benchmark::State& state) {
    Fixture& f = Shared();
    const jxgl::NavMesh& mesh = f.World().Mesh();
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(mesh.LocatePolygon(f.queries[i++ % kAgents].first, 0));
}

void BM_BruteForceScan(benchmark::State& state) {
    Fixture& f = Shared();
    const jxgl::NavMesh& mesh = f.World().Mesh();
    size_t i = 0;
    for (auto _ : state) {
        const jxgl::NavPoint2 p = f.queries[i++ % kAgents].first;
        int32_t found = -1;
        for (int32_t k = 0; k < mesh.PolygonCount() && found < 0; ++k)
            if (mesh.PolygonContains(k, p)) found = k;
        benchmark::DoNotOptimize(found);
    }
}

BENCHMARK(BM_FindPath);
BENCHMARK(BM_TextbookAStar);
BENCHMARK(BM_ProcessRequests500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextbookAStar500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LocatePolygon);
BENCHMARK(BM_BruteForceScan);

} // namespace

int main(int argc, char** argv) {
    bench::RatioReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    reporter.PrintRatio("BM_FindPath", "BM_TextbookAStar", "FindPath time / textbook A* time");
    reporter.PrintRatio("BM_ProcessRequests500", "BM_TextbookAStar500", "500 requests time / textbook A* time");
    reporter.PrintRatio("BM_LocatePolygon", "BM_BruteForceScan", "LocatePolygon time / brute-force scan time");
    return 0;
}
