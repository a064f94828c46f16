// Tests of the IK dense matrices, the LU and SOR solves and the damped least-squares solve.

#include "engine/scene/ik/ik_matrix.h"

#include "engine/core/memory/memory_allocator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ik_matrix_test {

class IkMatrixFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(heap.Initialize(block.data(), block.size() * 8, 4, 4, 16)); }
    void TearDown() override { EXPECT_EQ(heap.GetUsedBlockCount(), 0u) << "every matrix buffer is freed"; }

    void Fill(jxgl::IkMatrix& m, int rows, int columns, std::initializer_list<float> values) {
        ASSERT_TRUE(m.Allocate(rows, columns, 0));
        int k = 0;
        for (float v : values) m.At(k / columns, k % columns) = v, ++k;
    }

    std::vector<uint64_t> block = std::vector<uint64_t>(1 << 15);
    jxgl::CMemoryAllocator heap;
};

TEST_F(IkMatrixFixture, AllocateKeepsAtLeastFourElementsAndResizeKeepsLeadingRows) {
    jxgl::IkMatrix m(&heap);
    ASSERT_TRUE(m.Allocate(0, 0, 0));
    EXPECT_EQ(m.Capacity(), 4);
    Fill(m, 2, 3, {1, 2, 3, 4, 5, 6});
    ASSERT_TRUE(m.Resize(1, 3));
    EXPECT_EQ(m.Rows(), 1);
    EXPECT_EQ(m.At(0, 2), 3.0f);
    m.Data()[3] = 99.0f;  // stale element behind the kept row
    ASSERT_TRUE(m.Resize(3, 3));
    EXPECT_EQ(m.At(0, 1), 2.0f);
    for (int i = 1; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(m.At(i, j), 0.0f) << "added rows are zero";
    ASSERT_TRUE(m.Resize(2, 2));  // other column count: overlapping block kept
    EXPECT_EQ(m.At(0, 0), 1.0f);
    EXPECT_EQ(m.At(0, 1), 2.0f);
    EXPECT_EQ(m.At(1, 0), 0.0f);
}

TEST_F(IkMatrixFixture, ProductsMatchTheNaiveProductPastThePaddingWidth) {
    jxgl::IkMatrix a(&heap), b(&heap), p(&heap), s(&heap), at(&heap);
    ASSERT_TRUE(a.Allocate(3, 11, 0));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 11; ++j) a.At(i, j) = float((i + 1) * (j % 5) - j) * 0.25f;
    ASSERT_TRUE(at.Allocate(11, 3, 0));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 11; ++j) at.At(j, i) = a.At(i, j);
    ASSERT_TRUE(p.Multiply(a, at));
    ASSERT_TRUE(s.MultiplySymmetric(a, at));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            float expected = 0.0f;
            for (int k = 0; k < 11; ++k) expected += a.At(i, k) * a.At(j, k);
            EXPECT_NEAR(p.At(i, j), expected, 1e-4f);
            EXPECT_NEAR(s.At(i, j), expected, 1e-4f);
        }
    EXPECT_FALSE(p.Multiply(a, a)) << "3x11 times 3x11 has no product";
}

TEST_F(IkMatrixFixture, LuSolvesHandSolvedSystemsIncludingARowSwap) {
    struct Case {
        int n;
        std::vector<float> a, b, x;
        float parity;
    };
    const Case cases[] = {
        {3, {2, 1, -1, -3, -1, 2, -2, 1, 2}, {8, -11, -3}, {2, 3, -1}, 0.0f},
        {2, {0, 1, 1, 0}, {3, 4}, {4, 3}, -1.0f},
        {3, {1, 0, 0, 0, 0, 2, 0, 3, 0}, {5, 4, 9}, {5, 3, 2}, -1.0f},
    };
    for (const Case& c : cases) {
        jxgl::IkMatrix a(&heap), b(&heap), x(&heap);
        ASSERT_TRUE(a.Allocate(c.n, c.n, 0));
        ASSERT_TRUE(b.Allocate(c.n, 1, 0));
        ASSERT_TRUE(x.Allocate(c.n, 1, 0));
        for (int i = 0; i < c.n * c.n; ++i) a.Data()[i] = c.a[size_t(i)];
        for (int i = 0; i < c.n; ++i) b.At(i, 0) = c.b[size_t(i)];
        jxgl::IkLuSolver lu(&heap);
        ASSERT_TRUE(lu.Decompose(a));
        ASSERT_TRUE(lu.Solve(b, x));
        for (int i = 0; i < c.n; ++i) EXPECT_NEAR(x.At(i, 0), c.x[size_t(i)], 1e-5f) << "n " << c.n << " row " << i;
        if (c.parity != 0.0f) {
            EXPECT_EQ(lu.Parity(), c.parity);
        }
    }
    jxgl::IkMatrix singular(&heap);
    Fill(singular, 2, 2, {1, 2, 0, 0});
    jxgl::IkLuSolver lu(&heap);
    EXPECT_FALSE(lu.Decompose(singular)) << "an all-zero row has no scale";
}

