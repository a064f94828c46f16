#include "engine/scl/math/layout_curve.h"

#include "tests/engine/scl/scl_test_heap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace layout_curve_test {

using namespace jxgl::scl;

constexpr float kHuge = std::numeric_limits<float>::max();

/// The frame polynomial's value at s.
double BezierX(double s, const double x[4]) {
    const double r = 1.0 - s;
    return x[0] * r * r * r + 3 * x[1] * r * r * s + 3 * x[2] * r * s * s + x[3] * s * s * s;
}

/// The smallest s in [0, 1] with x(s) = t, by a fine scan for the first sign change and bisection.
double SmallestRootByScan(double t, const double x[4]) {
    constexpr int kSteps = 20000;
    double lo = 0.0;
    double flo = BezierX(0.0, x) - t;
    if (flo == 0.0) return 0.0;
    for (int i = 1; i <= kSteps; ++i) {
        const double hi = double(i) / kSteps;
        const double fhi = BezierX(hi, x) - t;
        if (fhi == 0.0) return hi;
        if ((flo < 0) != (fhi < 0)) {
            double a = lo, b = hi;
            for (int k = 0; k < 80; ++k) {
                const double m = 0.5 * (a + b);
                if (((BezierX(m, x) - t) < 0) == (flo < 0)) a = m; else b = m;
            }
            return 0.5 * (a + b);
        }
        lo = hi;
        flo = fhi;
    }
    return -1.0;
}

struct CurveFixture : ::testing::Test {
    scl_test::SclTestHeap heap;
    scl_test::SclTestMemory source{heap, 1024};
    CLayoutMemoryBlock* block = source.block;
    SLayoutMemory& memory = source.memory;
    CLayoutCurve* curve = nullptr;

    void SetUp() override {
        curve = CreateCurve(&memory, true);
        ASSERT_NE(curve, nullptr);
        curve->ReserveKeys(heap.handle, 4);
    }
    void TearDown() override {
        if (curve) curve->Release();
        EXPECT_EQ(block->PeekRefCount(), 1) << "every curve went back to the block";
    }
    static SLayoutCurveKey Key(float frame, float leaving, float arriving, uint8_t interpolation) {
        SLayoutCurveKey key;
        key.frame = frame;
        key.leavingValue = leaving;
        key.arrivingValue = arriving;
        key.interpolation = interpolation;
        return key;
    }
};

TEST(LayoutCurve, BezierParameterFollowsEachRootCase) {
    struct Case {
        const char* name;
        double x[4];
        double t;
    };
    const Case cases[] = {
        {"A and B small (even spacing)", {0, 10, 20, 30}, 7.5},
        {"A small, B not small", {0, 0.5, 5.0 / 6.0, 1}, 0.3},
        {"A small, two roots in [0, 1]", {0, 2.0 / 3.0, 2.0 / 3.0, 0}, 0.3},
        {"a repeated root", {0, 1, 0, 1}, 0.5},
        {"three roots, the smallest in range", {0, 2, -1, 1}, 0.5},
        {"three roots near the end", {0, 2, -1, 1}, 0.9},
        {"one root", {0, 0.1, 0.9, 1}, 0.25},
        {"one root, steep start", {2, 9, 3.5, 4}, 3.2},
    };
    for (const Case& c : cases) {
        const double s = SolveBezierParameter(c.t, c.x[0], c.x[1], c.x[2], c.x[3]);
        EXPECT_NEAR(s, SmallestRootByScan(c.t, c.x), 1e-6) << c.name;
    }
    EXPECT_DOUBLE_EQ(SolveBezierParameter(7.5, 0, 10, 20, 30), 0.25) << "linear time mapping";
    EXPECT_DOUBLE_EQ(SolveBezierParameter(0.5, 0, 1, 0, 1), 0.5);
    EXPECT_NEAR(SolveBezierParameter(0.3, 0, 2.0 / 3.0, 2.0 / 3.0, 0), (2.0 - std::sqrt(1.6)) / 4.0, 1e-9)
        << "the smaller of two roots";
    // Outside the segment the parameter is held in [0, 1].
    EXPECT_EQ(SolveBezierParameter(-5.0, 0, 10, 20, 30), 0.0);
    EXPECT_EQ(SolveBezierParameter(45.0, 0, 10, 20, 30), 1.0);
}

