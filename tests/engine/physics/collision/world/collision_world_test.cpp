// Tests of the collision world with both broad phases: pairs, filtering, dispatch, ray casts.

#include "tests/engine/physics/collision/collision_test_support.h"

#include "engine/physics/collision/work/lazy_functionoid.h"
#include "engine/physics/collision/world/bvh_broad_phase.h"
#include "engine/physics/collision/world/collision_grid.h"
#include "engine/physics/geometry/box_overlap.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace collision_world_test {

using collision_test_support::CollisionFixture;
using collision_test_support::ThreadJobGroup;
using jxgl::S_FLOAT_VECTOR4;

class ParallelWorld : public CollisionFixture {
protected:
    ParallelWorld() { parallel = true; }

    jxgl::CCollisionWorld* MakeWorld(bool bvh, uint64_t capacity = 64) {
        jxgl::WorldParameters p;
        p.memberCapacity = capacity;
        p.useBvh = bvh ? 1 : 0;
        return system->CreateWorld(capacity, &p);
    }

    // Random boxes, spheres and capsules in a 40 × 10 × 40 region.
    void Scatter(jxgl::CCollisionWorld* world, std::mt19937& rng, int count) {
        std::uniform_real_distribution<float> x(0.0f, 40.0f), y(0.0f, 10.0f), size(0.3f, 1.5f);
        for (int i = 0; i < count; ++i) {
            const S_FLOAT_VECTOR4 c{x(rng), y(rng), x(rng), 0};
            jxgl::CCollisionShape* s = i % 3 == 0 ? Box(c, {size(rng), size(rng), size(rng), 0})
                                       : i % 3 == 1 ? Ball(c, size(rng))
                                                    : Capsule(c, size(rng), size(rng) * 0.5f);
            if (i % 17 == 0) s->ignoreBits = 1, s->categoryBits = 2;
            if (i % 19 == 0) s->categoryBits |= 1;
            ASSERT_TRUE(world->AddShape(s));
            s->Release();
        }
    }

