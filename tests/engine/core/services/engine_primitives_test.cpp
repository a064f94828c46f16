// Tests of engine/core/services/engine_primitives.cpp: the spin-lock word (answers and exclusion under
// contention) and the colour conversions with their tie and wrap rules.

#include "engine/core/services/engine_primitives.h"

#include "engine/core/base/bit_lock.h"
#include "engine/core/base/float_vector4.h"
#include "tests/engine/core/core_services_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

#include <thread>
#include <vector>

namespace engine_primitives_test {

namespace {

TEST(SpinLock, WordAnswers) {
    std::atomic<std::uint32_t> word{5};
    jxgl::InitLockWord(word);
    EXPECT_EQ(word.load(), 0u);

    EXPECT_EQ(jxgl::ReleaseSpinLock(word), 0u);  // not held: left as it is
    EXPECT_EQ(word.load(), 0u);

    EXPECT_EQ(jxgl::AcquireSpinLock(word), 0u);
    EXPECT_EQ(word.load(), 1u);
    EXPECT_FALSE(jxgl::TryAcquireSpinLock(word));
    EXPECT_EQ(word.load(), 1u);
    EXPECT_EQ(jxgl::ReleaseSpinLock(word), 1u);
    EXPECT_EQ(word.load(), 0u);

    EXPECT_TRUE(jxgl::TryAcquireSpinLock(word));
    EXPECT_EQ(word.load(), 1u);

    word.store(7);  // a word that is neither free nor held stays untouched
    EXPECT_EQ(jxgl::ReleaseSpinLock(word), 7u);
    EXPECT_EQ(word.load(), 7u);
}

// A waiter backs off like every engine spin-wait: the sleep hook sees a yield at tries 4096,
// 8192 and 12288, then 1 ms sleeps; the holder releases once the waiter has slept.
TEST(SpinLockConcurrency, AWaiterBacksOffUntilTheHolderReleases) {
    static std::atomic<int> s_yields, s_sleeps;
    s_yields = 0;
    s_sleeps = 0;
    const quon::SleepFunction previous = quon::SetSleepFunction([](std::uint32_t ms) {
        (ms == 0 ? s_yields : s_sleeps).fetch_add(1);
    });
    std::atomic<std::uint32_t> word{0};
    jxgl::AcquireSpinLock(word);
    std::thread waiter([&] {
        jxgl::AcquireSpinLock(word);
        jxgl::ReleaseSpinLock(word);
    });
    while (s_sleeps.load() == 0) std::this_thread::yield();
    EXPECT_EQ(s_yields.load(), 3);
    jxgl::ReleaseSpinLock(word);
    waiter.join();
    quon::SetSleepFunction(previous);
    EXPECT_EQ(word.load(), 0u);
}

TEST(ServicesAllocation, ReallocAndFreeUseTheServicesAllocatorWithTheObjectTag) {
    EXPECT_EQ(jxgl::ServicesRealloc(nullptr, 64), nullptr) << "no core services yet";
    jxgl::ServicesFree(nullptr);

    test::ServicesInBlock services;
    jxgl::IMemoryAllocator& heap = services.Allocator();
    auto* block = static_cast<char*>(jxgl::ServicesRealloc(nullptr, 64));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(heap.GetBlockTag(block)->requester, 12393u);
    std::memcpy(block, "kept", 5);
    EXPECT_EQ(jxgl::ServicesRealloc(block, 32), block) << "fits: kept";
    auto* grown = static_cast<char*>(jxgl::ServicesRealloc(block, 4096));
    ASSERT_NE(grown, nullptr);
    EXPECT_STREQ(grown, "kept");
    EXPECT_EQ(heap.GetUsedSizeByTag(12393), 4096u);
    EXPECT_EQ(jxgl::ServicesRealloc(grown, uint64_t{1} << 40), nullptr) << "too large: old block kept";
    EXPECT_STREQ(grown, "kept");
    jxgl::ServicesFree(grown);
    EXPECT_EQ(heap.GetUsedSizeByTag(12393), 0u);
}

TEST(SpinLockConcurrency, ExcludesOtherHolders) {
    constexpr int kThreads = 4, kRounds = 20000;
    std::atomic<std::uint32_t> lock{0};
    long counter = 0;  // plain: only the lock keeps the increments whole
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                if (i % 2 == 0) {
                    jxgl::AcquireSpinLock(lock);
                } else {
                    while (!jxgl::TryAcquireSpinLock(lock)) std::this_thread::yield();
                }
                ++counter;
                jxgl::ReleaseSpinLock(lock);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(counter, long{kThreads} * kRounds);
    EXPECT_EQ(lock.load(), 0u);
}

void ExpectColour(const jxgl::S_FLOAT_VECTOR4& actual, const jxgl::S_FLOAT_VECTOR4& expected,
                  const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-6f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-6f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-6f) << what;
    EXPECT_EQ(actual.w, expected.w) << what;
}

TEST(HsvToRgb, SectorsAndSpecialHues) {
    struct Case {
        const char* what;
        jxgl::S_FLOAT_VECTOR4 hsv, rgb;
    };
    // s = 0.5, v = 0.8: p = 0.4; f = 0.5 in the middle of a sector: q = 0.6, t = 0.6.
    const Case cases[] = {
        {"grey", {0.3f, 0.0f, 0.7f, 0.25f}, {0.7f, 0.7f, 0.7f, 0.25f}},
        {"hue 0", {0.0f, 0.5f, 0.8f, 1.0f}, {0.8f, 0.4f, 0.4f, 1.0f}},
        {"hue 1 is hue 0", {1.0f, 0.5f, 0.8f, 1.0f}, {0.8f, 0.4f, 0.4f, 1.0f}},
        {"sector 0", {0.5f / 6, 0.5f, 0.8f, 0.0f}, {0.8f, 0.6f, 0.4f, 0.0f}},
        {"sector 1", {1.5f / 6, 0.5f, 0.8f, 0.0f}, {0.6f, 0.8f, 0.4f, 0.0f}},
        {"sector 2", {2.5f / 6, 0.5f, 0.8f, 0.0f}, {0.4f, 0.8f, 0.6f, 0.0f}},
        {"sector 3", {3.5f / 6, 0.5f, 0.8f, 0.0f}, {0.4f, 0.6f, 0.8f, 0.0f}},
        {"sector 4", {4.5f / 6, 0.5f, 0.8f, 0.0f}, {0.6f, 0.4f, 0.8f, 0.0f}},
        {"sector 5", {5.5f / 6, 0.5f, 0.8f, 0.0f}, {0.8f, 0.4f, 0.6f, 0.0f}},
        {"hue above 1 has no fraction", {1.25f, 0.5f, 0.8f, 0.0f}, {0.8f, 0.8f, 0.4f, 0.0f}},
    };
    for (const Case& c : cases) {
        jxgl::S_FLOAT_VECTOR4 out{};
        EXPECT_EQ(jxgl::HsvToRgb(&out, &c.hsv), &out);
        ExpectColour(out, c.rgb, c.what);
    }
}

TEST(HsvToRgb, HueBelowZeroStillPicksASector) {
    const jxgl::S_FLOAT_VECTOR4 far_below{-0.5f, 0.5f, 0.8f, 1.0f};
    jxgl::S_FLOAT_VECTOR4 out{-1, -1, -1, -1};
    jxgl::HsvToRgb(&out, &far_below);
    EXPECT_EQ(out.w, 1.0f);
    for (float channel : {out.x, out.y, out.z}) {
        EXPECT_GE(channel, 0.4f - 1e-6f);
        EXPECT_LE(channel, 0.8f + 1e-6f);
    }
}

TEST(RgbToHsv, HueSaturationValueAndTies) {
    struct Case {
        const char* what;
        jxgl::S_FLOAT_VECTOR4 rgb, hsv;
    };
    const Case cases[] = {
        {"black", {0.0f, 0.0f, 0.0f, 0.5f}, {0.0f, 0.0f, 0.0f, 0.5f}},
        {"grey", {0.6f, 0.6f, 0.6f, 1.0f}, {0.0f, 0.0f, 0.6f, 1.0f}},
        {"red", {1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 1.0f, 1.0f}},
        {"green", {0.0f, 0.5f, 0.0f, 1.0f}, {1.0f / 3, 1.0f, 0.5f, 1.0f}},
        {"blue", {0.0f, 0.0f, 0.25f, 1.0f}, {2.0f / 3, 1.0f, 0.25f, 1.0f}},
        {"red max, blue above green: negative hue wraps", {1.0f, 0.0f, 0.5f, 1.0f},
         {330.0f / 360, 1.0f, 1.0f, 1.0f}},
        {"red and green tie", {1.0f, 1.0f, 0.0f, 1.0f}, {1.0f / 6, 1.0f, 1.0f, 1.0f}},
        {"red and blue tie", {1.0f, 0.0f, 1.0f, 1.0f}, {5.0f / 6, 1.0f, 1.0f, 1.0f}},
        {"green and blue tie", {0.0f, 1.0f, 1.0f, 1.0f}, {0.5f, 1.0f, 1.0f, 1.0f}},
        {"muted", {0.8f, 0.6f, 0.4f, 0.0f}, {30.0f / 360, 0.5f, 0.8f, 0.0f}},
    };
    for (const Case& c : cases) {
        jxgl::S_FLOAT_VECTOR4 out{};
        EXPECT_EQ(jxgl::RgbToHsv(&out, &c.rgb), &out);
        ExpectColour(out, c.hsv, c.what);
    }
}

TEST(ColourConversion, RoundTripInPlace) {
    const jxgl::S_FLOAT_VECTOR4 colours[] = {
        {0.8f, 0.6f, 0.4f, 0.1f}, {0.1f, 0.9f, 0.3f, 0.2f}, {0.2f, 0.3f, 0.95f, 0.3f},
        {0.9f, 0.1f, 0.6f, 0.4f}, {0.5f, 0.5f, 0.5f, 0.5f},
    };
    for (const auto& colour : colours) {
        jxgl::S_FLOAT_VECTOR4 v = colour;
        jxgl::RgbToHsv(&v, &v);
        jxgl::HsvToRgb(&v, &v);
        EXPECT_NEAR(v.x, colour.x, 1e-5f);
        EXPECT_NEAR(v.y, colour.y, 1e-5f);
        EXPECT_NEAR(v.z, colour.z, 1e-5f);
        EXPECT_EQ(v.w, colour.w);
    }
}

} // namespace

}  // namespace engine_primitives_test
