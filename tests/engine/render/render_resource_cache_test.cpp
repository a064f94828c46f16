// The render resource cache: equal kind, count and bytes share one counted entry; copies
// follow each kind's rule; retiring an entry hands its resources to the deferred release
// list and releases the members of lists.

#include "engine/core/services/resource_base.h"
#include "engine/render/deferred_release_list.h"
#include "engine/render/render_resource_cache.h"
#include "engine/render/vantor_renderer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <thread>
#include <vector>

namespace render_resource_cache_test {

using quon::RenderValue;
using quon::RenderValueCode;

/// A resource that counts its deaths instead of freeing itself.
class CCountedResource : public jxgl::CResource {
public:
    CCountedResource() { IncrementRefCount(); }
    void OnFinalRelease() override { ++deaths; }
    int deaths = 0;
};

RenderValue Request(std::uint32_t kind, std::uint32_t count, const void* data) {
    return RenderValue{0, RenderValueCode(kind, count), data};
}

struct RenderValueCacheTest : ::testing::Test {
    quon::CDeferredReleaseList releaseList;
    quon::CRenderResourceCache cache{nullptr, &releaseList};
};

TEST_F(RenderValueCacheTest, EqualContentSharesOneCountedEntryUntilTheLastRelease) {
    std::uint64_t key = 0x33;
    RenderValue* a = cache.Acquire(nullptr, Request(10, 1, &key));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->refCount, 1u);
    EXPECT_EQ(a->typeWord, RenderValueCode(10, 1) | quon::kRenderValueCached);
    EXPECT_NE(a->data, &key);  // a copy: the caller's bytes may change afterwards
    std::uint64_t same = 0x33;
    RenderValue* b = cache.Acquire(nullptr, Request(10, 1, &same));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->refCount, 2u);
    key = 0x44;
    EXPECT_EQ(*static_cast<const std::uint64_t*>(a->data), 0x33u);
    // Acquiring through the entry itself finds the entry.
    EXPECT_EQ(cache.Acquire(nullptr, *a), a);
    EXPECT_EQ(cache.Release(nullptr, a), 2u);
    EXPECT_EQ(cache.Release(nullptr, b), 1u);
    EXPECT_EQ(cache.EntryCount(), 1u);
    EXPECT_EQ(cache.Release(nullptr, a), 0u);
    EXPECT_EQ(cache.EntryCount(), 0u);
}

TEST_F(RenderValueCacheTest, IdentityIsKindCountAndBytesButNotTheCacheOrTemporaryBits) {
    const std::uint64_t x = 7, y = 8;
    const std::uint64_t pair[2] = {7, 7};
    RenderValue* base = cache.Acquire(nullptr, Request(10, 1, &x));
    struct Case {
        const char* what;
        RenderValue request;
        bool shared;
    };
    const Case cases[] = {
        {"temporary bit", RenderValue{0, RenderValueCode(10, 1) | quon::kRenderValueTemporary, &x}, true},
        {"cache bit", RenderValue{0, RenderValueCode(10, 1) | quon::kRenderValueCached, &x}, true},
        {"other bytes", Request(10, 1, &y), false},
        {"other kind", Request(11, 1, &x), false},
        {"other count", Request(10, 2, pair), false},
    };
    for (const Case& c : cases) {
        RenderValue* got = cache.Acquire(nullptr, c.request);
        ASSERT_NE(got, nullptr) << c.what;
        EXPECT_EQ(got == base, c.shared) << c.what;
        cache.Release(nullptr, got);
    }
    // Values of size 0 are equal whatever their data pointers say.
    RenderValue* empty1 = cache.Acquire(nullptr, Request(10, 0, &x));
    RenderValue* empty2 = cache.Acquire(nullptr, Request(10, 0, nullptr));
    EXPECT_EQ(empty1, empty2);
    EXPECT_EQ(empty1->data, nullptr);
    cache.Release(nullptr, empty1);
    cache.Release(nullptr, empty2);
    cache.Release(nullptr, base);
    EXPECT_EQ(cache.EntryCount(), 0u);
}

