// Tests of engine/core/base/noise.cpp: the permutation shuffle, the lattice zeros, wrapping of
// negative and far cells, fractal sums, and values worked out independently of the code
// (by hand for the identity table, by a separate reference model for the seeded ones).

#include "engine/core/base/noise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>

namespace noise_test {

namespace {

using Table = std::array<std::uint8_t, 256>;

Table Seeded(std::uint32_t seed) {
    Table table;
    jxgl::InitNoisePermutationSeeded(table.data(), seed);
    return table;
}

Table Identity() {
    Table table;
    std::iota(table.begin(), table.end(), 0);
    return table;
}

TEST(NoisePermutation, DefaultIsSeedOneAndRepeatable) {
    Table first, second;
    jxgl::InitNoisePermutation(first.data());
    jxgl::InitNoisePermutation(second.data());
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, Seeded(1));
    // The first entries of the seed-1 shuffle, from the reference model.
    const std::uint8_t head[] = {188, 89, 70, 27, 132, 230, 55, 215};
    EXPECT_TRUE(std::equal(std::begin(head), std::end(head), first.begin()));
}

TEST(NoisePermutation, TheGlobalTableIsTheDefaultShuffle) {
    Table global;
    std::copy_n(jxgl::GetNoisePermutation(), 256, global.begin());
    EXPECT_EQ(global, Seeded(1));
}

TEST(NoisePermutation, EverySeedGivesAPermutation) {
    for (std::uint32_t seed : {0u, 1u, 2u, 12345u, 0xFFFFFFFFu}) {
        Table table = Seeded(seed);
        std::sort(table.begin(), table.end());
        EXPECT_EQ(table, Identity()) << "seed " << seed;
    }
    EXPECT_NE(Seeded(1), Seeded(2));
}

TEST(GradientNoise, ZeroAtEveryLatticePoint) {
    const Table table = Seeded(99);
    for (int x = -3; x <= 3; ++x) {
        for (int y = -3; y <= 3; ++y) {
            for (int z : {-300, -1, 0, 1, 255, 256, 1000}) {
                EXPECT_EQ(jxgl::GradientNoise3(table.data(), x, y, z), 0.0f);
                EXPECT_EQ(jxgl::GradientNoise4(table.data(), x, y, z, x - y), 0.0f);
            }
        }
    }
}

TEST(GradientNoise, MatchesIndependentlyComputedValues) {
    // Identity table at the cell centre: the fade is 1/2 on every axis, so the result is the
    // mean of the corner gradients: (1 + 1 - 1 + 0 + 0 - 1 + 1 + 1) / 8 in three dimensions.
    const Table identity = Identity();
    EXPECT_FLOAT_EQ(jxgl::GradientNoise3(identity.data(), 0.5f, 0.5f, 0.5f), 0.25f);
    EXPECT_FLOAT_EQ(jxgl::GradientNoise4(identity.data(), 0.5f, 0.5f, 0.5f, 0.5f), 0.1875f);

    const Table table = Seeded(7);
    EXPECT_NEAR(jxgl::GradientNoise3(table.data(), 0.25f, 1.75f, -3.5f), 0.0692238808, 1e-5);
    EXPECT_NEAR(jxgl::GradientNoise3(table.data(), 10.3f, -7.9f, 100.01f), 0.3686595597, 1e-4);
    EXPECT_NEAR(jxgl::GradientNoise4(table.data(), 0.25f, 1.75f, -3.5f, 2.125f), -0.6338687549,
                1e-5);
    EXPECT_NEAR(jxgl::GradientNoise4(table.data(), -10.3f, 7.9f, 0.01f, -0.6f), 0.3187574927,
                1e-4);
}

TEST(GradientNoise, NegativeCoordinateUsesTheCellBelowWrappedTo255) {
    // Cell -1 (floor, not truncation towards 0) with the fraction 0.5; reference values.
    const Table seven = Seeded(7);
    EXPECT_FLOAT_EQ(jxgl::GradientNoise3(seven.data(), -0.5f, 0.5f, 0.5f), 0.125f);
    EXPECT_FLOAT_EQ(jxgl::GradientNoise3(seven.data(), 0.5f, 0.5f, 0.5f), 0.375f);

    // Cells repeat every 256 units, so cell -1 behaves as cell 255.
    const Table table = Seeded(3);
    const float y = 0.3f, z = 0.7f, w = 0.45f;
    EXPECT_FLOAT_EQ(jxgl::GradientNoise3(table.data(), -0.5f, y, z),
                    jxgl::GradientNoise3(table.data(), 255.5f, y, z));
    EXPECT_FLOAT_EQ(jxgl::GradientNoise4(table.data(), y, z, w, -0.5f),
                    jxgl::GradientNoise4(table.data(), y, z, w, 255.5f));
}

TEST(GradientNoise, ContinuousAcrossCellBorders) {
    const Table table = Seeded(5);
    for (float border : {-1.0f, 0.0f, 1.0f}) {
        const float below = jxgl::GradientNoise3(table.data(), border - 1e-4f, 0.3f, 0.6f);
        const float above = jxgl::GradientNoise3(table.data(), border + 1e-4f, 0.3f, 0.6f);
        EXPECT_NEAR(below, above, 1e-3f) << "border " << border;
    }
}

TEST(GradientNoise, UnusableCoordinatesGiveFiniteValues) {
    const Table table = Seeded(5);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(jxgl::GradientNoise3(table.data(), nan, 0.5f, 0.5f), 0.0f);
    EXPECT_EQ(jxgl::GradientNoise3(table.data(), 0.5f, -inf, 0.5f), 0.0f);
    EXPECT_EQ(jxgl::GradientNoise4(table.data(), 0.5f, 0.5f, 0.5f, inf), 0.0f);
    // Far coordinates are whole numbers in float: lattice points, and no overflow on the way.
    EXPECT_EQ(jxgl::GradientNoise3(table.data(), 3e9f, -1e30f, 0.0f), 0.0f);
    EXPECT_TRUE(std::isfinite(jxgl::GradientNoise4(table.data(), 1e20f, 0.5f, -4e9f, 0.25f)));
}

TEST(FractalNoise, SumsOctavesWithDoubledCoordinates) {
    const Table table = Seeded(11);
    const float x = 0.37f, y = -1.21f, z = 2.9f, w = 0.61f;
    EXPECT_EQ(jxgl::FractalNoise3(table.data(), x, y, z, 1, 0.5f),
              jxgl::GradientNoise3(table.data(), x, y, z));
    EXPECT_EQ(jxgl::FractalNoise4(table.data(), x, y, z, w, 1, 0.5f),
              jxgl::GradientNoise4(table.data(), x, y, z, w));
    EXPECT_FLOAT_EQ(jxgl::FractalNoise3(table.data(), x, y, z, 3, 0.5f),
                    jxgl::GradientNoise3(table.data(), x, y, z) +
                        0.5f * jxgl::GradientNoise3(table.data(), 2 * x, 2 * y, 2 * z) +
                        0.25f * jxgl::GradientNoise3(table.data(), 4 * x, 4 * y, 4 * z));
    EXPECT_FLOAT_EQ(jxgl::FractalNoise4(table.data(), x, y, z, w, 2, 0.25f),
                    jxgl::GradientNoise4(table.data(), x, y, z, w) +
                        0.25f * jxgl::GradientNoise4(table.data(), 2 * x, 2 * y, 2 * z, 2 * w));
    EXPECT_EQ(jxgl::FractalNoise3(table.data(), x, y, z, 0, 0.5f), 0.0f);
    EXPECT_EQ(jxgl::FractalNoise4(table.data(), x, y, z, w, -2, 0.5f), 0.0f);
}

} // namespace

}  // namespace noise_test
