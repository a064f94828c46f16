// A collision world step of 2500 moving capsules and 1200 resting boxes over a height grid, per
// broad phase, against brute-force pairs (the broad phase alone) and against the peer library's
// collision world with its dynamic tree broad phase (broad and narrow phase); 1000 ray casts
// against the peer's ray test. Every iteration moves every capsule a little, as a frame would.
//
// Method: each benchmark builds the same scene (fixed seed) once, then times one frame per
// iteration. Ratios are peer time / ours, so above 1 means ours is faster.

#include "bench/support/bench_support.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/physics/collision/world/collision_shape.h"
#include "engine/physics/collision/world/collision_system.h"
#include "engine/physics/collision/world/collision_world.h"
#include "engine/physics/geometry/box_overlap.h"
#include "engine/physics/grid/height_grid_data.h"
#include "tools/physics/height_grid_writer.h"

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#if IRONVALE_HAVE_BULLET
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <btBulletCollisionCommon.h>
#endif

namespace collision_world_bench {

constexpr int kCapsules = 2500;
constexpr int kBoxes = 1200;
constexpr float kArea = 200.0f;
constexpr int kGridCells = 50;  // 4-unit cells

struct Placement {
    float x, y, z;
    float a, b, c;  // capsule: half length, radius; box: half extents
};

struct Scene {
    std::vector<Placement> capsules, boxes;
    std::vector<float> heights;
    Scene() {
        std::mt19937 rng(1234);
        std::uniform_real_distribution<float> pos(2.0f, kArea - 2.0f), h(0.5f, 3.0f), s(0.3f, 1.2f);
        for (int i = 0; i < kCapsules; ++i) capsules.push_back({pos(rng), h(rng), pos(rng), s(rng), s(rng) * 0.5f, 0});
        for (int i = 0; i < kBoxes; ++i) boxes.push_back({pos(rng), h(rng), pos(rng), s(rng), s(rng), s(rng)});
        for (int r = 0; r <= kGridCells; ++r)
            for (int c = 0; c <= kGridCells; ++c) heights.push_back(0.5f * std::sin(float(c) * 0.3f) * std::cos(float(r) * 0.2f));
    }
    // The offset of capsule i in frame f (a small circle, so the scene stays put on average).
    static void Jitter(int i, int64_t f, float* dx, float* dz) {
        const float t = float(f) * 0.05f + float(i);
        *dx = 0.2f * std::cos(t);
        *dz = 0.2f * std::sin(t);
    }
};

const Scene& TheScene() {
    static const Scene scene;
    return scene;
}

struct OurWorld {
    std::vector<uint64_t> block = std::vector<uint64_t>(size_t(1) << 24);
    jxgl::CMemoryAllocator heap;
    jxgl::CCollisionSystem* system = nullptr;
    jxgl::CCollisionWorld* world = nullptr;
    std::vector<jxgl::CCollisionShape*> capsules;

