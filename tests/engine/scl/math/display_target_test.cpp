// The layout camera modes, the camera tracker and the eight display targets: one unit per
// pixel on the layout plane in both modes, portrait perspective, refused sizes, the tracker's
// zoom, target resizing and mode switches, and pixels mapped back onto the layout plane.

#include "engine/scl/math/display_target.h"

#include "engine/scl/math/layout_camera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace display_target_test {

using jxgl::scl::SLayoutSize;

// A layout point seen through a camera's view-projection, in normalised device coordinates.
jxgl::S_FLOAT_VECTOR4 ToNdc(const jxgl::CCamera& camera, float x, float y, float z) {
    const jxgl::S_FLOAT_MATRIX44& m = camera.m_viewProjection;
    float out[4];
    for (int c = 0; c < 4; ++c) out[c] = x * m.at(0, c) + y * m.at(1, c) + z * m.at(2, c) + m.at(3, c);
    return {out[0] / out[3], out[1] / out[3], out[2] / out[3], 1.0f};
}

TEST(LayoutCamera, BothModesShowOneUnitPerPixelOnTheLayoutPlane) {
    struct Case {
        uint32_t mode;
        SLayoutSize size;
    };
    for (const Case& c : {Case{1, {1920, 1080}}, Case{0, {1920, 1080}}, Case{1, {1920, 540}}, Case{0, {640, 480}}}) {
        jxgl::CCamera camera;
        jxgl::scl::SetUpDefaultLayoutCamera(camera);
        ASSERT_TRUE(jxgl::scl::SetUpLayoutCamera(camera, c.mode, c.size));
        const float hw = static_cast<float>(c.size.width) / 2, hh = static_cast<float>(c.size.height) / 2;
        const jxgl::S_FLOAT_VECTOR4 corner = ToNdc(camera, hw, hh, 0.0f);
        EXPECT_NEAR(corner.x, 1.0f, 1e-4f) << c.mode << " " << c.size.width;
        EXPECT_NEAR(corner.y, 1.0f, 1e-4f);
        const jxgl::S_FLOAT_VECTOR4 centre = ToNdc(camera, 0.0f, 0.0f, 0.0f);
        EXPECT_NEAR(centre.x, 0.0f, 1e-5f);
        EXPECT_GE(centre.z, 0.0f);
        EXPECT_LE(centre.z, 1.0f);
        EXPECT_EQ(camera.IsOrthographic(), c.mode == 1);
    }
}

TEST(LayoutCamera, APortraitPerspectiveViewMovesTheEyeBackAndKeepsItsFieldOfView) {
    jxgl::CCamera camera;
    jxgl::scl::SetUpDefaultLayoutCamera(camera);
    ASSERT_TRUE(jxgl::scl::SetUpLayoutCamera(camera, 0, {540, 960}));
    const float fitting = (540.0f / 960.0f) * 0.7853982f;
    EXPECT_NEAR(camera.m_eye.z, 480.0f / std::tan(fitting / 2), 1e-2f);
    EXPECT_FLOAT_EQ(camera.m_fieldOfView, 0.7853982f);
}

TEST(LayoutCamera, SizesWithoutAreaAreRefusedAndOtherModesChangeNothing) {
    jxgl::CCamera camera;
    jxgl::scl::SetUpDefaultLayoutCamera(camera);
    ASSERT_TRUE(jxgl::scl::SetUpLayoutCamera(camera, 1, {800, 600}));
    const jxgl::S_CAMERA before = camera;
    EXPECT_FALSE(jxgl::scl::SetUpLayoutCamera(camera, 1, {800, 0}));
    EXPECT_FALSE(jxgl::scl::SetUpLayoutCamera(camera, 0, {-1, 600}));
    EXPECT_TRUE(jxgl::scl::SetUpLayoutCamera(camera, 7, {1024, 768}));
    EXPECT_EQ(std::memcmp(&before.m_viewProjection, &camera.m_viewProjection, sizeof before.m_viewProjection), 0);
    EXPECT_EQ(before.m_aspect, camera.m_aspect);
    EXPECT_EQ(before.m_eye.z, camera.m_eye.z);
}

