// The engine camera: lazy rebuilds, depth in both directions, the moves and the degenerate
// views that keep their previous basis.

#include "engine/scene/camera/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace camera_test {

using jxgl::CCamera;
using jxgl::S_FLOAT_MATRIX44;
using jxgl::S_FLOAT_VECTOR4;

S_FLOAT_VECTOR4 Transform(const S_FLOAT_VECTOR4& p, const S_FLOAT_MATRIX44& m) {
    S_FLOAT_VECTOR4 out{};
    for (int c = 0; c < 4; ++c) {
        (&out.x)[c] = p.x * m.at(0, c) + p.y * m.at(1, c) + p.z * m.at(2, c) + p.w * m.at(3, c);
    }
    return out;
}

float DepthOf(const CCamera& camera, float cameraZ) {
    const S_FLOAT_VECTOR4 clip = Transform({0.0f, 0.0f, cameraZ, 1.0f}, camera.m_projection);
    return clip.z / clip.w;
}

CCamera MakeCamera(S_FLOAT_VECTOR4 eye, S_FLOAT_VECTOR4 target, float roll = 0.0f) {
    CCamera camera;
    camera.Setup(eye, target, *CCamera::GetWorldUp(), roll, 1.0f, 1.0f, 1000.0f, 1.5f, 0.0f);
    return camera;
}

bool AllFinite(const S_FLOAT_MATRIX44& m) {
    for (const S_FLOAT_VECTOR4& row : m.r) {
        if (!std::isfinite(row.x) || !std::isfinite(row.y) || !std::isfinite(row.z) || !std::isfinite(row.w)) return false;
    }
    return true;
}

TEST(Camera, ViewMapsTheTargetOntoTheNegativeZAxis) {
    const CCamera camera = MakeCamera({3, 4, 10, 1}, {3, 4, 0, 1});
    const S_FLOAT_VECTOR4 target = Transform({3, 4, 0, 1}, camera.m_view);
    EXPECT_NEAR(target.x, 0.0f, 1e-5f);
    EXPECT_NEAR(target.y, 0.0f, 1e-5f);
    EXPECT_NEAR(target.z, -10.0f, 1e-5f);
    EXPECT_FALSE(camera.m_viewDirty);
    EXPECT_FALSE(camera.m_projectionDirty);
    // View-projection is the product.
    const S_FLOAT_VECTOR4 p{1, 2, -3, 1};
    const S_FLOAT_VECTOR4 a = Transform(p, camera.m_viewProjection);
    const S_FLOAT_VECTOR4 b = Transform(Transform(p, camera.m_view), camera.m_projection);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
    EXPECT_NEAR(a.w, b.w, 1e-4f);
}

TEST(Camera, ZeroRollCopiesTheLookAtBitwise) {
    for (float roll : {0.0f, -0.0f}) {
        const CCamera camera = MakeCamera({1, 2, 3, 1}, {-4, 0.5f, 7, 1}, roll);
        EXPECT_EQ(std::memcmp(&camera.m_view, &camera.m_lookAt, sizeof(S_FLOAT_MATRIX44)), 0);
    }
    // A quarter roll turns the world's up axis onto the camera's x axis.
    const CCamera rolled = MakeCamera({0, 0, 10, 1}, {0, 0, 0, 1}, 1.5707963f);
    const S_FLOAT_VECTOR4 up = Transform({0, 1, 0, 0}, rolled.m_view);
    EXPECT_NEAR(std::fabs(up.x), 1.0f, 1e-4f);
    EXPECT_NEAR(up.y, 0.0f, 1e-4f);
}