    explicit OurWorld(bool bvh) {
        heap.Initialize(block.data(), block.size() * 8, 4, 4, 16);
        system = jxgl::CreateCollisionSystem(&heap, 1, nullptr, 512, false, nullptr);
        jxgl::WorldParameters p;
        p.memberCapacity = kCapsules + kBoxes + 1;
        p.useBvh = bvh ? 1 : 0;
        world = system->CreateWorld(p.memberCapacity, &p);
        const Scene& scene = TheScene();
        for (const Placement& c : scene.capsules) {
            jxgl::Capsule capsule{};
            capsule.centre = {c.x, c.y, c.z, 0};
            capsule.axis = {0, 1, 0, 0};
            capsule.halfLength = c.a;
            capsule.radius = c.b;
            capsules.push_back(system->CreateCapsuleShape(capsule));
            world->AddShape(capsules.back());
        }
        for (const Placement& b : scene.boxes) {
            jxgl::Obb box;
            box.centre = {b.x, b.y, b.z, 0};
            box.halfExtents = {b.a, b.b, b.c, 0};
            jxgl::CCollisionShape* shape = system->CreateBoxShape(box);
            world->AddShape(shape);
            shape->Release();
        }
        tools::HeightGridSpec spec;
        spec.columns = spec.rows = kGridCells;
        spec.cellSize = kArea / float(kGridCells);
        spec.minHeight = -1.0f;
        spec.maxHeight = 1.0f;
        spec.heights = scene.heights;
        const std::vector<uint8_t> image = tools::BuildHeightGridImage(spec);
        jxgl::HeightGridData* data = jxgl::CreateHeightGridData(image.data(), image.size(), &heap);
        jxgl::CCollisionShape* grid = system->CreateHeightGridShapeFromData(data);
        data->Release();
        world->AddShape(grid);
        grid->Release();
        world->Step(jxgl::kStepPlain, nullptr, nullptr, 0, false);
    }
    ~OurWorld() {
        for (jxgl::CCollisionShape* c : capsules) c->Release();
        system->Release();
    }
    void Move(int64_t frame) {
        const Scene& scene = TheScene();
        for (int i = 0; i < kCapsules; ++i) {
            float dx, dz;
            Scene::Jitter(i, frame, &dx, &dz);
            const Placement& c = scene.capsules[size_t(i)];
            capsules[size_t(i)]->SetPosition({c.x + dx, c.y, c.z + dz, 0});
        }
    }
};

void BM_StepGrid(benchmark::State& state) {
    OurWorld ours(false);
    int64_t frame = 0;
    for (auto _ : state) {
        ours.Move(++frame);
        ours.world->Step(jxgl::kStepPlain, nullptr, nullptr, 0, false);
        benchmark::DoNotOptimize(ours.world->Stream(0).Count());
    }
}

void BM_StepTree(benchmark::State& state) {
    OurWorld ours(true);
    int64_t frame = 0;
    for (auto _ : state) {
        ours.Move(++frame);
        ours.world->Step(jxgl::kStepPlain, nullptr, nullptr, 0, false);
        benchmark::DoNotOptimize(ours.world->Stream(0).Count());
    }
}

void BM_BroadPhaseGrid(benchmark::State& state) {
    OurWorld ours(false);
    int64_t frame = 0;
    for (auto _ : state) {
        ours.Move(++frame);
        ours.world->UpdateBroadPhase(false, nullptr, nullptr, 0, false);
        ours.world->BroadPhase()->ClearDirty();
        benchmark::DoNotOptimize(ours.world->CandidatePairs().size());
    }
}

void BM_BroadPhaseTree(benchmark::State& state) {
    OurWorld ours(true);
    int64_t frame = 0;
    for (auto _ : state) {
        ours.Move(++frame);
        ours.world->UpdateBroadPhase(false, nullptr, nullptr, 0, false);
        ours.world->BroadPhase()->ClearDirty();
        benchmark::DoNotOptimize(ours.world->CandidatePairs().size());
    }
}

// Every moved capsule's box against every other member's box.
void BM_BruteForcePairs(benchmark::State& state) {
    OurWorld ours(false);
    int64_t frame = 0;
    std::vector<jxgl::Aabb> boxes(ours.world->MemberCount());
    for (auto _ : state) {
        ours.Move(++frame);
        for (uint64_t i = 0; i < boxes.size(); ++i) boxes[i] = ours.world->Member(i)->GetWorldAabb();
        uint64_t pairs = 0;
        for (uint64_t i = 0; i < uint64_t(kCapsules); ++i)
            for (uint64_t j = i + 1; j < boxes.size(); ++j) pairs += jxgl::AabbOverlaps(boxes[i], boxes[j]) ? 1 : 0;
        benchmark::DoNotOptimize(pairs);
    }
}

void RayAt(int i, jxgl::S_FLOAT_VECTOR4* start, jxgl::S_FLOAT_VECTOR4* direction) {
    const float a = float(i) * 0.37f;
    *start = {kArea * 0.5f + 90.0f * std::cos(a), 2.0f, kArea * 0.5f + 90.0f * std::sin(a), 0};
    const float dx = -std::cos(a), dz = -std::sin(a), dy = -0.01f;
    const float l = std::sqrt(dx * dx + dy * dy + dz * dz);
    *direction = {dx / l, dy / l, dz / l, 0};
}

void RayCasts(benchmark::State& state, bool bvh) {
    OurWorld ours(bvh);
    for (auto _ : state) {
        int hits = 0;
        for (int i = 0; i < 1000; ++i) {
            jxgl::RayCastQuery query{};
            RayAt(i, &query.start, &query.direction);
            query.maxDistance = 400.0f;
            hits += ours.world->RayCast(query) != nullptr ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
}
void BM_RayCastGrid(benchmark::State& state) { RayCasts(state, false); }
void BM_RayCastTree(benchmark::State& state) { RayCasts(state, true); }

#if IRONVALE_HAVE_BULLET
struct PeerWorld {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &configuration};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<btCollisionObject*> capsules;
    std::vector<float> heights = TheScene().heights;

    PeerWorld() {
        const Scene& scene = TheScene();
        for (const Placement& c : scene.capsules) {
            shapes.push_back(std::make_unique<btCapsuleShape>(c.b, 2.0f * c.a));
            capsules.push_back(Add(shapes.back().get(), c.x, c.y, c.z));
        }
        for (const Placement& b : scene.boxes) {
            shapes.push_back(std::make_unique<btBoxShape>(btVector3(b.a, b.b, b.c)));
            Add(shapes.back().get(), b.x, b.y, b.z);
        }
        auto terrain = std::make_unique<btHeightfieldTerrainShape>(kGridCells + 1, kGridCells + 1, heights.data(), 1.0f,
                                                                   -1.0f, 1.0f, 1, PHY_FLOAT, false);
        terrain->setLocalScaling(btVector3(kArea / float(kGridCells), 1.0f, kArea / float(kGridCells)));
        shapes.push_back(std::move(terrain));
        Add(shapes.back().get(), kArea * 0.5f, 0.0f, kArea * 0.5f);
        world.performDiscreteCollisionDetection();
    }
    btCollisionObject* Add(btCollisionShape* shape, float x, float y, float z) {
        objects.push_back(std::make_unique<btCollisionObject>());
        btCollisionObject* object = objects.back().get();
        object->setCollisionShape(shape);
        object->getWorldTransform().setOrigin(btVector3(x, y, z));
        world.addCollisionObject(object);
        return object;
    }
    ~PeerWorld() {
        for (auto& object : objects) world.removeCollisionObject(object.get());
    }
    void Move(int64_t frame) {
        const Scene& scene = TheScene();
        for (int i = 0; i < kCapsules; ++i) {
            float dx, dz;
            Scene::Jitter(i, frame, &dx, &dz);
            const Placement& c = scene.capsules[size_t(i)];
            capsules[size_t(i)]->getWorldTransform().setOrigin(btVector3(c.x + dx, c.y, c.z + dz));
        }
    }
};

void BM_PeerStep(benchmark::State& state) {
    PeerWorld peer;
    int64_t frame = 0;
    for (auto _ : state) {
        peer.Move(++frame);
        peer.world.performDiscreteCollisionDetection();
        benchmark::DoNotOptimize(peer.dispatcher.getNumManifolds());
    }
}

void BM_PeerRayTest(benchmark::State& state) {
    PeerWorld peer;
    for (auto _ : state) {
        int hits = 0;
        for (int i = 0; i < 1000; ++i) {
            jxgl::S_FLOAT_VECTOR4 s, d;
            RayAt(i, &s, &d);
            const btVector3 from(s.x, s.y, s.z), to(s.x + 400.0f * d.x, s.y + 400.0f * d.y, s.z + 400.0f * d.z);
            btCollisionWorld::ClosestRayResultCallback result(from, to);
            peer.world.rayTest(from, to, result);
            hits += result.hasHit() ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_PeerStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerRayTest)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK(BM_StepGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BroadPhaseGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BroadPhaseTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BruteForcePairs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RayCastGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RayCastTree)->Unit(benchmark::kMillisecond);

} // namespace collision_world_bench

int main(int argc, char** argv) {
    bench::RatioReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    reporter.PrintRatio("BM_BruteForcePairs", "BM_BroadPhaseGrid", "broad phase: brute-force pairs time / grid");
    reporter.PrintRatio("BM_BruteForcePairs", "BM_BroadPhaseTree", "broad phase: brute-force pairs time / tree");
    reporter.PrintRatio("BM_PeerStep", "BM_StepGrid", "world step: peer collision world time / ours (grid)");
    reporter.PrintRatio("BM_PeerStep", "BM_StepTree", "world step: peer collision world time / ours (tree)");
    reporter.PrintRatio("BM_PeerRayTest", "BM_RayCastGrid", "1000 rays: peer ray test time / ours (grid)");
    reporter.PrintRatio("BM_PeerRayTest", "BM_RayCastTree", "1000 rays: peer ray test time / ours (tree)");
    return reporter.AnyFailed() ? 1 : 0;
}
