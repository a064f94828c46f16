#pragma once
// Seeded gradient noise in three and four dimensions and its fractal sums, used by the view
// passes and the ocean. The caller owns a 256-byte permutation table, fills it once and
// then samples it from any number of threads (the routines only read it):
//
//   uint8_t table[256];
//   jxgl::InitNoisePermutationSeeded(table, 1234);
//   float n = jxgl::FractalNoise3(table, x, y, z, 3, 0.5f);   // about -1..1 per octave
//
// The noise is 0 at every integer lattice point. Lattice cells wrap every 256 units.

#include <cstdint>

namespace jxgl {

/// Fills `table` with a permutation of 0..255 shuffled from the seed 1.
void InitNoisePermutation(std::uint8_t table[256]);

/// InitNoisePermutation under the name start-up uses for the noise functions' global table;
/// answers `table`.
inline std::uint8_t* BuildNoisePermutation(std::uint8_t table[256]) {
    InitNoisePermutation(table);
    return table;
}

/// The process-wide table of the noise functions (InitNoisePermutation's), for callers
/// without a table of their own; built before any code runs and never written.
const std::uint8_t* GetNoisePermutation();

/// Fills `table` with a permutation of 0..255 shuffled from `seed`.
void InitNoisePermutationSeeded(std::uint8_t table[256], std::uint32_t seed);

/// Gradient noise at (x, y, z). Coordinates that are not finite give 0.
float GradientNoise3(const std::uint8_t table[256], float x, float y, float z);

/// Gradient noise at (x, y, z, w). Coordinates that are not finite give 0.
float GradientNoise4(const std::uint8_t table[256], float x, float y, float z, float w);

/// Sum over `octaves` of GradientNoise3, doubling the coordinates and multiplying the
/// amplitude (starting at 1) by `persistence` after each octave. No octaves give 0.
float FractalNoise3(const std::uint8_t table[256], float x, float y, float z, int octaves,
                    float persistence);

/// The same fractal sum over GradientNoise4.
float FractalNoise4(const std::uint8_t table[256], float x, float y, float z, float w,
                    int octaves, float persistence);

} // namespace jxgl
