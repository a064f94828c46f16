// Gradient noise (see noise.h). Improved gradient noise with a 256-entry permutation
// whose every index is wrapped to 0..255 (no doubled table), gradients chosen by
// hash mod 12 in three dimensions and by hash & 31 in four, and the quintic fade.
// A corner's hash is built one axis at a time: start from p[X + i], add the next cell
// coordinate, wrap, look up again, and so on; the last step looks up p[... + corner bit].

#include "engine/core/base/noise.h"

#include <cmath>
#include <utility>

namespace jxgl {

namespace {

// A cell coordinate and the offset of the point inside the cell.
struct Cell {
    int index;       // floor of the coordinate, wrapped to 0..255
    float fraction;  // coordinate - floor, in [0, 1)
};

// Wraps the floor of `v` to 0..255 without converting an out-of-range float to int.
// The caller has checked that `v` is finite.
Cell SplitCoordinate(float v) {
    const float floored = std::floor(v);
    float wrapped = floored;
    if (!(std::fabs(floored) < 1073741824.0f)) {
        wrapped = std::fmod(floored, 256.0f);  // exact for floats
    }
    return {static_cast<int>(static_cast<long long>(wrapped) & 255), v - floored};
}

inline float Fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

inline float Lerp(float t, float a, float b) { return a + t * (b - a); }

inline int Wrap(int v) { return v & 255; }

float Gradient3(int hash, float dx, float dy, float dz) {
    const int g = hash % 12;
    const float u = g < 8 ? dx : dy;
    const float v = g < 4 ? dy : dz;
    return ((g & 1) != 0 ? -u : u) + ((g & 2) != 0 ? -v : v);
}

float Gradient4(int hash, float dx, float dy, float dz, float dw) {
    const int g = hash & 31;
    const float a = g < 24 ? dx : dy;
    const float b = g < 12 ? dy : dz;
    const float c = g < 8 ? dz : dw;
    return ((g & 1) != 0 ? -a : a) + ((g & 2) != 0 ? -b : b) + ((g & 4) != 0 ? -c : c);
}

constexpr void ShufflePermutation(std::uint8_t table[256], std::uint32_t state) {
    for (int i = 0; i < 256; ++i) {
        table[i] = static_cast<std::uint8_t>(i);
    }
    for (int i = 0; i < 256; ++i) {
        state = state * 69069u + 1u;
        const int j = static_cast<int>((state >> 16) & 0xFFu);
        std::swap(table[i], table[j]);
    }
}

} // namespace

void InitNoisePermutation(std::uint8_t table[256]) { ShufflePermutation(table, 1u); }

namespace noise {

/// The seed-1 shuffle worked out while compiling.
struct SPermutation {
    std::uint8_t entries[256];
};

constexpr SPermutation MakeSeedOnePermutation() {
    SPermutation table{};
    ShufflePermutation(table.entries, 1u);
    return table;
}

constexpr SPermutation kSeedOnePermutation = MakeSeedOnePermutation();

} // namespace noise

const std::uint8_t* GetNoisePermutation() { return noise::kSeedOnePermutation.entries; }

void InitNoisePermutationSeeded(std::uint8_t table[256], std::uint32_t seed) {
    ShufflePermutation(table, seed);
}

float GradientNoise3(const std::uint8_t table[256], float x, float y, float z) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
        return 0.0f;
    }
    const std::uint8_t* p = table;
    const Cell cx = SplitCoordinate(x), cy = SplitCoordinate(y), cz = SplitCoordinate(z);
    const float fx = cx.fraction, fy = cy.fraction, fz = cz.fraction;

    const int A = Wrap(p[cx.index] + cy.index);
    const int AA = Wrap(p[A] + cz.index);
    const int AB = Wrap(p[Wrap(A + 1)] + cz.index);
    const int B = Wrap(p[Wrap(cx.index + 1)] + cy.index);
    const int BA = Wrap(p[B] + cz.index);
    const int BB = Wrap(p[Wrap(B + 1)] + cz.index);

    const float u = Fade(fx), v = Fade(fy), w = Fade(fz);
    const float z0 =
        Lerp(v, Lerp(u, Gradient3(p[AA], fx, fy, fz), Gradient3(p[BA], fx - 1, fy, fz)),
             Lerp(u, Gradient3(p[AB], fx, fy - 1, fz), Gradient3(p[BB], fx - 1, fy - 1, fz)));
    const float z1 = Lerp(
        v,
        Lerp(u, Gradient3(p[Wrap(AA + 1)], fx, fy, fz - 1),
             Gradient3(p[Wrap(BA + 1)], fx - 1, fy, fz - 1)),
        Lerp(u, Gradient3(p[Wrap(AB + 1)], fx, fy - 1, fz - 1),
             Gradient3(p[Wrap(BB + 1)], fx - 1, fy - 1, fz - 1)));
    return Lerp(w, z0, z1);
}

float GradientNoise4(const std::uint8_t table[256], float x, float y, float z, float w) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || !std::isfinite(w)) {
        return 0.0f;
    }
    const std::uint8_t* p = table;
    const Cell c[4] = {SplitCoordinate(x), SplitCoordinate(y), SplitCoordinate(z),
                       SplitCoordinate(w)};

    // Corner n has bit 0 = x step, bit 1 = y, bit 2 = z, bit 3 = w; its value is the
    // gradient at the offset from that corner, blended below along x, y, z, then w.
    float corner[16];
    for (int n = 0; n < 16; ++n) {
        const int i = n & 1, j = (n >> 1) & 1, k = (n >> 2) & 1, l = (n >> 3) & 1;
        const int a = Wrap(p[Wrap(c[0].index + i)] + c[1].index);
        const int b = Wrap(p[Wrap(a + j)] + c[2].index);
        const int d = Wrap(p[Wrap(b + k)] + c[3].index);
        const int hash = p[Wrap(d + l)];
        corner[n] = Gradient4(hash, c[0].fraction - static_cast<float>(i),
                              c[1].fraction - static_cast<float>(j),
                              c[2].fraction - static_cast<float>(k),
                              c[3].fraction - static_cast<float>(l));
    }
    const float fade[4] = {Fade(c[0].fraction), Fade(c[1].fraction), Fade(c[2].fraction),
                           Fade(c[3].fraction)};
    int count = 16;
    for (int axis = 0; axis < 4; ++axis) {
        count /= 2;
        for (int n = 0; n < count; ++n) {
            corner[n] = Lerp(fade[axis], corner[2 * n], corner[2 * n + 1]);
        }
    }
    return corner[0];
}

float FractalNoise3(const std::uint8_t table[256], float x, float y, float z, int octaves,
                    float persistence) {
    float sum = 0.0f;
    float amplitude = 1.0f;
    for (int octave = 0; octave < octaves; ++octave) {
        sum += GradientNoise3(table, x, y, z) * amplitude;
        x *= 2.0f;
        y *= 2.0f;
        z *= 2.0f;
        amplitude *= persistence;
    }
    return sum;
}

float FractalNoise4(const std::uint8_t table[256], float x, float y, float z, float w,
                    int octaves, float persistence) {
    float sum = 0.0f;
    float amplitude = 1.0f;
    for (int octave = 0; octave < octaves; ++octave) {
        sum += GradientNoise4(table, x, y, z, w) * amplitude;
        x *= 2.0f;
        y *= 2.0f;
        z *= 2.0f;
        w *= 2.0f;
        amplitude *= persistence;
    }
    return sum;
}

} // namespace jxgl
