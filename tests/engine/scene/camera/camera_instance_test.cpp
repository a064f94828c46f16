// The camera object's instance: the viewport and its aspect ratio, the layout taking effect,
// and the thirteen adjustable values back to the base view.

#include "engine/scene/camera/camera_instance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace camera_instance_test {

using quon::impl_jxgl::CCameraObject;
using quon::impl_jxgl::SCameraViewport;

constexpr jxgl::S_FLOAT_VECTOR4 kEye{0.0f, 2.0f, 10.0f, 1.0f};
constexpr jxgl::S_FLOAT_VECTOR4 kTarget{0.0f, 2.0f, 0.0f, 1.0f};
constexpr float kFieldOfView = 1.0f;

TEST(CameraInstance, TheViewportSetsTheAspectOfItsShareOfTheScreen) {
    struct Case {
        SCameraViewport viewport;
        float renderAspect;
        float aspect;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {{0.0f, 0.0f, 1.0f, 1.0f, 0}, 16.0f / 9.0f, 16.0f / 9.0f},   // full screen
        {{0.5f, 0.0f, 0.5f, 1.0f, 0}, 16.0f / 9.0f, 8.0f / 9.0f},    // one half of a split
        {{0.0f, 0.5f, 1.0f, 0.5f, 0}, 4.0f / 3.0f, 8.0f / 3.0f},     // top and bottom halves
        {{0.0f, 0.0f, 1.0f, 0.0f, 0}, 16.0f / 9.0f, 1.25f},          // no height: aspect kept
        {{0.0f, 0.0f, 1.0f, 1.0f, 0}, nan, 1.25f},                    // broken render size: kept
    };
    for (const Case& c : cases) {
        CCameraObject camera(kEye, kTarget, kFieldOfView, false);
        camera.Camera().m_aspect = 1.25f;
        camera.SetViewport(nullptr, c.viewport, c.renderAspect);
        EXPECT_FLOAT_EQ(camera.Camera().m_aspect, c.aspect) << c.viewport.width << " x " << c.viewport.height;
        EXPECT_EQ(camera.GetViewport().x, c.viewport.x);
    }
}

TEST(CameraInstance, ALayoutRebuildsTheProjectionOnlyWhenItTakesEffect) {
    CCameraObject camera(kEye, kTarget, kFieldOfView, false);
    const float before = camera.Camera().m_projection.at(0, 0);
    camera.SetLayoutHash(0xB82579E4u);
    camera.SetViewport(nullptr, {0.0f, 0.0f, 0.5f, 1.0f, 0}, 16.0f / 9.0f);
    EXPECT_EQ(camera.Camera().m_projection.at(0, 0), before) << "stored, not yet rebuilt";
    camera.OnLayoutApplied(nullptr);
    EXPECT_FLOAT_EQ(camera.Camera().m_projection.at(0, 0), before * 2.0f) << "half the width: twice the x scale";
    EXPECT_EQ(camera.GetLayoutHash(), 0xB82579E4u);
    EXPECT_EQ(camera.LayoutApplications(), 1u);
}

TEST(CameraInstance, ResetAdjustmentsReturnsToTheBaseView) {
    CCameraObject camera(kEye, kTarget, kFieldOfView, false);
    camera.RecomputeDerived();
    const quon::impl_jxgl::CQUONCamera base(camera.Camera());

    quon::impl_jxgl::SCameraAdjustments& a = camera.Adjustments();
    a.layoutHash = 7;
    a.eyeOffset[0] = 3.0f;
    a.targetOffset[1] = -1.0f;
    a.roll = 0.5f;
    a.fieldOfView = 0.25f;
    a.zoom = 0.5f;
    a.shake[0] = 0.1f;
    a.distance = 2.0f;
    camera.RecomputeDerived();
    EXPECT_NE(camera.Camera().m_eye.x, base.m_eye.x);
    EXPECT_FLOAT_EQ(camera.Camera().m_fieldOfView, 0.625f);

    camera.ResetAdjustments();
    EXPECT_EQ(camera.GetLayoutHash(), 0u);
    camera.RecomputeDerived();
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_FLOAT_EQ(camera.Camera().m_viewProjection.at(r, c), base.m_viewProjection.at(r, c)) << r << c;
        }
    }
    EXPECT_EQ(camera.Camera().m_fieldOfView, kFieldOfView);
}

TEST(CameraInstance, FullZoomKeepsAFieldOfView) {
    CCameraObject camera(kEye, kTarget, kFieldOfView, true);
    EXPECT_TRUE(camera.Camera().IsOrthographic());
    camera.Adjustments().zoom = 1.0f;
    camera.RecomputeDerived();
    EXPECT_GT(camera.Camera().m_fieldOfView, 0.0f);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) EXPECT_TRUE(std::isfinite(camera.Camera().m_viewProjection.at(r, c)));
    }
}

} // namespace camera_instance_test
