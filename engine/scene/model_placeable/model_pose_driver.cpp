// The pose driver's wind phase, wind table index and bone pair ratios.

#include "engine/scene/model_placeable/model_pose_driver.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace quon::impl_jxgl {

namespace {

// Every draw advances the one state by compare-exchange, so two workers never draw the same
// step; relaxed is enough, the state guards nothing else.
std::atomic<std::uint32_t> g_windPhaseState{1};

constexpr float kBonePairEpsilon = 1.1920929e-05f;

} // namespace

float DrawWindPhase() {
    std::uint32_t state = g_windPhaseState.load(std::memory_order_relaxed);
    std::uint32_t next;
    do {
        next = state * 69069u + 1u;
    } while (!g_windPhaseState.compare_exchange_weak(state, next, std::memory_order_relaxed));
    return static_cast<float>(next >> 16) / 65535.0f;
}

void ResetWindPhaseGenerator(std::uint32_t seed) { g_windPhaseState.store(seed, std::memory_order_relaxed); }

std::uint32_t WindTableIndex(float phase, std::uint32_t frameCounter) {
    const float frames = std::floor(phase * 60.0f);
    const std::uint32_t step = !(frames > 0.0f) ? 0u : frames >= 300.0f ? 300u : static_cast<std::uint32_t>(frames);
    return static_cast<std::uint32_t>((std::uint64_t{step} + frameCounter) * 3 % (3ull * kWindTableVectors));
}

float BonePairRatio(float distance, float nearDistance, float farDistance) {
    const float range = std::max(farDistance - nearDistance, kBonePairEpsilon);
    return 1.0f - std::clamp((distance - nearDistance) / range, 0.0f, 1.0f);
}

} // namespace quon::impl_jxgl