TEST_F(RenderValueCacheTest, UnknownKindsAndMissingDataAreRefusedAndStrayReleasesDoNothing) {
    const std::uint64_t x = 1;
    EXPECT_EQ(cache.Acquire(nullptr, Request(29, 1, &x)), nullptr);
    EXPECT_EQ(cache.Acquire(nullptr, Request(63, 1, &x)), nullptr);
    EXPECT_EQ(cache.Acquire(nullptr, Request(10, 1, nullptr)), nullptr);
    const RenderValue never = Request(10, 1, &x);
    EXPECT_EQ(cache.Release(nullptr, &never), 0u);
    EXPECT_EQ(never.refCount, 0u);
    EXPECT_EQ(cache.Release(nullptr, nullptr), 0u);
    EXPECT_EQ(cache.EntryCount(), 0u);
}

TEST_F(RenderValueCacheTest, CopiesClearTheBytesTheirKindDoesNotKeep) {
    struct Case {
        std::uint32_t kind, size;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> cleared;  // [from, to)
    };
    const Case cases[] = {
        {18, 80, {{66, 68}, {72, 80}}},
        {22, 64, {{0, 4}, {52, 64}}},
        {28, 16, {{8, 16}}},
        {19, 204, {}},
        {7, 64, {}},
    };
    for (const Case& c : cases) {
        std::array<std::uint8_t, 204> bytes{};
        for (std::uint32_t i = 0; i < c.size; ++i) bytes[i] = static_cast<std::uint8_t>(i + 1);
        if (c.kind == 22) std::memset(&bytes[56], 0, 8);  // an empty object slot
        RenderValue* v = cache.Acquire(nullptr, Request(c.kind, 1, bytes.data()));
        ASSERT_NE(v, nullptr) << c.kind;
        const auto* copy = static_cast<const std::uint8_t*>(v->data);
        for (std::uint32_t i = 0; i < c.size; ++i) {
            bool cleared = false;
            for (auto [from, to] : c.cleared) cleared |= i >= from && i < to;
            EXPECT_EQ(copy[i], cleared ? 0 : bytes[i]) << "kind " << c.kind << " byte " << i;
        }
        cache.Release(nullptr, v);
    }
}

TEST_F(RenderValueCacheTest, ReferenceKindsHoldTheirResourcesAndRetireThemThroughTheReleaseList) {
    struct Case {
        std::uint32_t kind, elementSize;
        bool takesReference;
    };
    const Case cases[] = {{13, 8, true}, {14, 8, true}, {15, 24, true}, {16, 8, true}, {23, 8, true},
                          {24, 8, true}, {26, 8, true}, {27, 8, true}, {20, 16, false}};
    for (const Case& c : cases) {
        CCountedResource object;
        std::array<std::uint8_t, 48> element{};
        jxgl::CResource* pointer = &object;
        std::memcpy(element.data(), &pointer, sizeof pointer);
        if (c.kind == 16) std::memset(element.data() + 8, 0, 8);  // a null second element
        const std::uint32_t count = c.kind == 16 ? 2 : 1;
        RenderValue* v = cache.Acquire(nullptr, Request(c.kind, count, element.data()));
        ASSERT_NE(v, nullptr) << c.kind;
        EXPECT_EQ(object.PeekRefCount(), c.takesReference ? 2 : 1) << c.kind;
        // A second acquire shares the entry and takes no further reference.
        RenderValue* again = cache.Acquire(nullptr, Request(c.kind, count, element.data()));
        EXPECT_EQ(again, v);
        EXPECT_EQ(object.PeekRefCount(), c.takesReference ? 2 : 1) << c.kind;
        cache.Release(nullptr, again);
        EXPECT_EQ(cache.Release(nullptr, v), 0u);
        // Retired: the reference waits on the list for two steps after the one taking it.
        EXPECT_EQ(releaseList.PendingCount(), 1u) << c.kind;
        releaseList.ProcessStep(false);
        releaseList.ProcessStep(false);
        EXPECT_EQ(object.PeekRefCount(), c.takesReference ? 2 : 1) << c.kind;
        releaseList.ProcessStep(false);
        EXPECT_EQ(object.PeekRefCount(), c.takesReference ? 1 : 0) << c.kind;
        EXPECT_EQ(object.deaths, c.takesReference ? 0 : 1) << c.kind;
    }
}