TEST_F(IkMatrixFixture, SorConvergesOnADominantSystemAndSkipsAZeroDiagonal) {
    jxgl::IkMatrix a(&heap), b(&heap), x(&heap);
    Fill(a, 3, 3, {4, 1, 0, 1, 4, 1, 0, 1, 4});
    Fill(b, 3, 1, {5, 6, 5});
    ASSERT_TRUE(x.Allocate(3, 1, 0));
    ASSERT_TRUE(jxgl::SolveSor(a, b, x, false));
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(x.At(i, 0), 1.0f, 2e-2f);
    // A warm start at the solution stays there.
    for (int i = 0; i < 3; ++i) x.At(i, 0) = 1.0f;
    ASSERT_TRUE(jxgl::SolveSor(a, b, x, true));
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(x.At(i, 0), 1.0f, 1e-5f);
    // A zero diagonal would divide by zero: that row keeps its start value, the rest stay finite.
    jxgl::IkMatrix z(&heap);
    Fill(z, 2, 2, {0, 1, 1, 2});
    jxgl::IkMatrix zb(&heap), zx(&heap);
    Fill(zb, 2, 1, {1, 1});
    ASSERT_TRUE(zx.Allocate(2, 1, 0));
    ASSERT_TRUE(jxgl::SolveSor(z, zb, zx, false));
    EXPECT_EQ(zx.At(0, 0), 0.0f);
    EXPECT_TRUE(std::isfinite(zx.At(1, 0)));
}

TEST_F(IkMatrixFixture, DampedLeastSquaresMatchesTheClosedFormAndZeroesDisabledDofs) {
    jxgl::IkMatrix j(&heap), rhs(&heap), previous(&heap);
    Fill(j, 2, 3, {1, 0, 2, 0, 1, 1});
    Fill(rhs, 2, 1, {0.5f, -0.25f});
    const float weights[3] = {1.0f, 2.0f, 4.0f};
    const uint8_t enabled[3] = {1, 0, 1};
    jxgl::IkSolveSettings settings{30.0f, 1, &previous};
    float out[3] = {7, 7, 7};
    ASSERT_TRUE(jxgl::SolveWeightedDampedLeastSquares(settings, j, weights, enabled, 2, rhs, out));
    // Reference in double: J' = [[1,2],[0,1]], W = diag(1,4).
    const double norm = std::sqrt(0.5 * 0.5 + 0.25 * 0.25);
    const double lambda = std::pow(norm / (2.0 * 3.14159265 * 30.0), 2.0);
    const double a00 = 1 + 4.0 / 4 + lambda, a01 = 2.0 / 4, a11 = 1.0 / 4 + lambda;
    const double det = a00 * a11 - a01 * a01;
    const double y0 = (a11 * 0.5 - a01 * -0.25) / det, y1 = (a00 * -0.25 - a01 * 0.5) / det;
    EXPECT_NEAR(out[0], y0, 1e-4);
    EXPECT_EQ(out[1], 0.0f) << "a disabled DOF gets exactly zero";
    EXPECT_NEAR(out[2], (2 * y0 + y1) / 4.0, 1e-4);
    EXPECT_EQ(previous.Rows(), 2);

    // Zero right-hand side: no damping, zero result.
    jxgl::IkMatrix zero(&heap);
    Fill(zero, 2, 1, {0, 0});
    ASSERT_TRUE(jxgl::SolveWeightedDampedLeastSquares(settings, j, weights, enabled, 2, zero, out));
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[2], 0.0f);

    // A weight that is not positive is refused; the output stays as it was.
    const float badWeights[3] = {1.0f, 2.0f, 0.0f};
    out[0] = 42.0f;
    EXPECT_FALSE(jxgl::SolveWeightedDampedLeastSquares(settings, j, badWeights, enabled, 2, rhs, out));
    EXPECT_EQ(out[0], 42.0f);
}

TEST_F(IkMatrixFixture, IterativeModeWarmStartsOnlyWhenTheRowCountIsUnchanged) {
    jxgl::IkMatrix j(&heap), rhs(&heap), previous(&heap);
    Fill(j, 2, 2, {1, 0, 0, 1});
    Fill(rhs, 2, 1, {1, 1});
    const float weights[2] = {1, 1};
    const uint8_t enabled[2] = {1, 1};
    jxgl::IkSolveSettings lu{30.0f, 1, &previous};
    float exact[2], warm[2];
    ASSERT_TRUE(jxgl::SolveWeightedDampedLeastSquares(lu, j, weights, enabled, 2, rhs, exact));
    jxgl::IkSolveSettings sor{30.0f, 0, &previous};
    ASSERT_TRUE(jxgl::SolveWeightedDampedLeastSquares(sor, j, weights, enabled, 2, rhs, warm));
    EXPECT_NEAR(warm[0], exact[0], 1e-6f) << "started at the previous solution";
    // Three task rows now: the two-row previous solution is not a start.
    jxgl::IkMatrix j3(&heap), rhs3(&heap);
    Fill(j3, 3, 2, {1, 0, 0, 1, 0, 0});
    Fill(rhs3, 3, 1, {1, 1, 0});
    ASSERT_TRUE(jxgl::SolveWeightedDampedLeastSquares(sor, j3, weights, enabled, 2, rhs3, warm));
    EXPECT_EQ(previous.Rows(), 3);
    jxgl::IkSolveSettings other{30.0f, 5, &previous};
    ASSERT_TRUE(jxgl::SolveWeightedDampedLeastSquares(other, j, weights, enabled, 2, rhs, warm));
    EXPECT_EQ(warm[0], 0.0f) << "an unknown solver mode leaves y zero";
}

} // namespace ik_matrix_test
