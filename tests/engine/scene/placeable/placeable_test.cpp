// The placeable base's shared answers: bounds, node transform, ray and frustum tests, the
// neutral defaults and the timed draw wrapper.

#include "engine/scene/placeable/placeable.h"

#include "engine/core/math/float_matrix44.h"
#include "engine/core/object/object_record.h"
#include "engine/physics/geometry/frustum.h"
#include "engine/physics/geometry/geometry_primitives.h"
#include "engine/physics/geometry/oriented_box.h"
#include "engine/render/render_context.h"
#include "engine/scene/placeable/empty_object.h"

#include <gtest/gtest.h>

namespace placeable_test {

using quon::CEmptyObject;
using quon::Vector4;

constexpr float kOrigin[3] = {0.0f, 0.0f, 0.0f};
constexpr float kIdentity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
constexpr float kUnit[3] = {1.0f, 1.0f, 1.0f};

// An empty object whose local box the test sets, and which records its draws.
class BoxPlaceable : public CEmptyObject {
public:
    BoxPlaceable(Vector4 min, Vector4 max, const float position[3] = kOrigin)
        : CEmptyObject(position, kIdentity, kUnit), m_min(min), m_max(max) {}
    bool GetLocalBounds(quon::CQuonSystem*, Vector4* min, Vector4* max) override {
        *min = m_min;
        *max = m_max;
        return true;
    }
    void Draw(quon::IRenderJob*, quon::CQuonSystem*, quon::RenderContext*, quon::CObjectRecord*, std::uint32_t a,
              std::uint32_t b, std::uint32_t c) override {
        masks[0] = a;
        masks[1] = b;
        masks[2] = c;
        ++draws;
    }
    void SetDrawTime(std::int64_t ticks) override { drawTime = ticks; }