TEST_F(RenderValueCacheTest, AnObjectStoredInASlotValueLaterIsReleasedWithTheEntry) {
    std::array<std::uint8_t, 64> block{};
    RenderValue* v = cache.Acquire(nullptr, Request(22, 1, block.data()));
    ASSERT_NE(v, nullptr);
    CCountedResource object;
    jxgl::CResource* pointer = &object;
    std::memcpy(static_cast<std::uint8_t*>(const_cast<void*>(v->data)) + 56, &pointer, sizeof pointer);
    cache.Release(nullptr, v);
    releaseList.ProcessStep(true);
    EXPECT_EQ(object.deaths, 1);
}

TEST_F(RenderValueCacheTest, ListsHoldTheirMembersAndReleaseThemWhenRetired) {
    const std::uint64_t rasterizer = 0x33, blend = 0x100000000000000ull;
    RenderValue* held = cache.Acquire(nullptr, Request(10, 1, &rasterizer));
    // One member is an entry the caller holds, one a plain request the cache interns, one null.
    const RenderValue loose = Request(12, 1, &blend);
    const RenderValue* members[3] = {held, &loose, nullptr};
    RenderValue* list = cache.Acquire(nullptr, Request(21, 3, members));
    ASSERT_NE(list, nullptr);
    const auto* copied = static_cast<RenderValue* const*>(list->data);
    EXPECT_EQ(copied[0], held);
    EXPECT_EQ(held->refCount, 2u);
    RenderValue* blendEntry = cache.Find(loose);
    ASSERT_NE(blendEntry, nullptr);
    EXPECT_EQ(copied[1], blendEntry);
    EXPECT_EQ(blendEntry->refCount, 1u);
    EXPECT_EQ(copied[2], nullptr);
    EXPECT_EQ(cache.EntryCount(), 3u);
    // The same members (by entry) give the same list.
    const RenderValue* sameMembers[3] = {held, blendEntry, nullptr};
    EXPECT_EQ(cache.Acquire(nullptr, Request(21, 3, sameMembers)), list);
    cache.Release(nullptr, list);
    EXPECT_EQ(cache.Release(nullptr, list), 0u);
    EXPECT_EQ(held->refCount, 1u);
    EXPECT_EQ(cache.Find(loose), nullptr);
    EXPECT_EQ(cache.EntryCount(), 1u);
    cache.Release(nullptr, held);
}

TEST_F(RenderValueCacheTest, ThreadsAcquiringAndReleasingTheSameValuesAgreeOnOneEntryEach) {
    constexpr int kThreads = 4, kRounds = 2000;
    CCountedResource object;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                const std::uint64_t key = static_cast<std::uint64_t>((i + t) % 8);
                RenderValue* a = cache.Acquire(nullptr, Request(10, 1, &key));
                RenderValue* b = cache.Acquire(nullptr, Request(10, 1, &key));
                EXPECT_EQ(a, b);
                cache.Release(nullptr, a);
                cache.Release(nullptr, b);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(cache.EntryCount(), 0u);
}

TEST(VantorRendererResources, QueuedObjectsAndRetiredValuesReachTheRenderersReleaseList) {
    quon::impl_jxgl::CVantorRenderer renderer;
    CCountedResource texture, program;
    renderer.QueueDeferredRelease(nullptr, &texture);
    jxgl::CResource* pointer = &program;
    RenderValue* v = renderer.GetRenderResourceCache().Acquire(nullptr, Request(23, 1, &pointer));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(program.PeekRefCount(), 2);
    renderer.GetRenderResourceCache().Release(nullptr, v);
    EXPECT_EQ(renderer.GetDeferredReleaseList().PendingCount(), 2u);
    renderer.GetDeferredReleaseList().ProcessStep(true);
    EXPECT_EQ(texture.deaths, 1);
    EXPECT_EQ(program.PeekRefCount(), 1);
}

} // namespace render_resource_cache_test