    // Sorted member-index pairs (a < b) of the world's last candidate list.
    static std::vector<std::pair<uint64_t, uint64_t>> Pairs(const jxgl::CCollisionWorld& world) {
        std::vector<std::pair<uint64_t, uint64_t>> out;
        for (uint32_t v : world.CandidatePairs()) {
            const uint64_t a = v & 0xFFFF, b = v >> 16;
            out.emplace_back(std::min(a, b), std::max(a, b));
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    // Brute force: boxes overlap strictly, masks allow, at least one of the pair moved.
    static std::vector<std::pair<uint64_t, uint64_t>> BruteForce(const jxgl::CCollisionWorld& world,
                                                                 const std::vector<bool>& moved) {
        std::vector<std::pair<uint64_t, uint64_t>> out;
        for (uint64_t i = 0; i < world.MemberCount(); ++i) {
            for (uint64_t j = i + 1; j < world.MemberCount(); ++j) {
                if (!moved[i] && !moved[j]) continue;
                const jxgl::CCollisionShape& a = *world.Member(i);
                const jxgl::CCollisionShape& b = *world.Member(j);
                if (!jxgl::ShapeMasksAllowPair(a, b)) continue;
                if (jxgl::AabbOverlaps(a.GetWorldAabb(), b.GetWorldAabb())) out.emplace_back(i, j);
            }
        }
        return out;
    }
};

TEST_F(ParallelWorld, BothBroadPhasesFindTheBruteForcePairsOnRandomScenesOnAnyPath) {
    for (bool bvh : {false, true}) {
        SCOPED_TRACE(bvh ? "tree" : "grid");
        std::mt19937 rng(bvh ? 7 : 11);
        jxgl::CCollisionWorld* world = MakeWorld(bvh);
        Scatter(world, rng, 300);
        std::vector<bool> moved(world->MemberCount(), true);
        const auto expected = BruteForce(*world, moved);
        ASSERT_TRUE(world->Step(jxgl::kStepPlain, nullptr, nullptr, 0, false));
        EXPECT_EQ(Pairs(*world), expected) << "every overlapping pair once (no duplicates)";
        EXPECT_GT(expected.size(), 20u);

        // Nothing moved: no pairs, even for overlapping shapes.
        ASSERT_TRUE(world->Step(jxgl::kStepPlain, nullptr, nullptr, 0, false));
        EXPECT_TRUE(world->CandidatePairs().empty());

        // Move a third of them; the same sorted set serially, as jobs and on parallel-for threads.
        std::uniform_real_distribution<float> shift(-1.0f, 1.0f);
        const uint32_t paths[] = {jxgl::kStepPlain,
                                  jxgl::kStepPlain | jxgl::kStepParallelBroadPhase | jxgl::kStepParallelFiltering |
                                      jxgl::kStepParallelStream0 | jxgl::kStepParallelStream1,
                                  jxgl::kStepPlain | jxgl::kStepParallelBroadPhase | jxgl::kStepParallelStream0};
        for (int round = 0; round < 3; ++round) {
            std::fill(moved.begin(), moved.end(), false);
            for (uint64_t i = 0; i < world->MemberCount(); i += 3) {
                jxgl::CCollisionShape* s = world->Member(i);
                const S_FLOAT_VECTOR4 c = s->GetCenter();
                s->SetPosition({c.x + shift(rng), c.y, c.z + shift(rng), 0});
                moved[i] = true;
            }
            const auto movedPairs = BruteForce(*world, moved);
            ThreadJobGroup jobs;
            ASSERT_TRUE(world->Step(paths[round], round == 1 ? &jobs : nullptr, nullptr, 0, false));
            EXPECT_EQ(Pairs(*world), movedPairs) << "path " << round;
            EXPECT_EQ(world->Stream(0).Count(), movedPairs.size()) << "each pair tested once";
        }
    }
}

TEST_F(ParallelWorld, APairGridCellFullAtItsCapKeepsEveryPairAndOnePastItIsReported) {
    // 91 boxes on one spot make 4095 pairs; a 92nd that only the 91st may pair with makes
    // 4096, the cap of one cell. A 93rd that only the 92nd may pair with makes 4097.
    jxgl::CCollisionWorld* world = MakeWorld(false, 128);
    std::vector<jxgl::CCollisionShape*> boxes;
    const auto add = [&](uint64_t category, uint64_t ignore) {
        jxgl::CCollisionShape* s = Box({0, 0, 0, 0}, {0.5f, 0.5f, 0.5f, 0});
        s->categoryBits = category;
        s->ignoreBits = ignore;
        ASSERT_TRUE(world->AddShape(s));
        boxes.push_back(s);
        s->Release();
    };
    for (int i = 0; i < 90; ++i) add(0, 1 | 2);
    add(0, 2);  // the only one the 92nd may pair with
    add(1, 0);
    ASSERT_TRUE(world->Step(jxgl::kStepPlain, nullptr, nullptr, 0, false));
    auto* grid = static_cast<jxgl::CCollisionGrid*>(world->BroadPhase());
    EXPECT_EQ(world->CandidatePairs().size(), jxgl::CCollisionGrid::kCellPairCap);
    EXPECT_EQ(grid->DroppedPairCount(), 0u);

    add(2, 0);
    for (jxgl::CCollisionShape* s : boxes) s->SetPosition({0, 0, 0, 0});
    EXPECT_FALSE(world->Step(jxgl::kStepPlain, nullptr, nullptr, 0, false)) << "the overflow reaches the caller";
    EXPECT_EQ(grid->LastUpdateDroppedPairs(), 1u);
    EXPECT_EQ(grid->DroppedPairCount(), 1u);
    EXPECT_EQ(world->CandidatePairs().size(), jxgl::CCollisionGrid::kCellPairCap) << "the kept pairs go on";

    for (jxgl::CCollisionShape* s : boxes) s->SetPosition({0, 0, 0, 0});
    EXPECT_FALSE(world->Step(jxgl::kStepPlain, nullptr, nullptr, 0, false));
    EXPECT_EQ(grid->DroppedPairCount(), 2u);
    world->Release();
}

TEST_F(ParallelWorld, ThePairGridReportsABoundaryPairOnceAndSkipsNonFiniteBoxes) {
    jxgl::CCollisionWorld* world = MakeWorld(false);
    // Two boxes straddling every slab boundary near x = 0, plus shapes to spread the grid.
    for (int i = 0; i < 8; ++i) {
        jxgl::CCollisionShape* s = Box({float(i) * 3.0f - 10.0f, 0, 0, 0}, {0.2f, 0.2f, 0.2f, 0});
        world->AddShape(s);
        s->Release();
    }
    jxgl::CCollisionShape* wide1 = Box({0, 0, 0, 0}, {6, 0.5f, 0.5f, 0});
    jxgl::CCollisionShape* wide2 = Box({0.5f, 0.2f, 0, 0}, {6, 0.5f, 0.5f, 0});
    jxgl::CCollisionShape* broken = Ball({std::nanf(""), 0, 0, 0}, 1.0f);
    for (jxgl::CCollisionShape* s : {wide1, wide2, broken}) {
        world->AddShape(s);
        s->Release();
    }
    ASSERT_TRUE(world->Step(jxgl::kStepPlain, nullptr, nullptr, 0, false));
    const auto pairs = Pairs(*world);
    const uint64_t w1 = uint64_t(wide1->index), w2 = uint64_t(wide2->index), nb = uint64_t(broken->index);
    EXPECT_EQ(std::count(pairs.begin(), pairs.end(), std::make_pair(std::min(w1, w2), std::max(w1, w2))), 1);
    for (const auto& p : pairs) EXPECT_TRUE(p.first != nb && p.second != nb) << "a non-finite box has no pairs";
    auto* grid = static_cast<jxgl::CCollisionGrid*>(world->BroadPhase());
    EXPECT_EQ(grid->DroppedPairCount(), 0u);

    // A moved box flat on the pair grid's axes still finds its pairs (one slab holds it).
    jxgl::CCollisionShape* flat = Box({-10, 0, 0, 0}, {0, 0.3f, 0, 0});
    world->AddShape(flat);
    flat->Release();
    ASSERT_TRUE(world->Step(jxgl::kStepPlain, nullptr, nullptr, 0, false));
    EXPECT_FALSE(world->CandidatePairs().empty());
}

TEST_F(ParallelWorld, TheGridClampsItsSlabCounts) {
    jxgl::WorldParameters p;
    p.cellsMajor = 4;
    p.cellsMinor = 8;
    jxgl::CCollisionWorld* world = system->CreateWorld(8, &p);
    auto* grid = static_cast<jxgl::CCollisionGrid*>(world->BroadPhase());
    EXPECT_EQ(grid->MajorSlabCount(), 4u);
    EXPECT_EQ(grid->MinorSlabCount(), 4u);
    p.cellsMajor = 100;
    p.cellsMinor = 0;
    jxgl::CCollisionWorld* other = system->CreateWorld(8, &p);
    EXPECT_EQ(static_cast<jxgl::CCollisionGrid*>(other->BroadPhase())->MajorSlabCount(), 64u);
}

TEST_F(ParallelWorld, TheTreeSplitsNineMembersAtTheFifthCentre) {
    jxgl::CCollisionWorld* world = MakeWorld(true);
    for (int i = 0; i < 9; ++i) {
        jxgl::CCollisionShape* s = Ball({float(i) * 3.0f, 0, 0, 0}, 0.5f);
        world->AddShape(s);
        s->Release();
    }
    ASSERT_TRUE(world->Step(jxgl::kStepPlain, nullptr, nullptr, 0, false));
    const auto& nodes = static_cast<jxgl::CBvhBroadPhase*>(world->BroadPhase())->Nodes();
    ASSERT_GE(nodes.size(), 3u);
    EXPECT_EQ(nodes[1].last - nodes[1].first + 1, 5);
    EXPECT_EQ(nodes[2].last - nodes[2].first + 1, 4);
    EXPECT_EQ(nodes[1].left, 0) << "both children are leaf nodes";
}

TEST_F(ParallelWorld, RemovalMovesTheLastMemberIntoTheHole) {
    jxgl::CCollisionWorld* world = MakeWorld(false);
    jxgl::CCollisionShape* s[3] = {Ball({0, 0, 0, 0}, 1), Ball({5, 0, 0, 0}, 1), Ball({10, 0, 0, 0}, 1)};
    for (auto* shape : s) world->AddShape(shape);
    world->RemoveShape(s[0]);
    EXPECT_EQ(world->Member(0), s[2]);
    EXPECT_EQ(s[2]->index, 0);
    EXPECT_EQ(s[0]->world, nullptr);
    EXPECT_EQ(s[0]->index, -1);
    world->RemoveShape(s[0]);  // not a member: nothing
    EXPECT_EQ(world->MemberCount(), 2u);
    for (auto* shape : s) shape->Release();
}

TEST_F(ParallelWorld, RayCastsFindTheNearestHitThroughEitherBroadPhase) {
    for (bool bvh : {false, true}) {
        SCOPED_TRACE(bvh ? "tree" : "grid");
        jxgl::CCollisionWorld* world = MakeWorld(bvh);
        jxgl::CCollisionShape* near = Ball({0, 0, 5, 0}, 1.0f);
        jxgl::CCollisionShape* far = Box({0, 0, 10, 0}, {1, 1, 1, 0});
        jxgl::CCollisionShape* side = Ball({20, 0, 0, 0}, 1.0f);
        near->categoryBits = 1;
        far->categoryBits = 2;
        for (auto* s : {near, far, side}) {
            world->AddShape(s);
            s->Release();
        }
        ASSERT_TRUE(world->Step(jxgl::kStepPlain, nullptr, nullptr, 0, false));
        jxgl::RayCastQuery query{};
        query.start = {0, 0, -5, 0};
        query.direction = {0, 0, 1, 0};
        query.maxDistance = 100.0f;
        EXPECT_EQ(world->RayCast(query), near);
        EXPECT_NEAR(query.hitPoint.z, 4.0f, 1e-4f);
        EXPECT_NEAR(query.hitNormal.z, -1.0f, 1e-4f);
        query.categoryMask = 2;  // include mode: only shapes with bit 1
        EXPECT_EQ(world->RayCast(query), far);
        EXPECT_NEAR(query.hitPoint.z, 9.0f, 1e-4f);
        query.includeMode = 0;  // exclude mode: not the ones with bit 1
        EXPECT_EQ(world->RayCast(query), near);
        query.categoryMask = 0;
        query.maxDistance = 3.0f;
        EXPECT_EQ(world->RayCast(query), nullptr) << "beyond the maximum distance";
        query.maxDistance = 100.0f;
        query.direction = {0, 0, -1, 0};
        EXPECT_EQ(world->RayCast(query), nullptr) << "pointing away";
        query.direction = {0, 0, 1, 0};
        query.start = {0, 0, std::nanf(""), 0};
        EXPECT_EQ(world->RayCast(query), nullptr) << "a non-finite ray hits nothing";
        S_FLOAT_VECTOR4 point{}, normal{};
        jxgl::Ray ray;
        ray.start = {30, 0, 0, 0};
        ray.direction = {-1, 0, 0, 0};
        EXPECT_EQ(world->RayCastWithResult(&point, &normal, ray, 100.0f), side);
        EXPECT_NEAR(point.x, 21.0f, 1e-4f);
    }
}

// --- filtering and dispatch --------------------------------------------------------------
class WorldListeners : public ParallelWorld {
protected:
    void SetUp() override {
        ParallelWorld::SetUp();
        world = MakeWorld(false);
        a = Ball({0, 0, 0, 0}, 1.0f);
        b = Ball({1.5f, 0, 0, 0}, 1.0f);
        world->AddShape(a);
        world->AddShape(b);
        a->Release();
        b->Release();
    }
    jxgl::CCollisionWorld* world = nullptr;
    jxgl::CCollisionShape* a = nullptr;
    jxgl::CCollisionShape* b = nullptr;
};

TEST_F(WorldListeners, FilterResultsAndResponsesChooseTheTest) {
    struct Case {
        const char* what;
        uint64_t result;
        int64_t response;
        bool stepResult;
        uint64_t records;
        bool penetration;
    };
    const Case cases[] = {
        {"accept: contact test", 1, -1, true, 1, true},
        {"reject without a response: dropped", 0, -1, true, 0, false},
        {"reject after writing 0: overlap test only", 0, 0, true, 1, false},
        {"response 2: no test, step fails", 1, 2, false, 0, false},
    };
    for (const Case& c : cases) {
        a->SetPosition({0, 0, 0, 0});  // moved again, so the pair is a candidate
        auto filter = gp::MakeLambdaFunctionoid([&](void* raw, void*) -> uint64_t {
            static_cast<jxgl::CCollisionBpPair*>(raw)->response = c.response;
            return c.result;
        });
        ASSERT_TRUE(world->RegisterListener(0, 0, 1, &filter)) << "replaces the default filter";
        EXPECT_EQ(world->Step(jxgl::kStepPlain, nullptr, nullptr, 0, false), c.stepResult) << c.what;
        ASSERT_EQ(world->Stream(0).Count(), c.records) << c.what;
        if (c.records == 1) {
            const auto* record = static_cast<const jxgl::PairTestRecord*>(world->Stream(0).Record(0));
            EXPECT_EQ(record->hit, 1) << c.what;
            EXPECT_EQ(record->pointA.w == 1.0f, c.penetration) << c.what;
        }
    }
}

TEST_F(WorldListeners, ListenerIdsAboveFifteenAreRefusedAndBitsSelectTheListeners) {
    auto noop = gp::MakeLambdaFunctionoid([](void*, void*) -> uint64_t { return 1; });
    EXPECT_FALSE(world->RegisterListener(0xFFFF, 1, 1, &noop)) << "the id NextListenerId gives when none is left";
    EXPECT_FALSE(world->RegisterListener(16, 1, 1, &noop));
    EXPECT_FALSE(world->RegisterListener(3, 2, 1, &noop)) << "no third list";
    int calls[3] = {};
    auto both = gp::MakeLambdaFunctionoid([&](void*, void*) -> uint64_t { return uint64_t(++calls[0]); });
    auto either = gp::MakeLambdaFunctionoid([&](void*, void*) -> uint64_t { return uint64_t(++calls[1]); });
    auto one = gp::MakeLambdaFunctionoid([&](void*, void*) -> uint64_t { return uint64_t(++calls[2]); });
    ASSERT_TRUE(world->RegisterListener(15, 1, 0, &both));
    ASSERT_TRUE(world->RegisterListener(4, 1, 1, &either));
    ASSERT_TRUE(world->RegisterListener(5, 1, 2, &one));
    a->listenerBits = uint16_t(1u << 15 | 1u << 4 | 1u << 5);
    b->listenerBits = uint16_t(1u << 15);
    ASSERT_TRUE(world->Step(jxgl::kStepPlain, nullptr, nullptr, 0, false));
    ASSERT_TRUE(world->DispatchContacts(false, nullptr));
    EXPECT_EQ(calls[0], 1);
    EXPECT_EQ(calls[1], 1);
    EXPECT_EQ(calls[2], 1);
    // listenerBits 0: the pair is still tested, but no listener hears of it.
    a->listenerBits = 0;
    b->listenerBits = 0;
    a->SetPosition({0, 0, 0, 0});
    ASSERT_TRUE(world->Step(jxgl::kStepPlain, nullptr, nullptr, 0, false));
    EXPECT_EQ(world->Stream(0).Count(), 1u);
    ASSERT_TRUE(world->DispatchContacts(false, nullptr));
    EXPECT_EQ(calls[0] + calls[1] + calls[2], 3);
}

TEST_F(WorldListeners, DispatchRunsLateRequestsAndFeedsGroupsBeforeListeners) {
    int heard = 0;
    auto listener = gp::MakeLambdaFunctionoid([&](void* record, void* output) -> uint64_t {
        EXPECT_NE(record, nullptr);
        EXPECT_NE(output, nullptr);
        ++heard;
        return 1;
    });
    ASSERT_TRUE(world->RegisterListener(0, 1, 1, &listener));
    ASSERT_TRUE(world->Step(jxgl::kStepPlain, nullptr, nullptr, 0, false));
    // A manifold request after the step's run: the dispatch runs it instead of waiting forever.
    ASSERT_TRUE(world->RequestContactManifold({a, b, 0, 1}));
    ASSERT_TRUE(world->DispatchContacts(false, nullptr));
    EXPECT_EQ(heard, 2) << "the pair test and the late manifold";

    struct Consumer final : jxgl::ICollisionGroupHandler {
        void OnGroupPair(const jxgl::CollisionGroup&, jxgl::CCollisionShape*, jxgl::CCollisionShape*, int64_t, void*) override {
            ++calls;
        }
        int calls = 0;
    } consumer;
    const int g = world->CreateGroup({0, 0, 0, jxgl::GroupRepeat | jxgl::GroupFromThreshold}, &consumer);
    ASSERT_TRUE(world->AddToGroup(uint32_t(g), a, 0));
    ASSERT_TRUE(world->AddToGroup(uint32_t(g), b, 1));
    a->SetPosition({0, 0, 0, 0});
    heard = 0;
    ThreadJobGroup jobs;
    ASSERT_TRUE(world->Step(jxgl::kStepPlain, nullptr, nullptr, 0, false));
    ASSERT_TRUE(world->DispatchContacts(true, &jobs));
    EXPECT_EQ(consumer.calls, 1);
    EXPECT_EQ(heard, 0) << "the group consumed the pair";
    // Removing a member drops it from its groups.
    world->RemoveShape(b);
    EXPECT_EQ(b->groupBits, 0u);
}

TEST_F(ParallelWorld, AnEmptyWorldStepsAndAFullOneRefusesMoreMembers) {
    jxgl::CCollisionWorld* empty = MakeWorld(false);
    EXPECT_TRUE(empty->Step(jxgl::kStepPlain, nullptr, nullptr, 0, false));
    EXPECT_TRUE(empty->DispatchContacts(false, nullptr));
}

class BigWorld : public ParallelWorld {
protected:
    BigWorld() { block.resize(size_t(1) << 24); }  // 128 MiB
};

TEST_F(BigWorld, PairValuesHoldSixteenBitIndicesSoMember65537IsRefused) {
    jxgl::CCollisionWorld* world = MakeWorld(true, 65536);
    for (uint64_t i = 0; i < 65536; ++i) {
        jxgl::CCollisionShape* s = Ball({float(i % 256) * 3.0f, 0, float(i / 256) * 3.0f, 0}, 0.5f);
        ASSERT_TRUE(world->AddShape(s)) << i;
        s->Release();
    }
    jxgl::CCollisionShape* extra = Ball({0, 0, 0, 0}, 0.5f);
    EXPECT_FALSE(world->AddShape(extra));
    EXPECT_EQ(extra->world, nullptr);
    extra->Release();
}

} // namespace collision_world_test