TEST(Camera, DepthRunsBothWays) {
    CCamera camera;
    camera.Setup({0, 0, 0, 1}, {0, 0, -1, 1}, *CCamera::GetWorldUp(), 0.0f, 1.0f, 64.0f, 80000.0f, 1.0f, 0.0f);
    EXPECT_NEAR(DepthOf(camera, -64.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(DepthOf(camera, -80000.0f), 1.0f, 1e-5f);
    float n = -5.0f, f = -5.0f;
    EXPECT_FALSE(camera.GetDepthRange(&n, &f));
    EXPECT_EQ(n, 0.0f);
    EXPECT_EQ(f, 1.0f);

    camera.m_modeFlags |= CCamera::kSwapNearFar;
    camera.Update(false, true);
    EXPECT_NEAR(DepthOf(camera, -64.0f), 1.0f, 1e-5f);
    EXPECT_NEAR(DepthOf(camera, -80000.0f), 0.0f, 1e-6f);
    EXPECT_TRUE(camera.GetDepthRange(&n, &f));
    EXPECT_EQ(n, 1.0f);
    EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(CCamera::GetProjectionFlags(), 2u);
}

TEST(Camera, DepthRangeTableOfTheConventionWords) {
    struct Row {
        std::uint32_t convention;
        bool reversed;
        float nearDepth, farDepth;
    };
    const Row rows[] = {{0, false, -1, 1}, {0, true, 1, -1}, {2, false, 0, 1}, {2, true, 1, 0},
                        {4, false, -1, 0}, {4, true, 0, -1}, {6, false, 0, 1}, {6, true, 0, 1}};
    for (const Row& row : rows) {
        float n = 9.0f, f = 9.0f;
        CCamera::DepthRangeOf(row.convention, row.reversed, &n, &f);
        EXPECT_EQ(n, row.nearDepth) << row.convention << " " << row.reversed;
        EXPECT_EQ(f, row.farDepth) << row.convention << " " << row.reversed;
    }
}

TEST(Camera, OrthographicSizeFollowsTheEyeOnlyWhenTheProjectionIsRebuilt) {
    CCamera camera = MakeCamera({0, 0, 10, 1}, {0, 0, 0, 1});
    camera.SetOrthographic(true);
    camera.Update(false, false);
    const float atTen = camera.m_projection.at(1, 1);
    EXPECT_NEAR(atTen, 2.0f / (2.0f * 10.0f * std::tan(0.5f)), 1e-6f);
    EXPECT_EQ(camera.m_projection.at(3, 3), 1.0f);

    camera.SetEye({0, 0, 20, 1});
    camera.Update(false, false);
    EXPECT_EQ(camera.m_projection.at(1, 1), atTen);  // only the view was dirty
    camera.Update(false, true);
    EXPECT_NEAR(camera.m_projection.at(1, 1), atTen * 0.5f, 1e-6f);
}

TEST(Camera, SettersOnlyRaiseTheirFlag) {
    CCamera camera = MakeCamera({0, 0, 10, 1}, {0, 0, 0, 1});
    const S_FLOAT_MATRIX44 view = camera.m_view;
    camera.SetTarget({1, 0, 0, 1});
    EXPECT_TRUE(camera.m_viewDirty);
    EXPECT_FALSE(camera.m_projectionDirty);
    EXPECT_EQ(std::memcmp(&view, &camera.m_view, sizeof view), 0);
    camera.SetNearFar(2.0f, 20.0f);
    EXPECT_TRUE(camera.m_projectionDirty);
    camera.Update(false, false);
    EXPECT_FALSE(camera.m_viewDirty || camera.m_projectionDirty);
    EXPECT_NE(std::memcmp(&view, &camera.m_view, sizeof view), 0);
}

TEST(Camera, DollyCarriesTheTargetOnlyOnALongForwardMove) {
    CCamera camera = MakeCamera({0, 0, 10, 1}, {0, 0, 0, 1});
    camera.Dolly(4.0f);
    EXPECT_NEAR(camera.m_eye.z, 6.0f, 1e-5f);
    EXPECT_EQ(camera.m_target.z, 0.0f);
    EXPECT_TRUE(camera.m_viewDirty);
    camera.Dolly(6.0f);  // exactly the remaining distance
    EXPECT_NEAR(camera.m_eye.z, 0.0f, 1e-5f);
    EXPECT_NEAR(camera.m_target.z, -6.0f, 1e-5f);
    camera.Dolly(-50.0f);
    EXPECT_NEAR(camera.m_eye.z, 50.0f, 1e-4f);
    EXPECT_NEAR(camera.m_target.z, -6.0f, 1e-5f);
}

TEST(Camera, OrbitAboutWorldUpKeepsTheEyeHeight) {
    for (float yaw : {0.3f, 1.7f, -2.5f, 3.1f}) {
        CCamera camera = MakeCamera({3, 7, 10, 1}, {1, 2, 0, 1});
        camera.Orbit(0.0f, yaw, true);
        EXPECT_NEAR(camera.m_eye.y, 7.0f, 1e-4f) << yaw;
        EXPECT_EQ(camera.m_eye.w, 1.0f);
        const float dx = camera.m_eye.x - 1.0f, dz = camera.m_eye.z;
        EXPECT_NEAR(dx * dx + dz * dz, 2.0f * 2.0f + 10.0f * 10.0f, 1e-2f) << yaw;
        EXPECT_EQ(camera.m_target.x, 1.0f);
    }
    // A pitch keeps the distance to the target and changes the height.
    CCamera camera = MakeCamera({0, 0, 10, 1}, {0, 0, 0, 1});
    camera.Orbit(0.5f, 0.0f, false);
    EXPECT_NEAR(std::fabs(camera.m_eye.y), 10.0f * std::sin(0.5f), 1e-3f);
    EXPECT_NEAR(camera.m_eye.y * camera.m_eye.y + camera.m_eye.z * camera.m_eye.z, 100.0f, 1e-2f);
}

TEST(Camera, PanMovesEyeAndTargetAlongTheCameraAxes) {
    CCamera camera = MakeCamera({0, 0, 10, 1}, {0, 0, 0, 1});
    camera.Pan(2.0f, 3.0f);
    EXPECT_NEAR(camera.m_eye.x, 2.0f, 1e-5f);
    EXPECT_NEAR(camera.m_eye.y, 3.0f, 1e-5f);
    EXPECT_NEAR(camera.m_target.x, 2.0f, 1e-5f);
    EXPECT_NEAR(camera.m_target.y, 3.0f, 1e-5f);
    EXPECT_EQ(camera.m_eye.z, 10.0f);
}

TEST(Camera, DegenerateViewsKeepThePreviousBasis) {
    CCamera camera = MakeCamera({0, 0, 10, 1}, {0, 0, 0, 1});
    const S_FLOAT_MATRIX44 before = camera.m_lookAt;
    camera.SetEye({0, 0, 0, 1});  // on the target
    camera.Update(false, false);
    EXPECT_TRUE(AllFinite(camera.m_view));
    EXPECT_TRUE(AllFinite(camera.m_viewProjection));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(camera.m_lookAt.r[i].x, before.r[i].x);
    EXPECT_EQ(camera.m_lookAt.r[3].z, 0.0f);  // the eye's row follows

    camera.SetEye({0, 10, 0, 1});  // straight above: up runs along the view
    camera.Update(false, false);
    EXPECT_TRUE(AllFinite(camera.m_view));
}

TEST(Camera, CameraToWorldMatrixKeepsTheStoredEye) {
    CCamera camera = MakeCamera({3, 4, 5, 1}, {0, 0, 0, 1});
    S_FLOAT_MATRIX44 m;
    camera.GetMatrix(0, &m);
    EXPECT_EQ(m.r[3].x, 3.0f);
    EXPECT_EQ(m.r[3].w, 1.0f);
    // Camera to world after world to camera is the identity.
    const S_FLOAT_VECTOR4 p{1, -2, 3, 1};
    const S_FLOAT_VECTOR4 back = Transform(Transform(p, camera.m_view), m);
    EXPECT_NEAR(back.x, 1.0f, 1e-4f);
    EXPECT_NEAR(back.y, -2.0f, 1e-4f);
    EXPECT_NEAR(back.z, 3.0f, 1e-4f);
    S_FLOAT_MATRIX44 inverse;
    camera.GetInverseMatrix(0, &inverse);
    EXPECT_EQ(std::memcmp(&inverse, &camera.m_view, sizeof inverse), 0);
}

TEST(Camera, RecordConstructionRaisesBothFlags) {
    jxgl::S_CAMERA record;
    record.m_aperture = 2.8f;
    CCamera camera(record);
    EXPECT_TRUE(camera.m_viewDirty);
    EXPECT_TRUE(camera.m_projectionDirty);
    EXPECT_EQ(camera.m_aperture, 2.8f);
}

} // namespace camera_test
