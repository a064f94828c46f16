#include "engine/render/view/submit/submission.h"

#include "engine/core/object/object_record.h"
#include "engine/render/view/submit/sort_keys.h"
#include "tests/engine/render/view/submit/view_fixture.h"

#include <gtest/gtest.h>

namespace submission_test {

using view_fixture::BoxAt;
using view_fixture::Drawable;
using view_fixture::ViewFixture;

quon::DisplayListEntry* EntryAt(quon::CViewRenderContext* context, std::uint32_t list, std::uint32_t i) {
    return static_cast<quon::DisplayListEntry*>(context->lists[list].entries[i]);
}

TEST(Submission, MasksSettingsAndCullModesDecideWhoTakesADrawable) {
    struct Case {
        const char* name;
        std::uint32_t opaque, alpha, shadow;
        std::uint32_t visibility;
        std::uint32_t cullMode, settingCulling;
        float x;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"all masks 0", 0, 0, 0, 0x7FFFFFFF, 0, 0, 0, 0},
        {"masks miss every active sub-view", 4, 4, 4, 0x7FFFFFFF, 0, 0, 0, 0},
        {"visible in both sub-views", 3, 0, 0, 0x7FFFFFFF, 0, 0, 0, 3},
        {"outside the frustum", 3, 0, 0, 0x7FFFFFFF, 0, 0, 5000, 0},
        {"cull mode 0xFFFFFFFF takes the setting's culling type 3: no frustum test", 3, 0, 0, 0x7FFFFFFF, 0xFFFFFFFF,
         3, 5000, 3},
        {"shadow mask only without visibility bit 11", 0, 0, 1, 0x7FFFF7FF, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        ViewFixture f(2, 64);
        *f.common.WordPointer(quon::E_CvsVisiblityFlag) = c.visibility;
        *f.common.WordPointer(quon::E_CvsFrustumViewCullingType) = c.settingCulling;
        Drawable drawable;
        quon::CObjectRecord record;
        record.AddRef();
        quon::DrawItemCache cache;
        const std::uint32_t took = quon::SubmitToViewMask(&f.view, nullptr, c.opaque, c.alpha, c.shadow, false, false,
                                                          c.cullMode, &record, nullptr, BoxAt(c.x, 0, 0), &cache,
                                                          &drawable, 0, 0);
        EXPECT_EQ(took, c.expected) << c.name;
        EXPECT_EQ(record.GetRefCount(), took != 0 ? 2u : 1u) << c.name << ": the render list keeps what drew";
        f.view.frames[0].renderListFill.store(0);
    }
}

TEST(Submission, SubViewsShareItemsAndAnItemGroupKeepsItsFirstKeyInEveryList) {
    ViewFixture f(2, 64);
    quon::SVolumeHolder cascades;
    cascades.test = [](void*, const jxgl::Aabb&, float* depths, std::uint32_t) -> std::uint32_t {
        depths[0] = 7.0f;
        return 1u;
    };
    quon::SViewShadowSystem shadows;
    shadows.cascades = &cascades;
    quon::SDisplaySet sun;
    sun.kind = 1;
    sun.shadowFlags[0] = 1;  // casts when flag D is set
    for (std::uint32_t i = 0; i < 2; ++i) {
        f.Context(i)->shadowSystem = &shadows;
        void* set = &sun;
        ASSERT_TRUE(quon::PushDisplayListEntries(&f.Context(i)->displaySets, &set, 1));
    }
    Drawable drawable;
    drawable.alpha = 1;
    quon::DrawItemCache cache;
    EXPECT_EQ(quon::SubmitToViewMask(&f.view, nullptr, 3, 3, 3, true, false, 0, nullptr, nullptr, BoxAt(0, 0, 0), &cache,
                                     &drawable, 0, 0),
              3u);
    EXPECT_EQ(drawable.asked, 2u) << "one ask per item index: the second sub-view shares the items";
    quon::DisplayListEntry* a = EntryAt(f.Context(0), quon::E_ListOpaque, 0);
    quon::DisplayListEntry* b = EntryAt(f.Context(1), quon::E_ListOpaque, 0);
    EXPECT_EQ(a->item, b->item);
    EXPECT_EQ(quon::DisplayListCount(f.Context(0)->lists[quon::E_ListCascade0]), 2u) << "both item groups";
    EXPECT_EQ(EntryAt(f.Context(0), quon::E_ListCascade0, 0), a) << "the same entry, the opaque key";
    EXPECT_EQ(a->key, quon::OpaqueSortKey(5.0f, f.Context(0)->depthRange, f.Context(0)->keyScale));
    EXPECT_EQ(EntryAt(f.Context(0), quon::E_ListAlpha, 0)->key, quon::AlphaSortKey(5.0f, 0.0f));
    EXPECT_EQ(cache.firstParallelLight, nullptr);
    // Without flag D the sun casts nothing.
    quon::DrawItemCache second;
    quon::SubmitToViewMask(&f.view, nullptr, 1, 0, 1, false, false, 0, nullptr, nullptr, BoxAt(0, 0, 0), &second,
                           &drawable, 0, 0);
    EXPECT_EQ(quon::DisplayListCount(f.Context(0)->lists[quon::E_ListCascade0]), 2u);
}

TEST(Submission, AFullArenaOrListDropsOnlyWhatDidNotFit) {
    ViewFixture f(1, 2);  // capacity 2: one entry per list
    Drawable drawable;
    quon::DrawItemCache cache;
    EXPECT_EQ(quon::SubmitToViewMask(&f.view, nullptr, 1, 0, 0, false, false, 0, nullptr, nullptr, BoxAt(0, 0, 0), &cache,
                                     &drawable, 0, 0),
              1u);
    // The list is full: the sub-view still took the drawable (it is visible), the list refused.
    EXPECT_EQ(quon::SubmitToViewMask(&f.view, nullptr, 1, 0, 0, false, false, 0, nullptr, nullptr, BoxAt(0, 0, 0), &cache,
                                     &drawable, 0, 0),
              1u);
    EXPECT_EQ(quon::DisplayListCount(f.Context(0)->lists[quon::E_ListOpaque]), 1u);
    // An exhausted arena: the items cannot be copied, the sub-view misses the drawable.
    f.view.frames[0].arena.used.store(f.view.frames[0].arena.capacity);
    EXPECT_EQ(quon::SubmitToViewMask(&f.view, nullptr, 1, 0, 0, false, false, 0, nullptr, nullptr, BoxAt(0, 0, 0), &cache,
                                     &drawable, 0, 0),
              0u);
    // No drawable: only the visibility answer.
    EXPECT_EQ(quon::SubmitToViewMask(&f.view, nullptr, 1, 0, 0, false, false, 0, nullptr, nullptr, BoxAt(0, 0, 0), &cache,
                                     nullptr, 0, 0),
              1u);
}

TEST(Submission, EveryBoundKindIsCulledByItsOwnSupport) {
    jxgl::Obb obb;
    obb.halfExtents = {1, 1, 1, 0};
    jxgl::Sphere sphere{{0, 0, 0, 1}, 1.0f};
    jxgl::Capsule capsule;
    capsule.centre = {0, 0, 0, 1};
    capsule.axis = {1, 0, 0, 0};
    capsule.halfLength = 2.0f;
    capsule.radius = 0.5f;
    const quon::SViewBound bounds[] = {quon::SViewBound::FromObb(obb), quon::SViewBound::FromSphere(sphere),
                                       quon::SViewBound::FromCapsule(capsule), BoxAt(0, 0, 0)};
    for (quon::SViewBound bound : bounds) {
        ViewFixture f(1, 8);
        EXPECT_FALSE(quon::IsBoundCulled(f.Context(0), bound, 0)) << bound.kind;
        // The near plane lies at z = 9 (eye at z = 10, near 1); the bound's nearest point is at
        // z = 1 (0.5 for the capsule, lying along x).
        const float expected = bound.kind == quon::SViewBound::E_Capsule ? 8.5f : 8.0f;
        EXPECT_NEAR(quon::NearPlaneDepth(f.Context(0)->frustum, bound), expected, 1e-3f) << bound.kind;
        bound.obb.centre = {0, 0, -5000, 1};
        bound.sphere.centre = bound.capsule.centre = bound.obb.centre;
        bound.aabb.max = {1, 1, -4999, 0};
        bound.aabb.min = {-1, -1, -5001, 0};
        EXPECT_TRUE(quon::IsBoundCulled(f.Context(0), bound, 0)) << bound.kind << ": past the far plane";
        EXPECT_FALSE(quon::IsBoundCulled(f.Context(0), bound, 3)) << "mode 3: no frustum test";
    }
}

TEST(Submission, DrawItemCacheKeepsEntriesInKeyOrder) {
    quon::DrawItemCache cache;
    cache.Init(nullptr, nullptr, nullptr);
    quon::DrawItem items[3];
    cache.InsertEntry(0, 2.0f, 1, &items[0]);
    cache.InsertEntry(0, 1.0f, 1, &items[1]);
    cache.InsertEntry(0, 2.0f, 1, &items[2]);
    EXPECT_EQ(cache.heads[0]->items, &items[1]);
    EXPECT_EQ(cache.heads[0]->next->items, &items[2]) << "before the first equal key";
    EXPECT_EQ(cache.entryCount, 3);
}

} // namespace submission_test
