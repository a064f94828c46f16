// Tests of engine/core/base/shared_routines.cpp: the masked count-down (also against a thread
// that changes the word's other bits at the same time) and the process-wide random sequence.

#include "engine/core/base/shared_routines.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace shared_routines_test {

namespace {

TEST(DecrementMaskedField, SubtractsOneUnitOfTheField) {
    struct Case {
        std::uint32_t word, mask, field, after;
    };
    const Case cases[] = {
        {0x35u, 0xF0u, 0x20u, 0x25u},
        {0x05u, 0xF0u, 0xF0u, 0xF5u},  // a field at 0 wraps to the whole mask
        {0xFFFFFFFFu, 0x0000FF00u, 0x0000FE00u, 0xFFFFFEFFu},
        {0x80000001u, 0x80000000u, 0x00000000u, 0x00000001u},
        {0x12345678u, 0u, 0u, 0x12345678u},  // no field: nothing changes
    };
    for (const Case& c : cases) {
        std::atomic<std::uint32_t> word{c.word};
        EXPECT_EQ(jxgl::DecrementMaskedField(word, c.mask), c.field) << std::hex << c.word;
        EXPECT_EQ(word.load(), c.after) << std::hex << c.word;
    }
}

TEST(Random, SequenceFromSeedZero) {
    jxgl::SetRandomSeed(0);
    EXPECT_EQ(jxgl::NextRandom(), 0u);
    EXPECT_EQ(jxgl::GetRandomSeed(), 12345u);
    EXPECT_EQ(jxgl::NextRandom(), 54236u);
    EXPECT_EQ(jxgl::NextRandom(), 42756u);
}

TEST(Random, BelowTwoAnswersZeroWithoutDrawing) {
    jxgl::SetRandomSeed(777);
    EXPECT_EQ(jxgl::RandomBelow(1), 0u);
    EXPECT_EQ(jxgl::RandomBelow(0), 0u);
    EXPECT_EQ(jxgl::GetRandomSeed(), 777u);
}

TEST(Random, BelowIsTheNextDrawModuloTheBound) {
    for (std::uint32_t bound : {2u, 6u, 1000u, 65536u, 100000u}) {
        jxgl::SetRandomSeed(bound * 31u);
        const std::uint32_t draw = jxgl::NextRandom();
        jxgl::SetRandomSeed(bound * 31u);
        EXPECT_EQ(jxgl::RandomBelow(bound), draw % bound) << "bound " << bound;
    }
}

TEST(SharedRoutinesConcurrency, CountDownKeepsOtherBitsChangedMeanwhile) {
    // Field in bits 8..19 counts down from 4000 in four threads while a fifth flips bit 0
    // and bit 31: neither kind of change may be lost.
    constexpr std::uint32_t kMask = 0x000FFF00u;
    std::atomic<std::uint32_t> word{4000u << 8};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&word] {
            for (int i = 0; i < 1000; ++i) jxgl::DecrementMaskedField(word, kMask);
        });
    }
    threads.emplace_back([&word] {
        for (int i = 0; i < 20000; ++i) word.fetch_xor(0x80000001u);
    });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(word.load(), 0u);
}

TEST(SharedRoutinesConcurrency, EveryDrawIsOneStepOfTheSequence) {
    constexpr int kThreads = 4, kDraws = 5000;
    jxgl::SetRandomSeed(42);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < kDraws; ++i) jxgl::NextRandom();
        });
    }
    for (auto& thread : threads) thread.join();
    std::uint32_t expected = 42;
    for (int i = 0; i < kThreads * kDraws; ++i) expected = expected * 1103515245u + 12345u;
    EXPECT_EQ(jxgl::GetRandomSeed(), expected);
}

} // namespace

}  // namespace shared_routines_test
