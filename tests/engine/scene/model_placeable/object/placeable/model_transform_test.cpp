// The model's transform queries: the members as stored, placed through a parent link that
// follows the parent's root, the link's own getters and removal, a link on a node ignored,
// the rotation kept at unit length, and the transform pushed to additional models and the
// bounding box shape.

#include "engine/physics/collision/world/collision_shape.h"
#include "engine/physics/collision/world/collision_system.h"
#include "engine/scene/placeable/srt_model_attachment.h"
#include "tests/engine/scene/model_placeable/model_placeable_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace model_transform_test {

using model_placeable_fixture::ModelFixture;
using model_placeable_fixture::Values;
using quon::CObjectRecord;
using quon::impl_jxgl::CModelPlaceable;

class ModelTransform : public testing::Test, public ModelFixture {
protected:
    CModelPlaceable* Make(const Values& more) {
        Named(displayset, 0x100);
        return Model(Create(more));
    }
};

TEST_F(ModelTransform, ALinkOnTheParentRootPlacesTheMembers) {
    CModelPlaceable* m = Make(Values()
                                  .U32("DisplaysetObjectNameHash", {0x100})
                                  .F32("WorldPosition", {1, 0, 0})
                                  .F32("WorldScale", {3, 3, 3})
                                  .F32("WorldQuaternion", {0, 0, 0, 1}));
    quon::Vector4 v{};
    quon::Quaternion q{};
    m->GetParentScale(&v);
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.w, 0.0f);
    m->GetParentRotation(&q);
    EXPECT_EQ(q.w, 1.0f);
    quon::VectorSRT parent;
    parent.scale = quon::Vector4{2, 2, 2, 0};
    ASSERT_TRUE(m->Attach(system, -1, 7, &parent, false));
    EXPECT_FALSE(m->Attach(system, 3, 7, &parent, false)) << "only the root attachment";
    m->GetWorldPosition(&v);
    EXPECT_FLOAT_EQ(v.x, 6.0f);
    EXPECT_EQ(v.w, 1.0f);
    m->GetWorldScale(&v);
    EXPECT_FLOAT_EQ(v.y, 6.0f);
    m->GetLocalPosition(&v);
    EXPECT_EQ(v.x, 1.0f) << "the member as stored";
    // A quarter turn about z and a translation on the parent.
    const float h = std::sqrt(0.5f);
    parent.rotation = quon::Quaternion{0, 0, h, h};
    parent.position = quon::Vector4{0, 0, 5, 1};
    parent.scale = quon::Vector4{1, 1, 1, 0};
    ASSERT_TRUE(m->SetAttachmentMatrix(-1, 8, parent));
    m->GetWorldPosition(&v);
    EXPECT_NEAR(v.x, 0.0f, 1e-5f);
    EXPECT_NEAR(v.y, 3.0f, 1e-5f);
    EXPECT_NEAR(v.z, 5.0f, 1e-5f);
    m->GetWorldRotation(&q);
    EXPECT_NEAR(q.z, h, 1e-6f);
    m->parentLink->m_kind = 4;  // a link on a node of the parent
    m->GetWorldPosition(&v);
    EXPECT_EQ(v.x, 1.0f) << "ignored by the world getters";
    m->GetParentPosition(&v);
    EXPECT_EQ(v.z, 5.0f);
    EXPECT_TRUE(m->Detach(system, 0, 0));
    EXPECT_EQ(m->parentLink, nullptr);
    EXPECT_FALSE(m->SetAttachmentMatrix(-1, 8, parent)) << "no link to refresh";
    EXPECT_TRUE(m->Detach(system, 0, 0));
}

TEST_F(ModelTransform, AddWorldRotationKeepsAUnitQuaternion) {
    CModelPlaceable* m = Make(Values().U32("DisplaysetObjectNameHash", {0x100}));
    m->AddWorldRotation(quon::Quaternion{0, 0, 0, 3});
    quon::Quaternion q{};
    m->GetWorldRotation(&q);
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-6f);
    EXPECT_NEAR(q.z, -1.0f, 1e-6f);
}

TEST_F(ModelTransform, PropagationMovesTheBoundingBoxShape) {
    model_placeable_fixture::CollisionSystemScope collision(&fixture.services.Allocator());
    ASSERT_NE(collision.system, nullptr);
    Named(displayset, 0x100);
    CObjectRecord* record = Create(Values()
                                       .U32("DisplaysetObjectNameHash", {0x100})
                                       .U32("BoundingCollisionShapeType", {1})
                                       .U32("BoundingCollisionGroupID", {6})
                                       .U32("BoundingCollisionIgnoreGroupID", {2}));
    CModelPlaceable* m = Model(record);
    ASSERT_EQ(m->collisionShapeCount, 1u);
    jxgl::CCollisionShape* shape = m->collisionShapes[0];
    EXPECT_EQ(shape->groupBits, 6u);
    EXPECT_EQ(shape->ignoreBits, 2u);
    EXPECT_EQ(shape->userOwner, record) << "the record is its own owner";
    m->SetWorldPosition(quon::Vector4{4, 5, 6, 1});
    m->PropagateTransform(system, 7);
    EXPECT_FLOAT_EQ(shape->GetCenter().y, 5.0f);
    Release(record);
}

} // namespace model_transform_test
