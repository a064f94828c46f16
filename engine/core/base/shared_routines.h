#pragma once
// Small routines that game and engine code share: an atomic count-down of a bit field
// inside a flag word, and the game's pseudo-random numbers.
//
//   uint32_t left = jxgl::DecrementMaskedField(flags, 0x000000F0u);   // still at bits 4..7
//
//   uint32_t roll = jxgl::RandomBelow(6);      // 0..5
//
// All random numbers of the process come from one 32-bit seed (a linear congruential
// sequence: seed = seed * 1103515245 + 12345, answer = seed >> 16). The seed starts at 0;
// code that must repeat a sequence sets it with SetRandomSeed. The seed is an atomic so
// that threads drawing at once do not race; each draw advances it exactly one step.

#include <atomic>
#include <cstdint>

namespace jxgl {

/// Atomically subtracts one from the field `mask` selects in `word` (the lowest bit of the
/// mask is the field's unit), leaving the other bits alone. A field at 0 wraps to the whole
/// mask. Returns the field's new value, still at the mask's position. Lock-free.
std::uint32_t DecrementMaskedField(std::atomic<std::uint32_t>& word, std::uint32_t mask);

/// Advances the process-wide seed one step and returns its top 16 bits (0..65535).
std::uint32_t NextRandom();

/// NextRandom() % bound; for a bound below 2 answers 0 without advancing the seed.
std::uint32_t RandomBelow(std::uint32_t bound);

/// The process-wide random seed as it stands.
std::uint32_t GetRandomSeed();

/// Replaces the process-wide random seed.
void SetRandomSeed(std::uint32_t seed);

} // namespace jxgl
