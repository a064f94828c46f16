#pragma once
// Comparison helpers shared by the engine math tests.

#include "engine/core/math/float_matrix44.h"

#include <gtest/gtest.h>

namespace math_test {

inline void ExpectMatrixNear(const jxgl::S_FLOAT_MATRIX44& actual, const jxgl::S_FLOAT_MATRIX44& expected,
                             float tolerance, const char* what = "") {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(actual.at(i, j), expected.at(i, j), tolerance) << what << " [" << i << "][" << j << "]";
}

inline void ExpectVectorNear(const jxgl::S_FLOAT_VECTOR4& actual, const jxgl::S_FLOAT_VECTOR4& expected,
                             float tolerance, const char* what = "") {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
    EXPECT_NEAR(actual.w, expected.w, tolerance) << what;
}

/// A·B written out plainly, for comparison with the engine's product.
inline jxgl::S_FLOAT_MATRIX44 PlainProduct(const jxgl::S_FLOAT_MATRIX44& a, const jxgl::S_FLOAT_MATRIX44& b) {
    jxgl::S_FLOAT_MATRIX44 out{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += double(a.at(i, k)) * b.at(k, j);
            out.at(i, j) = float(sum);
        }
    return out;
}

}  // namespace math_test
