// CEmptyObject: detached and attached transforms, the attachment's life, and the shapes it
// hands to the render hooks.

#include "engine/scene/placeable/empty_object.h"

#include "engine/render/render_context.h"
#include "engine/scene/placeable/srt_model_attachment.h"
#include "tests/engine/core/quon_system_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace empty_object_test {

using quon::CEmptyObject;
using quon::Quaternion;
using quon::Vector4;
using quon::VectorSRT;

constexpr float kOrigin[3] = {0.0f, 0.0f, 0.0f};
constexpr float kIdentity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
constexpr float kUnit[3] = {1.0f, 1.0f, 1.0f};

VectorSRT Parent(Vector4 scale, Quaternion rotation, Vector4 position) { return VectorSRT{scale, rotation, position}; }

void ExpectVector(const Vector4& v, float x, float y, float z, float tolerance = 1e-5f) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

class EmptyObject : public testing::Test {
protected:
    test::QuonSystemFixture fixture;
    quon::CQuonSystem* system() { return fixture.system.get(); }
};

TEST_F(EmptyObject, DetachedWorldOperationsAreTheLocalOnes) {
    const float position[3] = {1, 2, 3};
    const float rotation[4] = {0, 0.6f, 0, 0.8f};
    const float scale[3] = {2, 3, 4};
    CEmptyObject empty(position, rotation, scale);
    Vector4 v{9, 9, 9, 9};
    empty.GetWorldPosition(&v);
    ExpectVector(v, 1, 2, 3);
    EXPECT_EQ(v.w, 1.0f);
    empty.GetWorldScale(&v);
    ExpectVector(v, 2, 3, 4);
    Quaternion q{};
    empty.GetWorldRotation(&q);
    EXPECT_EQ(q.y, 0.6f);

    empty.SetWorldPosition({5, 6, 7, 1});
    empty.SetWorldRotation({0, 0, 2, 0});  // stored unchanged when detached
    empty.SetWorldScale({0.5f, 0.5f, 0.5f, 0});
    EXPECT_EQ(empty.m_position[2], 7.0f);
    EXPECT_EQ(empty.m_rotation[2], 2.0f);
    EXPECT_EQ(empty.m_scale[0], 0.5f);
    empty.GetParentScale(&v);
    ExpectVector(v, 1, 1, 1);
    EXPECT_EQ(v.w, 0.0f);
}

// (parent scale, rotation, position, local position) -> world position, and back.
struct AttachedCase {
    Vector4 parentScale;
    Quaternion parentRotation;
    Vector4 parentPosition;
    Vector4 localPosition;
    Vector4 worldPosition;
};

TEST_F(EmptyObject, AttachedPositionRoundTrips) {
    const float h = 0.70710678f;
    const AttachedCase cases[] = {
        {{2, 2, 2, 0}, {0, 0, 0, 1}, {10, 0, 0, 1}, {1, 0, 0, 1}, {12, 0, 0, 1}},
        {{1, 1, 1, 0}, {0, 0, h, h}, {0, 5, 0, 1}, {1, 0, 0, 1}, {0, 6, 0, 1}},     // quarter turn about z
        {{1, 2, 3, 0}, {0, h, 0, h}, {1, 1, 1, 1}, {1, 1, 1, 1}, {4, 3, 0, 1}},     // quarter turn about y
    };
    for (const AttachedCase& c : cases) {
        CEmptyObject empty(&c.localPosition.x, kIdentity, kUnit);
        const VectorSRT parent = Parent(c.parentScale, c.parentRotation, c.parentPosition);
        ASSERT_TRUE(empty.Attach(system(), -1, 7, &parent, false));
        Vector4 world{0, 0, 0, 1};
        empty.GetWorldPosition(&world);
        ExpectVector(world, c.worldPosition.x, c.worldPosition.y, c.worldPosition.z, 1e-4f);

        empty.SetLocalPosition({0, 0, 0, 1});
        empty.SetWorldPosition(c.worldPosition);
        ExpectVector(Vector4{empty.m_position[0], empty.m_position[1], empty.m_position[2], 1}, c.localPosition.x,
                     c.localPosition.y, c.localPosition.z, 1e-4f);
        empty.ReleaseAttachment(system());
    }
}

