// Tests of engine/physics/geometry/box_overlap.cpp: the fifteen-axis test against a
// double-precision reference over random box pairs, its order of axes, skipped edge axes,
// NaN and the axis-aligned forms.

#include "engine/physics/geometry/box_overlap.h"

#include "engine/physics/geometry/geometry_vector.h"
#include "tests/engine/physics/geometry/geometry_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace box_overlap_test {

using geometry_test::D3;
using geometry_test::V;
using jxgl::S_FLOAT_VECTOR4;

// Smallest normalised overlap of the two boxes' projections over the fifteen axes, in double
// precision; negative when some axis separates them.
double ReferenceMargin(const jxgl::Obb& a, const jxgl::Obb& b) {
    D3 axes[15];
    int count = 0;
    for (int i = 0; i < 3; ++i) axes[count++] = geometry_test::ToD(a.axis[i]);
    for (int j = 0; j < 3; ++j) axes[count++] = geometry_test::ToD(b.axis[j]);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const D3 u = geometry_test::ToD(a.axis[i]), v = geometry_test::ToD(b.axis[j]);
            const D3 c{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
            const double l = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
            if (l > 1e-6) axes[count++] = {c.x / l, c.y / l, c.z / l};
        }
    }
    const auto dot = [](const D3& p, const D3& q) { return p.x * q.x + p.y * q.y + p.z * q.z; };
    const auto radius = [&](const jxgl::Obb& box, const D3& axis) {
        double r = 0;
        for (int k = 0; k < 3; ++k) r += (&box.halfExtents.x)[k] * std::fabs(dot(geometry_test::ToD(box.axis[k]), axis));
        return r;
    };
    const D3 t = geometry_test::ToD(jxgl::GeoSub(b.centre, a.centre));
    double best = std::numeric_limits<double>::max();
    for (int k = 0; k < count; ++k) best = std::fmin(best, radius(a, axes[k]) + radius(b, axes[k]) - std::fabs(dot(t, axes[k])));
    return best;
}

TEST(BoxOverlap, RandomPairsAgreeWithTheReference) {
    geometry_test::Lcg rng{17};
    int separated = 0, overlapping = 0;
    for (int i = 0; i < 2000; ++i) {
        const jxgl::Obb a = geometry_test::MakeBox(rng.Point(-1, 1), rng.Rotation(), rng.Point(0.2f, 1.2f));
        const jxgl::Obb b = geometry_test::MakeBox(rng.Point(-2.5f, 2.5f), rng.Rotation(), rng.Point(0.2f, 1.2f));
        const double margin = ReferenceMargin(a, b);
        if (std::fabs(margin) < 0.01) continue;
        EXPECT_EQ(jxgl::ObbOverlapsObb(a, b), margin > 0) << i;
        EXPECT_EQ(jxgl::ObbOverlapsObb(b, a), margin > 0) << "swapped " << i;
        (margin > 0 ? overlapping : separated)++;
    }
    EXPECT_GT(separated, 300);
    EXPECT_GT(overlapping, 300);
}

TEST(BoxOverlap, FaceAxisSeparatesBeforeAnyEdgeAxis) {
    const S_FLOAT_VECTOR4 q = geometry_test::AxisAngle(0, 1, 0, 0.78539816f);
    const jxgl::Obb a = geometry_test::MakeBox(V(0, 0, 0), q, V(1, 1, 1));
    const jxgl::Obb b = geometry_test::MakeBox(jxgl::GeoScale(a.axis[0], 2.5f), q, V(1, 1, 1));
    jxgl::BoxSatContext c{};
    c.boxA = &a;
    c.boxB = &b;
    for (float& m : c.margin) m = 12345.0f;
    EXPECT_FALSE(jxgl::ObbSeparatingAxisTest(c, jxgl::GeoSub(b.centre, a.centre)));
    EXPECT_NEAR(c.margin[0], -0.5f, 1e-5f);
    EXPECT_EQ(c.margin[1], 12345.0f) << "later axes are not written";
}

TEST(BoxOverlap, ParallelEdgesSkipTheirEdgeAxes) {
    const jxgl::Obb a = geometry_test::MakeAxisBox(V(0, 0, 0), V(1, 1, 1));
    const jxgl::Obb b = geometry_test::MakeBox(V(1.5f, 1.5f, 0), geometry_test::AxisAngle(0, 0, 1, 0.3f), V(1, 1, 1));
    jxgl::BoxSatContext c{};
    c.boxA = &a;
    c.boxB = &b;
    EXPECT_TRUE(jxgl::ObbSeparatingAxisTest(c, jxgl::GeoSub(b.centre, a.centre)));
    // B's z axis is A's z axis, so R[2][0], R[2][1], R[0][2] and R[1][2] are 0: every edge
    // axis that reads one of them among its two terms is skipped.
    for (int k : {6, 7, 8, 9, 10, 11, 14}) EXPECT_EQ(c.margin[k], FLT_MAX) << k;
    EXPECT_LT(c.margin[12], FLT_MAX);
    EXPECT_LT(c.margin[13], FLT_MAX);
}

TEST(BoxOverlap, NaNCentreSeparatesAndAxisAlignedFormsAgree) {
    const jxgl::Obb a = geometry_test::MakeAxisBox(V(NAN, 0, 0), V(1, 1, 1));
    EXPECT_FALSE(jxgl::ObbOverlapsObb(a, geometry_test::MakeAxisBox(V(0, 0, 0), V(1, 1, 1))));

    const jxgl::Aabb x{V(1, 1, 1), V(0, 0, 0)};
    const jxgl::Aabb touching{V(2, 1, 1), V(1, 0, 0)};
    const jxgl::Aabb apart{V(2, 1, 1), V(std::nextafter(1.0f, 2.0f), 0, 0)};
    EXPECT_TRUE(jxgl::AabbOverlaps(x, touching));
    EXPECT_FALSE(jxgl::AabbOverlaps(x, apart));
    const jxgl::Obb identity = geometry_test::MakeAxisBox(V(0.5f, 0.5f, 0.5f), V(0.5f, 0.5f, 0.5f));
    EXPECT_TRUE(jxgl::ObbOverlapsAabb(identity, touching));
    EXPECT_FALSE(jxgl::ObbOverlapsAabb(identity, {V(2, 1, 1), V(1.01f, 0, 0)}));
}

} // namespace box_overlap_test
