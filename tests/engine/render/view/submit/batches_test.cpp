#include "engine/render/view/submit/batches.h"

#include "engine/core/object/object_record.h"
#include "tests/engine/render/view/submit/view_fixture.h"

#include <gtest/gtest.h>

namespace batches_test {

using view_fixture::ViewFixture;

quon::SViewBatch* BatchOf(ViewFixture& f, std::uint32_t view, quon::EViewBatchKind kind) {
    return static_cast<quon::SViewBatch*>(f.Context(view)->batches[kind]);
}

TEST(Batches, TheFirstPlaceableConstructsTheSecondAddsAndInactiveSubViewsTakeNothing) {
    ViewFixture f(2, 4);
    quon::SBatchPlaceable first, second;
    first.position = {1, 2, 3, 1};
    second.position = {4, 5, 6, 1};
    EXPECT_EQ(quon::RegisterBatch(&f.view, nullptr, 3, quon::E_BatchLandscapeB, first), 3u);
    EXPECT_EQ(quon::RegisterBatch(&f.view, nullptr, 1, quon::E_BatchLandscapeB, second), 1u);
    quon::SViewBatch* kept = BatchOf(f, 0, quon::E_BatchLandscapeB);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->count, 2u);
    EXPECT_FLOAT_EQ(kept->snapshot.position.x, 4.0f);
    EXPECT_FLOAT_EQ(kept->previous->snapshot.position.x, 1.0f);
    EXPECT_EQ(BatchOf(f, 1, quon::E_BatchLandscapeB)->count, 1u);
    EXPECT_EQ(quon::RegisterBatch(&f.view, nullptr, 0xC, quon::E_BatchLandscapeB, first), 0u) << "not active";
    EXPECT_EQ(f.view.familyLocks[2].load(), 0u) << "the lock was taken and given back";
    // An exhausted arena fails the step for that sub-view only.
    f.view.frames[0].arena.used.store(f.view.frames[0].arena.capacity);
    EXPECT_EQ(quon::RegisterBatch(&f.view, nullptr, 3, quon::E_BatchLandscapeA, first), 0u);
}

TEST(Batches, WeatherEffectsAndLayoutsFollowTheirOwnRules) {
    ViewFixture f(1, 4);
    quon::CObjectRecord sky, rain;
    sky.AddRef();
    rain.AddRef();
    const std::uint32_t block[4] = {1, 2, 3, 4};
    EXPECT_EQ(quon::RegisterWeatherBlock(&f.view, nullptr, 1, &sky, block, sizeof(block)), 1u);
    EXPECT_EQ(quon::RegisterWeatherBlock(&f.view, nullptr, 1, &rain, block, sizeof(block)), 0u);
    EXPECT_EQ(sky.GetRefCount(), 2u);
    EXPECT_EQ(rain.GetRefCount(), 1u) << "a second weather object is not kept";
    f.view.frames[0].renderListFill.store(0);

    f.Context(0)->effectModes[5] = 4;
    EXPECT_EQ(quon::RegisterEffectBatch(&f.view, nullptr, 1, nullptr, 5), 1u);
    EXPECT_EQ(f.Context(0)->effectBatches[0], nullptr) << "mode 4: registered without a batch";
    EXPECT_EQ(quon::RegisterEffectBatch(&f.view, nullptr, 1, nullptr, 6), 1u);
    EXPECT_NE(f.Context(0)->effectBatches[0], nullptr);

    quon::SLayoutNode nodes[2];
    nodes[0].id = 7;
    nodes[0].content[0] = 1;
    nodes[0].next = &nodes[1];
    nodes[1].id = 7;
    nodes[1].content[0] = 2;
    EXPECT_EQ(quon::RegisterLayoutBatch(&f.view, nullptr, 1, nullptr, nodes, 2, false), 1u);
    const auto* head = static_cast<const quon::SLayoutNode*>(f.Context(0)->layoutNodes);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->next, nullptr) << "the same id twice: overwritten in place, the list does not grow";
    EXPECT_EQ(head->content[0], 2);
}

TEST(Batches, SnapshotsReachTheShadowVolumesOnlyWhenAllowed) {
    struct Case {
        const char* name;
        std::uint32_t visibility;
        std::uint32_t layerMask, exclusion;
        bool registered;
    };
    const Case cases[] = {
        {"shadows visible", 0x7FFFFFFF, 1, 0, true},
        {"visibility bit 13 clear", 0x7FFFDFFF, 1, 0, false},
        {"layer excluded by the sub-view", 0x7FFFFFFF, 2, 2, false},
    };
    for (const Case& c : cases) {
        ViewFixture f(1, 4);
        static int calls;
        calls = 0;
        quon::SVolumeHolder cascades;
        cascades.test = [](void*, const jxgl::Aabb&, float*, std::uint32_t) -> std::uint32_t {
            ++calls;
            return 0;
        };
        quon::SViewShadowSystem shadows;
        shadows.cascades = &cascades;
        f.Context(0)->shadowSystem = &shadows;
        f.Context(0)->shadowExclusionMask = c.exclusion;
        *f.common.WordPointer(quon::E_CvsVisiblityFlag) = c.visibility;
        quon::SBatchPlaceable p;
        p.shadowLayerMask = c.layerMask;
        ASSERT_EQ(quon::RegisterBatch(&f.view, nullptr, 1, quon::E_BatchLandscapeC, p), 1u) << c.name;
        EXPECT_EQ(BatchOf(f, 0, quon::E_BatchLandscapeC)->snapshot.shadowRegistered, c.registered) << c.name;
        EXPECT_EQ(calls, c.registered ? 1 : 0) << c.name;
    }
}

} // namespace batches_test
