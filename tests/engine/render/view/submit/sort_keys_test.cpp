#include "engine/render/view/submit/sort_keys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace sort_keys_test {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

TEST(SortKeys, FormulasAndTheirConversionAtTheEdges) {
    const float R = 1001.0f;  // near 0, far 1000
    const float K = 18446744073709551616.0f / (2.0f * R);
    struct Case {
        const char* name;
        std::uint64_t key, expected;
    };
    const Case cases[] = {
        {"opaque depth 0 is 2^63", quon::OpaqueSortKey(0.0f, R, K), 1ull << 63},
        {"opaque depth below 0 keys below 2^63", quon::OpaqueSortKey(-R, R, K) , 0},
        {"depth key of 0 or less is 0", quon::DepthSortKey(-1.0f), 0},
        {"depth key truncates toward zero", quon::DepthSortKey(1.239f), 123},
        {"depth key past 2^64 clamps", quon::DepthSortKey(1e30f), kMax},
        {"light key of depth 0", quon::LightSortKey(0.0f), 10000},
        {"light key below -100 wraps as a signed value", quon::LightSortKey(-200.0f),
         static_cast<std::uint64_t>(std::int64_t{-10000})},
        {"light key past 2^64 clamps", quon::LightSortKey(1e30f), kMax},
        {"a NaN light depth keys farthest", quon::LightSortKey(std::nanf("")), kMax},
        {"a NaN alpha depth draws first", quon::AlphaSortKey(std::nanf(""), 0.0f), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.key, c.expected) << c.name;
    // Opaque keys rise with depth and stop at the last key; a NaN keys as that farthest key,
    // and a product that rounds to 2^64 clamps instead of wrapping to 0.
    EXPECT_LT(quon::OpaqueSortKey(10.0f, R, K), quon::OpaqueSortKey(20.0f, R, K));
    EXPECT_EQ(quon::OpaqueSortKey(5000.0f, R, K), quon::OpaqueSortKey(1000.0f, R, K));
    EXPECT_EQ(quon::OpaqueSortKey(std::nanf(""), R, K), quon::OpaqueSortKey(1000.0f, R, K));
    EXPECT_EQ(quon::OpaqueSortKey(1.0f, 1.0f, 18446744073709551616.0f), kMax);
    // Alpha: a nearer item keys greater than a farther one.
    EXPECT_GT(quon::AlphaSortKey(1.0f, 0.0f), quon::AlphaSortKey(2.0f, 0.0f));
}

} // namespace sort_keys_test
