#pragma once
// The per-frame inputs of a model's pose driver: the random wind phase drawn from one
// process-wide generator (shared by every model and every worker, so drawn atomically), the
// index into a view set's table of 300 wind vectors, and the blend ratio of a bone pair by
// distance.
//
//   model->windPhase = quon::impl_jxgl::DrawWindPhase() * windPeriod;
//   std::uint32_t at = quon::impl_jxgl::WindTableIndex(model->windPhase, frameCounter);   // x, y, z at at..at+2

#include <cstdint>

namespace quon::impl_jxgl {

/// Vectors in a view set's wind table.
inline constexpr std::uint32_t kWindTableVectors = 300;

/// The next value in [0, 1] of the process-wide wind-phase generator (seed 1, next = seed x
/// 69069 + 1, the value (next >> 16) / 65535); any thread may draw.
float DrawWindPhase();
/// Restarts the generator at `seed` (tests).
void ResetWindPhaseGenerator(std::uint32_t seed);
/// The float index of a phase's wind vector: (clamp(floor(phase x 60), 0, 300) + frame) x 3
/// modulo 900.
std::uint32_t WindTableIndex(float phase, std::uint32_t frameCounter);
/// 1 - clamp((distance - nearDistance) / max(farDistance - nearDistance, epsilon), 0, 1).
float BonePairRatio(float distance, float nearDistance, float farDistance);

} // namespace quon::impl_jxgl