    Vector4 m_min;
    Vector4 m_max;
    std::uint32_t masks[3] = {};
    int draws = 0;
    std::int64_t drawTime = -1;
};

TEST(Placeable, WorldBoundsIgnoreScaleAndOnlyServeNodeMinusOne) {
    const float big[3] = {5, 5, 5};
    CEmptyObject empty(kOrigin, kIdentity, big);
    Vector4 min{}, max{};
    ASSERT_TRUE(empty.GetWorldBounds(nullptr, &min, &max, -1));
    EXPECT_FLOAT_EQ(min.x, -100.0f);
    EXPECT_FLOAT_EQ(max.z, 100.0f);
    EXPECT_EQ(min.w, 1.0f);
    EXPECT_EQ(max.w, 1.0f);
    EXPECT_FALSE(empty.GetWorldBounds(nullptr, &min, &max, 0));
}

TEST(Placeable, AFlatLocalBoxKeepsASmallExtent) {
    const float position[3] = {3, 0, 0};
    BoxPlaceable point({1, 1, 1, 1}, {1, 1, 1, 1}, position);
    Vector4 min{}, max{};
    ASSERT_TRUE(point.GetWorldBounds(nullptr, &min, &max, -1));
    EXPECT_FLOAT_EQ(max.x - min.x, 2.0f * quon::kPlaceableMinExtent);
    EXPECT_FLOAT_EQ((max.x + min.x) * 0.5f, 4.0f);  // the box centre moves with the position
}

TEST(Placeable, NodeTransformUsesTheWorldScaleOnlyWhenEnabled) {
    const float position[3] = {1, 2, 3};
    const float scale[3] = {2, 3, 4};
    CEmptyObject empty(position, kIdentity, scale);
    quon::PlaceableSRT srt;
    ASSERT_TRUE(empty.GetNodeSRT(-1, &srt, 0));
    EXPECT_EQ(srt.scale[1], 3.0f);
    EXPECT_EQ(srt.position[2], 3.0f);
    EXPECT_EQ(srt.rotation[3], 1.0f);

    struct NoScale : CEmptyObject {
        using CEmptyObject::CEmptyObject;
        bool IsScaleEnabled() override { return false; }
    } unscaled(position, kIdentity, scale);
    ASSERT_TRUE(unscaled.GetNodeSRTForward(-1, &srt, 0));
    EXPECT_EQ(srt.scale[1], 1.0f);
    srt.position[0] = 42.0f;
    EXPECT_FALSE(unscaled.GetNodeSRT(2, &srt, 0));
    EXPECT_EQ(srt.position[0], 42.0f);
}

TEST(Placeable, RayHitsTheScaledBoxAndCanRefuseAStartInside) {
    BoxPlaceable box({-1, -1, -1, 1}, {1, 1, 1, 1});
    jxgl::Ray ray;
    ray.start = {-10, 0, 0, 1};
    ray.direction = {1, 0, 0, 0};
    Vector4 hit{};
    const Vector4 twice{2, 2, 2, 0};
    ASSERT_TRUE(box.IsHitRay(nullptr, &hit, 0, ray, 0, &twice));
    EXPECT_NEAR(hit.x, -2.0f, 1e-5f);

    ray.start = {0, 0, 0, 1};
    const Vector4 unit{1, 1, 1, 0};
    EXPECT_TRUE(box.IsHitRay(nullptr, &hit, 0, ray, 0, &unit));
    EXPECT_FALSE(box.IsHitRay(nullptr, &hit, 0, ray, 1, &unit));
}

TEST(Placeable, FrustumTestTakesTheBoxPathForOrthographicVolumes) {
    jxgl::Frustum frustum;
    // Orthographic: x, y in -10..10, z in 0..100 (a scale of 0.1, 0.1, 0.01).
    jxgl::S_FLOAT_MATRIX44 ortho = jxgl::IdentityMatrix44();
    ortho.at(0, 0) = 0.1f;
    ortho.at(1, 1) = 0.1f;
    ortho.at(2, 2) = 0.01f;
    jxgl::FrustumSetFromMatrix(&frustum, &ortho, false, 2);

    const float inside[3] = {5, 5, 50};
    const float beyond[3] = {12.5f, 0, 50};
    const float diagonal[3] = {11.0f, 11.0f, 50};
    BoxPlaceable a({-1, -1, -1, 1}, {1, 1, 1, 1}, inside);
    BoxPlaceable b({-1, -1, -1, 1}, {1, 1, 1, 1}, beyond);
    EXPECT_TRUE(a.IsInFrustum(nullptr, frustum));
    EXPECT_FALSE(b.IsInFrustum(nullptr, frustum));

    // A box turned 45 degrees near the volume's corner: beyond no single plane, yet apart.
    BoxPlaceable c({-1, -1, -1, 1}, {1, 1, 1, 1}, diagonal);
    c.m_rotation[2] = 0.38268343f;
    c.m_rotation[3] = 0.92387953f;
    EXPECT_TRUE(jxgl::ObbTouchesFrustum(
        [&] {
            jxgl::Obb obb;
            const Vector4 centre{11.0f, 11.0f, 50, 0}, rotation{0, 0, 0.38268343f, 0.92387953f}, half{1, 1, 1, 0};
            jxgl::ObbSetFromRotation(&obb, &centre, &rotation, &half);
            return obb;
        }(),
        frustum));
    EXPECT_FALSE(c.IsInFrustum(nullptr, frustum));
}

TEST(Placeable, PerspectiveFrustumUsesThePlaneTest) {
    jxgl::Frustum frustum;
    jxgl::S_FLOAT_MATRIX44 m = jxgl::IdentityMatrix44();  // planes of a perspective: w = -z
    m.at(2, 3) = -1.0f;
    m.at(3, 3) = 0.0f;
    m.at(2, 2) = -100.0f / 99.0f;  // near 1, far 100, depth 0..1
    m.at(3, 2) = -100.0f / 99.0f;
    jxgl::FrustumSetFromMatrix(&frustum, &m, false, 2);
    const float ahead[3] = {0, 0, -50};
    const float behind[3] = {0, 0, 50};
    BoxPlaceable a({-1, -1, -1, 1}, {1, 1, 1, 1}, ahead);
    BoxPlaceable b({-1, -1, -1, 1}, {1, 1, 1, 1}, behind);
    EXPECT_TRUE(a.IsInFrustum(nullptr, frustum));
    EXPECT_FALSE(b.IsInFrustum(nullptr, frustum));
}

TEST(Placeable, NeverReplacedOperationsKeepTheirDefaults) {
    CEmptyObject empty(kOrigin, kIdentity, kUnit);
    quon::IPlaceable& p = empty;
    EXPECT_FALSE(p.Hook54());
    p.Hook86();
    EXPECT_FALSE(p.Hook104());
    EXPECT_FALSE(p.Hook119());
    EXPECT_EQ(p.FindSpawnedChild(nullptr, 0, 0), nullptr);
    EXPECT_EQ(p.Hook122(), 0);
    EXPECT_FALSE(p.Flag11());
    EXPECT_TRUE(p.IsActive129());
    EXPECT_EQ(p.GetDrawTime(), 0);
    int result = 5;
    EXPECT_EQ(p.PickCorner(&result, nullptr), &result);
    EXPECT_EQ(result, 0);
}

TEST(Placeable, TimedDrawOrsTheContextMasksAndStoresTheTicks) {
    BoxPlaceable box({-1, -1, -1, 1}, {1, 1, 1, 1});
    quon::CObjectRecord record;
    quon::RenderContext context;
    context.layerMasks[0] = 0x10;
    context.layerMasks[2] = 0x200;
    quon::InvokeViewHookTimed(&context, nullptr, nullptr, &record, 1, 2, 4);  // no instance: nothing
    EXPECT_EQ(box.draws, 0);
    record.instance = static_cast<quon::IPlaceable*>(&box);
    quon::InvokeViewHookTimed(&context, nullptr, nullptr, &record, 1, 2, 4);
    ASSERT_EQ(box.draws, 1);
    EXPECT_EQ(box.masks[0], 0x11u);
    EXPECT_EQ(box.masks[1], 2u);
    EXPECT_EQ(box.masks[2], 0x204u);
    EXPECT_GE(box.drawTime, 0);
    record.instance = nullptr;
}

} // namespace placeable_test