TEST(LayoutCameraTracker, PerspectiveZoomFollowsTheEyeDistanceAndRestartsAfterFlat) {
    jxgl::CCamera camera;
    jxgl::scl::SetUpDefaultLayoutCamera(camera);
    jxgl::scl::SetUpLayoutCamera(camera, 0, {1920, 1080});
    jxgl::scl::CLayoutCameraTracker tracker;
    tracker.Attach(&camera);
    camera.m_eye.z *= 2.0f;
    tracker.Capture(false);
    EXPECT_FLOAT_EQ(tracker.ZoomScale(), 2.0f);
    camera.m_eye.z *= 0.25f;
    tracker.Capture(true);
    EXPECT_FLOAT_EQ(tracker.ZoomScale(), 0.5f);
    const float kept = camera.m_eye.z;

    camera.SetOrthographic(true);
    tracker.Capture(false);
    EXPECT_FLOAT_EQ(tracker.ZoomScale(), 1.0f);  // the camera's zoom
    camera.SetOrthographic(false);
    camera.m_eye.z *= 3.0f;
    tracker.Capture(false);
    EXPECT_FLOAT_EQ(tracker.ZoomScale(), 1.0f);  // a reset was pending

    tracker.Apply();  // back to the snapshot
    EXPECT_FLOAT_EQ(camera.m_eye.z, kept);
    EXPECT_FALSE(camera.IsOrthographic());
}

TEST(DisplayTargets, StartFlatAtFullHdAndResizeOrSwitchMode) {
    jxgl::scl::SDisplayTarget block[jxgl::scl::kDisplayTargetCount];
    jxgl::scl::InitDisplayTargets(block);
    for (const jxgl::scl::SDisplayTarget& target : block) {
        EXPECT_EQ(target.mode, 1u);
        EXPECT_EQ(target.size.width, 1920);
        EXPECT_EQ(target.size.height, 1080);
        EXPECT_EQ(target.tracker.Camera(), &target.camera);
    }
    EXPECT_EQ(jxgl::scl::GetDisplayTargetRecord(block, 7), &block[7]);
    EXPECT_EQ(jxgl::scl::GetDisplayTargetRecord(block, 8), nullptr);

    jxgl::scl::SDisplayTarget& hud = block[1];
    ASSERT_TRUE(jxgl::scl::SetDisplayTargetSize(hud, {1920, 540}));
    EXPECT_EQ(hud.mode, 1u);
    EXPECT_FLOAT_EQ(hud.camera.m_aspect, 1920.0f / 540.0f);
    EXPECT_NEAR(ToNdc(hud.camera, 960.0f, 270.0f, 0.0f).y, 1.0f, 1e-4f);
    EXPECT_FALSE(jxgl::scl::SetDisplayTargetSize(hud, {1920, 0}));  // no division by a zero height
    EXPECT_EQ(hud.size.height, 540);

    jxgl::scl::SetDisplayTargetMode(block[0], 0);
    EXPECT_FALSE(block[0].camera.IsOrthographic());
    const jxgl::S_FLOAT_VECTOR4 eye = block[0].camera.m_eye;
    jxgl::scl::SetDisplayTargetMode(block[0], 4);  // stored, camera as it was
    EXPECT_EQ(block[0].mode, 4u);
    EXPECT_EQ(block[0].camera.m_eye.z, eye.z);
}

TEST(DisplayTargets, PixelsMapOntoTheLayoutPlaneInBothModes) {
    jxgl::scl::SDisplayTarget block[jxgl::scl::kDisplayTargetCount];
    jxgl::scl::InitDisplayTargets(block);
    jxgl::scl::SetDisplayTargetMode(block[2], 0);   // perspective; block[0] stays flat
    struct Case {
        float x, y, layoutX, layoutY;
    };
    for (uint32_t index : {0u, 2u}) {
        for (const Case& c : {Case{960, 540, 0, 0}, Case{1060, 540, 100, 0}, Case{0, 0, -960, 540}, Case{960, 1080, 0, -540}}) {
            jxgl::S_FLOAT_VECTOR4 p{};
            ASSERT_TRUE(jxgl::scl::ScreenToLayoutPlane(block, index, c.x, c.y, &p));
            EXPECT_NEAR(p.x / p.w, c.layoutX, 0.5f) << index << " " << c.x << "," << c.y;
            EXPECT_NEAR(p.y / p.w, c.layoutY, 0.5f);   // within half a pixel
            EXPECT_NEAR(p.z / p.w, 0.0f, 0.05f);
        }
    }
    jxgl::S_FLOAT_VECTOR4 untouched{7, 7, 7, 7};
    EXPECT_FALSE(jxgl::scl::ScreenToLayoutPlane(block, 8, 0, 0, &untouched));
    EXPECT_EQ(untouched.x, 7.0f);
}

} // namespace display_target_test