TEST_F(EmptyObject, AttachedRotationAndScaleComeBackAsSet) {
    CEmptyObject empty(kOrigin, kIdentity, kUnit);
    const VectorSRT parent = Parent({2, 4, 8, 0}, {0.6f, 0, 0, 0.8f}, {0, 0, 0, 1});
    ASSERT_TRUE(empty.Attach(system(), -1, 0, &parent, false));
    empty.SetWorldRotation({0, 0, 3, 4});
    Quaternion q{};
    empty.GetWorldRotation(&q);
    EXPECT_NEAR(q.z, 0.6f, 1e-5f);
    EXPECT_NEAR(q.w, 0.8f, 1e-5f);

    empty.SetWorldScale({1, 1, 1, 0});
    EXPECT_FLOAT_EQ(empty.m_scale[1], 0.25f);
    Vector4 s{};
    empty.GetWorldScale(&s);
    ExpectVector(s, 1, 1, 1);

    empty.AddWorldPosition({1, 2, 3, 0});
    Vector4 p{0, 0, 0, 1};
    empty.GetWorldPosition(&p);
    ExpectVector(p, 1, 2, 3, 1e-4f);
    empty.ReleaseAttachment(system());
}

TEST_F(EmptyObject, AttachRefusesOtherIdsAndReusesItsRecord) {
    const std::uint64_t before = fixture.services.Allocator().GetUsedSize();
    CEmptyObject empty(kOrigin, kIdentity, kUnit);
    const VectorSRT first = Parent({1, 1, 1, 0}, {0, 0, 0, 1}, {1, 0, 0, 1});
    const VectorSRT second = Parent({1, 1, 1, 0}, {0, 0, 0, 1}, {2, 0, 0, 1});
    EXPECT_TRUE(empty.Detach(system(), 0, 0));  // nothing attached: still true
    EXPECT_FALSE(empty.Attach(system(), 3, 0, &first, false));
    EXPECT_EQ(empty.GetAttachment(), nullptr);

    ASSERT_TRUE(empty.Attach(system(), -1, 1, &first, false));
    quon::CSrtModelAttachment* record = empty.GetAttachment();
    EXPECT_FALSE(empty.Attach(system(), 3, 2, &second, false));
    EXPECT_EQ(record->m_objectId, 1u);
    EXPECT_EQ(record->m_position.x, 1.0f);
    ASSERT_TRUE(empty.Attach(system(), -1, 2, &second, false));
    EXPECT_EQ(empty.GetAttachment(), record);
    EXPECT_EQ(record->m_objectId, 2u);
    Vector4 p{};
    empty.GetParentPosition(&p);
    EXPECT_EQ(p.x, 2.0f);
    EXPECT_EQ(p.w, 1.0f);

    EXPECT_TRUE(empty.Detach(system(), 0, 0));
    EXPECT_EQ(empty.GetAttachment(), nullptr);
    EXPECT_EQ(fixture.services.Allocator().GetUsedSize(), before);
}

TEST_F(EmptyObject, AZeroQuaternionBecomesTheDefaultRotation) {
    CEmptyObject empty(kOrigin, kIdentity, kUnit);
    const VectorSRT parent = Parent({1, 1, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 1});  // a zero parent rotation
    ASSERT_TRUE(empty.Attach(system(), -1, 0, &parent, false));
    Quaternion q{};
    empty.GetWorldRotation(&q);
    EXPECT_FALSE(std::isnan(q.x) || std::isnan(q.w));
    EXPECT_EQ(q.z, -1.0f);
    empty.AddWorldRotation({0, 0, 0, 0});
    EXPECT_FALSE(std::isnan(empty.m_rotation[0]) || std::isnan(empty.m_rotation[3]));
    empty.ReleaseAttachment(system());
}

