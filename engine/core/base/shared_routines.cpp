// Masked count-down and the process-wide random sequence (see shared_routines.h).

#include "engine/core/base/shared_routines.h"

namespace jxgl {

namespace {

// Relaxed is enough: the seed guards no other data, and the read-modify-write below makes
// every draw a distinct step of the one sequence even when threads draw at once.
std::atomic<std::uint32_t> g_randomSeed{0};

} // namespace

std::uint32_t DecrementMaskedField(std::atomic<std::uint32_t>& word, std::uint32_t mask) {
    // Acquire-release: the field counts down work that other threads finished, so their
    // writes must be visible to whoever sees the new count, and ours to the next one.
    std::uint32_t value = word.load(std::memory_order_relaxed);
    for (;;) {
        const std::uint32_t field = mask & ((value & mask) - 1u);
        const std::uint32_t updated = (value & ~mask) | field;
        if (word.compare_exchange_weak(value, updated, std::memory_order_acq_rel,
                                       std::memory_order_relaxed)) {
            return field;
        }
    }
}

std::uint32_t NextRandom() {
    std::uint32_t seed = g_randomSeed.load(std::memory_order_relaxed);
    std::uint32_t next;
    do {
        next = seed * 1103515245u + 12345u;
    } while (!g_randomSeed.compare_exchange_weak(seed, next, std::memory_order_relaxed));
    return next >> 16;
}

std::uint32_t RandomBelow(std::uint32_t bound) {
    if (bound < 2) {
        return 0;
    }
    return NextRandom() % bound;
}

std::uint32_t GetRandomSeed() { return g_randomSeed.load(std::memory_order_relaxed); }

void SetRandomSeed(std::uint32_t seed) { g_randomSeed.store(seed, std::memory_order_relaxed); }

} // namespace jxgl
