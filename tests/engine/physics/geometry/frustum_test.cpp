// Frustum planes from a matrix, corners and the two touch tests.

#include "engine/physics/geometry/frustum.h"

#include "engine/core/math/float_matrix44.h"

#include <gtest/gtest.h>

namespace frustum_test {

using jxgl::S_FLOAT_VECTOR4;

jxgl::Frustum IdentityFrustum(bool swap, std::uint32_t flags) {
    jxgl::Frustum frustum;
    const jxgl::S_FLOAT_MATRIX44 m = jxgl::IdentityMatrix44();
    jxgl::FrustumSetFromMatrix(&frustum, &m, swap, flags);
    return frustum;
}

void ExpectPlane(const jxgl::Plane& p, float nx, float ny, float nz, float d) {
    EXPECT_FLOAT_EQ(p.nx, nx);
    EXPECT_FLOAT_EQ(p.ny, ny);
    EXPECT_FLOAT_EQ(p.nz, nz);
    EXPECT_FLOAT_EQ(p.d, d);
}

TEST(Frustum, IdentityMatrixGivesTheUnitClipVolume) {
    const jxgl::Frustum f = IdentityFrustum(false, 2);
    ExpectPlane(f.planes[0], -1, 0, 0, -1);
    ExpectPlane(f.planes[1], 1, 0, 0, -1);
    ExpectPlane(f.planes[2], 0, -1, 0, -1);
    ExpectPlane(f.planes[3], 0, 1, 0, -1);
    ExpectPlane(f.planes[4], 0, 0, -1, 0);  // z ≥ 0
    ExpectPlane(f.planes[5], 0, 0, 1, -1);  // z ≤ 1

    const jxgl::Frustum swapped = IdentityFrustum(true, 2);
    ExpectPlane(swapped.planes[4], 0, 0, 1, -1);
    ExpectPlane(swapped.planes[5], 0, 0, -1, 0);

    const jxgl::Frustum minusOne = IdentityFrustum(false, 0);
    ExpectPlane(minusOne.planes[4], 0, 0, -1, -1);  // z ≥ -1
}

TEST(Frustum, CornersFollowThePlaneTable) {
    const jxgl::Frustum f = IdentityFrustum(false, 2);
    S_FLOAT_VECTOR4 corners[8];
    jxgl::FrustumComputeCorners(f, corners);
    EXPECT_FLOAT_EQ(corners[0].x, -1);
    EXPECT_FLOAT_EQ(corners[0].y, 1);
    EXPECT_FLOAT_EQ(corners[0].z, 0);
    EXPECT_FLOAT_EQ(corners[6].x, 1);
    EXPECT_FLOAT_EQ(corners[6].y, -1);
    EXPECT_FLOAT_EQ(corners[6].z, 1);
}

TEST(Frustum, BoxTouchTestRejectsADeepestCornerOnAPlane) {
    const jxgl::Frustum f = IdentityFrustum(false, 2);
    jxgl::Aabb box;
    box.min = {1.0f, 0.0f, 0.25f, 0.0f};
    box.max = {2.0f, 0.5f, 0.75f, 0.0f};
    EXPECT_FALSE(jxgl::AabbTouchesFrustum(box, f));
    box.min.x = 0.999f;
    EXPECT_TRUE(jxgl::AabbTouchesFrustum(box, f));
}

TEST(Frustum, OrientedBoxTouchTestAcceptsTouchingFromOutside) {
    const jxgl::Frustum f = IdentityFrustum(false, 2);
    jxgl::Obb box;
    box.centre = {1.5f, 0.0f, 0.5f, 0.0f};
    box.halfExtents = {0.5f, 0.1f, 0.1f, 0.0f};  // its face lies on x = 1
    EXPECT_TRUE(jxgl::ObbTouchesFrustum(box, f));
    box.centre.x = 1.6f;
    EXPECT_FALSE(jxgl::ObbTouchesFrustum(box, f));
}

} // namespace frustum_test