// What the render hooks received.
struct Submissions {
    std::vector<quon::SRenderHookBox> boxes;
    std::vector<Vector4> gizmos;
    std::vector<Vector4> gizmoScales;
    quon::SRenderShapeCode code;
};

quon::RenderContext RecordingContext(Submissions* out) {
    quon::RenderContext context;
    context.hookUser = out;
    context.shapeHook = [](quon::RenderContext* c, quon::CQuonSystem*, quon::CObjectRecord*,
                           const quon::SRenderShapeCode& code, const quon::SRenderHookBox& box, std::uint32_t,
                           std::uint32_t, std::uint32_t, bool, bool) {
        static_cast<Submissions*>(c->hookUser)->boxes.push_back(box);
        static_cast<Submissions*>(c->hookUser)->code = code;
    };
    context.axisGizmoHook = [](quon::RenderContext* c, quon::CQuonSystem*, quon::CObjectRecord*, const Vector4& p,
                               const Vector4&, const Vector4& s) {
        static_cast<Submissions*>(c->hookUser)->gizmos.push_back(p);
        static_cast<Submissions*>(c->hookUser)->gizmoScales.push_back(s);
    };
    return context;
}

TEST_F(EmptyObject, DrawShapeSkipsTinyScalesOnly) {
    Submissions seen;
    quon::RenderContext context = RecordingContext(&seen);
    const float tiny[3] = {0.001f, 0.001f, 0.001f};
    CEmptyObject small(kOrigin, kIdentity, tiny);
    small.DrawShape(system(), &context, nullptr, 0, 0, 0, nullptr);
    EXPECT_TRUE(seen.boxes.empty());
    const float thin[3] = {0.002f, 0.0f, 0.0f};
    CEmptyObject visible(kOrigin, kIdentity, thin);
    visible.DrawShape(system(), &context, nullptr, 0, 0, 0, nullptr);
    ASSERT_EQ(seen.boxes.size(), 1u);
    EXPECT_EQ(seen.boxes[0].halfExtents.x, 0.002f);
    EXPECT_EQ(seen.code.layer, 0x7FFFFFFFu);
    EXPECT_EQ(seen.code.kind, 2u);
}

TEST_F(EmptyObject, DrawDebugDrawsTheAxesOnlyWhenAsked) {
    Submissions seen;
    quon::RenderContext context = RecordingContext(&seen);
    const float position[3] = {4, 5, 6};
    CEmptyObject empty(position, kIdentity, kUnit);
    empty.DrawDebug(system(), &context, nullptr, 0, 0, 0);
    EXPECT_TRUE(seen.gizmos.empty());
    context.settingsFlags0 = quon::kRenderSettingAxisDisplay;
    empty.DrawDebug(system(), &context, nullptr, 0, 0, 0);
    ASSERT_EQ(seen.gizmos.size(), 1u);
    EXPECT_EQ(seen.gizmos[0].y, 5.0f);
    EXPECT_EQ(seen.gizmoScales[0].x, 1.0f);  // unit scale

    // A Coordinate draws its axes with its world scale in the normal draw, only when asked.
    const float scale[3] = {2, 3, 4};
    quon::CCoordinateObject coordinate(position, kIdentity, scale);
    coordinate.Draw(nullptr, system(), &context, nullptr, 0, 0, 0);
    ASSERT_EQ(seen.gizmos.size(), 2u);
    EXPECT_EQ(seen.gizmoScales[1].y, 3.0f);
    context.settingsFlags0 = 0;
    coordinate.Draw(nullptr, system(), &context, nullptr, 0, 0, 0);
    EXPECT_EQ(seen.gizmos.size(), 2u);
}

} // namespace empty_object_test
