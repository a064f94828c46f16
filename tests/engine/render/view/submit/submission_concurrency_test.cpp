// Many workers submit into one frame at once; after closing and sorting, every list holds each
// entry once, ordered by key with ties in each worker's submission order, and the sorted lists
// do not depend on the number of workers.

#include "engine/render/view/radix_sort.h"
#include "engine/render/view/submit/submission.h"
#include "tests/engine/render/view/submit/view_fixture.h"
#include "tests/support/system_heap.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace submission_concurrency_test {

constexpr std::uint32_t kDrawables = 10000;
constexpr std::uint32_t kSubViews = 4;

// A drawable whose one opaque item names it (worker, sequence) in its first slot.
struct Tagged final : quon::IViewDrawable {
    quon::DrawItem item{};
    float depth = 0.0f;
    float GetDetailKey(std::uint32_t, float) override { return 0.0f; }
    const quon::DrawItem* GetItems(std::uint32_t index, float, std::uint32_t* count) override {
        *count = index == 0 ? 1 : 0;
        return &item;
    }
    std::uint32_t WriteItems(std::uint32_t, float, quon::DrawItem*, std::uint32_t count) override { return count; }
    float GetSortDepth() override { return depth; }
};

using Tag = std::uint64_t;  // worker << 32 | sequence

// Submits kDrawables per worker spread over `workers` threads (the same total drawables for
// any worker count: drawable n belongs to logical producer n % 8) and answers each sub-view's
// sorted (key, tag) sequence.
std::vector<std::vector<std::pair<std::uint64_t, Tag>>> SubmitAndSort(std::uint32_t workers, bool ties) {
    const std::uint32_t total = 8 * kDrawables;
    view_fixture::ViewFixture f(kSubViews, total + 1, 64u << 20);
    std::vector<Tagged> drawables(total);
    for (std::uint32_t n = 0; n < total; ++n) {
        const Tag tag = (Tag{n % 8} << 32) | (n / 8);
        std::memcpy(&drawables[n].item, &tag, sizeof(tag));
        // With ties, 16 distinct depths; without, every drawable its own.
        drawables[n].depth = ties ? static_cast<float>(n % 16) : static_cast<float>(n) * 0.01f;
    }
    std::vector<std::thread> threads;
    for (std::uint32_t w = 0; w < workers; ++w) {
        threads.emplace_back([&, w] {
            quon::DrawItemCache cache;
            // A logical producer's drawables are submitted in sequence order by one thread.
            for (std::uint32_t producer = w; producer < 8; producer += workers) {
                for (std::uint32_t s = 0; s < kDrawables; ++s) {
                    Tagged& d = drawables[s * 8 + producer];
                    quon::SubmitToViewMask(&f.view, nullptr, 0xF, 0, 0, false, false, 3, nullptr, nullptr,
                                           view_fixture::BoxAt(0, 0, 0), &cache, &d, 0, 0);
                }
            }
        });
    }
    for (std::thread& t : threads) t.join();
    test::SystemHeap heap;
    const quon::SSortWorker worker{&heap};
    std::vector<std::vector<std::pair<std::uint64_t, Tag>>> lists(kSubViews);
    for (std::uint32_t v = 0; v < kSubViews; ++v) {
        quon::DisplayList& list = f.Context(v)->lists[quon::E_ListOpaque];
        const std::uint32_t count = quon::CloseDisplayList(&list);
        quon::SortJob table[quon::kSortKeySlots];
        quon::SortJobTableEntries(table);
        table[1](&worker, count, list.entries, nullptr);
        for (std::uint32_t i = 0; i < count; ++i) {
            const auto* e = static_cast<const quon::DisplayListEntry*>(list.entries[i]);
            Tag tag;
            std::memcpy(&tag, e->item, sizeof(tag));
            lists[v].push_back({e->key, tag});
        }
    }
    return lists;
}

void CheckEachOnceOrderedAndStable(const std::vector<std::pair<std::uint64_t, Tag>>& list, bool ties) {
    ASSERT_EQ(list.size(), 8u * kDrawables);
    std::vector<std::uint8_t> seen(8u * kDrawables, 0);
    std::vector<std::int64_t> lastSequence(8 * 16, -1);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto [key, tag] = list[i];
        const std::uint32_t producer = static_cast<std::uint32_t>(tag >> 32);
        const std::uint32_t sequence = static_cast<std::uint32_t>(tag);
        const std::uint32_t n = sequence * 8 + producer;
        ASSERT_LT(n, seen.size());
        EXPECT_EQ(seen[n]++, 0) << "entry " << n << " twice";
        if (i != 0) {
            ASSERT_LE(list[i - 1].first, key) << "keys ordered at " << i;
        }
        if (ties) {
            // Among equal keys, one producer's drawables keep their submission order.
            std::int64_t& last = lastSequence[producer * 16 + n % 16];
            EXPECT_LT(last, static_cast<std::int64_t>(sequence));
            last = sequence;
        }
    }
}

TEST(SubmissionConcurrency, EightWorkersFillFourSubViewsEachEntryOnceInStableOrder) {
    const auto lists = SubmitAndSort(8, true);
    for (const auto& list : lists) CheckEachOnceOrderedAndStable(list, true);
}

TEST(SubmissionConcurrency, SortedListsAreTheSameOnOneAndEightWorkers) {
    const auto one = SubmitAndSort(1, false);
    const auto eight = SubmitAndSort(8, false);
    for (std::uint32_t v = 0; v < kSubViews; ++v) {
        CheckEachOnceOrderedAndStable(eight[v], false);
        EXPECT_EQ(one[v], eight[v]) << "sub-view " << v;
    }
}

} // namespace submission_concurrency_test
