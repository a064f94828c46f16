#include "engine/scl/math/layout_math.h"

#include "engine/scene/camera/camera.h"

#include <gtest/gtest.h>

namespace layout_math_test {

using namespace jxgl::scl;

TEST(LayoutMath, RoundHalfAwayRoundsHalvesAwayFromZero) {
    const std::pair<float, float> cases[] = {
        {2.5f, 3.0f}, {-2.5f, -3.0f}, {-0.4f, 0.0f}, {0.4f, 0.0f}, {1.49f, 1.0f}, {-1.6f, -2.0f}};
    for (auto [in, out] : cases) EXPECT_EQ(RoundHalfAway(in), out) << in;
}

TEST(LayoutMath, HashLayoutNameIsTheEngineNameHash) {
    EXPECT_EQ(HashLayoutName(""), 0u);
    // h = 'a' * 31 + 'b' * 961 for "ab".
    EXPECT_EQ(HashLayoutName("ab"), 97u * 31u + 98u * 961u);
    // Bytes count as signed: 0xFF is -1.
    EXPECT_EQ(HashLayoutName("\xFF"), static_cast<uint32_t>(-31));
    EXPECT_EQ(HashLayoutName("TypeInfo::Object"), 0x6EDDB107u);
}

TEST(LayoutMath, ToCentredCoordinatesTruncatesTheHalves) {
    SLayoutPoint p = ToCentredCoordinates(101, 51, {0, 0});
    EXPECT_EQ(p.x, -50.0f);
    EXPECT_EQ(p.y, 25.0f);
    p = ToCentredCoordinates(1280, 720, {1280, 720});
    EXPECT_EQ(p.x, 640.0f);
    EXPECT_EQ(p.y, -360.0f);
}

TEST(LayoutMath, ProjectDepthDividesByWAndMapsIntoTheViewport) {
    const float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 2, 1}, {0, 0, 4, 0}};
    const float point[3] = {7, 9, 2};
    // z' = 2 * 2 + 4 = 8, w = 2: depth 4, then * 0.5 + 0.25.
    EXPECT_FLOAT_EQ(ProjectDepth(point, m, {0.5f, 0.25f}), 2.25f);
}

TEST(LayoutMath, LayoutDepthToBufferDepthSpansNearToFar) {
    jxgl::CCamera camera;
    camera.m_near = 1.0f;
    camera.m_far = 100.0f;
    camera.m_eyeDepth = 1000.0f;
    EXPECT_FLOAT_EQ(LayoutDepthToBufferDepth(999.0f, camera), 0.0f);  // d = n
    EXPECT_FLOAT_EQ(LayoutDepthToBufferDepth(900.0f, camera), 1.0f);  // d = f
    camera.SetOrthographic(true);
    EXPECT_TRUE(camera.m_projectionDirty);
    camera.m_orthoDepthScale = 0.5f;
    EXPECT_FLOAT_EQ(LayoutDepthToBufferDepth(10.0f, camera), 1005.0f);
}

}  // namespace layout_math_test