TEST(LayoutCurve, SegmentsByInterpolationKind) {
    SLayoutCurveKey left = CurveFixture::Key(10, 2, 0, kCurveStep);
    SLayoutCurveKey right = CurveFixture::Key(20, 0, 6, kCurveStep);
    double s = -1, v = -1;
    ASSERT_TRUE(InterpolateCurveSegment(15, left, right, &s, &v));
    EXPECT_EQ(v, 2.0);
    EXPECT_EQ(s, 0.0);
    left.interpolation = kCurveLinear;
    ASSERT_TRUE(InterpolateCurveSegment(12.5, left, right, &s, &v));
    EXPECT_DOUBLE_EQ(v, 3.0);
    EXPECT_DOUBLE_EQ(s, 0.25);
    ASSERT_TRUE(InterpolateCurveSegment(20, left, right, &s, &v));
    EXPECT_EQ(v, 6.0);
    EXPECT_EQ(s, 1.0);
    // Bezier with flat value tangents and evenly spaced frames: smoothstep of u.
    left.interpolation = kCurveBezier;
    left.outFrameOffset = 10.0f / 3.0f;
    right.inFrameOffset = -10.0f / 3.0f;
    ASSERT_TRUE(InterpolateCurveSegment(15, left, right, &s, &v));
    EXPECT_NEAR(s, 0.5, 1e-6);
    EXPECT_NEAR(v, 4.0, 1e-5);
    left.interpolation = 4;
    s = v = -1;
    EXPECT_FALSE(InterpolateCurveSegment(15, left, right, &s, &v));
    EXPECT_EQ(v, -1.0);
}

TEST_F(CurveFixture, EvaluateClampsTimeAndValue) {
    curve->SetRange(0, 7, -kHuge, kHuge);
    EXPECT_EQ(curve->Evaluate(3), 7.0) << "no keys: the default";
    curve->SetRange(0, 7, 0, 4);
    EXPECT_EQ(curve->Evaluate(3), 4.0) << "the default is clamped too";

    ASSERT_TRUE(curve->AddKey(Key(0, 1, 1, kCurveLinear)));
    ASSERT_TRUE(curve->AddKey(Key(10, 5, 3, kCurveLinear)));
    ASSERT_TRUE(curve->AddKey(Key(20, 0, 9, kCurveLinear)));
    curve->SetRange(20, 0, -kHuge, kHuge);
    const std::pair<double, double> table[] = {
        {-4, 1},    // a negative time evaluates at 0
        {0, 1},     // at a key: its leaving value
        {5, 2},     // halfway from 1 to 3
        {10, 5},    // the segment starting at 10 begins with 5
        {15, 7},    // halfway from 5 to 9
        {20, 9},    // the last key's arriving value
        {1e9, 9},   // past the end frame
    };
    for (auto [t, v] : table) EXPECT_DOUBLE_EQ(curve->Evaluate(t), v) << t;

    // The upper bound is tested first: with minimum 8 and maximum 6, 7 (between the two)
    // gives 6, not 8; 1 (below both) gives 8.
    curve->SetRange(20, 0, 8, 6);
    EXPECT_EQ(curve->Evaluate(15), 6.0);
    EXPECT_EQ(curve->Evaluate(0), 8.0);
}

TEST_F(CurveFixture, UnknownInterpolationGivesZeroClamped) {
    ASSERT_TRUE(curve->AddKey(Key(0, 4, 4, 9)));
    ASSERT_TRUE(curve->AddKey(Key(10, 4, 4, kCurveLinear)));
    curve->SetRange(10, 0, -kHuge, kHuge);
    EXPECT_EQ(curve->Evaluate(5), 0.0);
    curve->SetRange(10, 0, 2, kHuge);
    EXPECT_EQ(curve->Evaluate(5), 2.0);
    // A negative end frame is raised to 0.
    curve->SetRange(-3, 0, -kHuge, kHuge);
    EXPECT_EQ(curve->EndFrame(), 0.0f);
}

TEST_F(CurveFixture, FixedKeysTakeOneBlockAndRefuseMore) {
    CLayoutCurve* fixed = CreateCurve(&memory, false);
    ASSERT_NE(fixed, nullptr);
    fixed->ReserveKeys(heap.handle, 2);
    EXPECT_EQ(fixed->Keys().Mode(), 1);
    EXPECT_TRUE(fixed->AddKey(Key(0, 1, 1, kCurveLinear)));
    EXPECT_TRUE(fixed->AddKey(Key(1, 1, 1, kCurveLinear)));
    EXPECT_FALSE(fixed->AddKey(Key(2, 1, 1, kCurveLinear)));
    fixed->ReleaseKeys();
    EXPECT_TRUE(fixed->GrowableKeys());
    EXPECT_EQ(fixed->Keys().Count(), 0u);
    fixed->Release();
}

TEST_F(CurveFixture, FixedKeysWithoutRoomKeepNoStorage) {
    CLayoutCurve* fixed = CreateCurve(&memory, false);
    ASSERT_NE(fixed, nullptr);
    fixed->ReserveKeys(heap.handle, 1u << 20);
    EXPECT_EQ(fixed->Keys().Mode(), -1);
    EXPECT_FALSE(fixed->AddKey(Key(0, 1, 1, kCurveLinear)));
    fixed->Release();
}

TEST_F(CurveFixture, CurvesCarveFromTheMemorySourceAndReturnThere) {
    EXPECT_TRUE(block->Contains(curve));
    const int32_t refs = block->PeekRefCount();
    CLayoutCurve* second = CreateCurve(&memory, true);
    EXPECT_EQ(block->PeekRefCount(), refs + 1);
    second->Release();
    EXPECT_EQ(block->PeekRefCount(), refs);
}

} // namespace layout_curve_test
