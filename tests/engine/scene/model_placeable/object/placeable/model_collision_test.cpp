// The model's bounding shapes from builder-written collision files: a shape placed by the
// model's transform with its groups and owner, one per collision resource, the entries of
// resources without a shape left empty, and shapes already made moved to the model's box.

#include "engine/file/stream/input_stream_memory.h"
#include "engine/physics/collision/resource/collision_file.h"
#include "engine/physics/collision/world/collision_shape.h"
#include "engine/physics/geometry/primitive_records.h"
#include "engine/scene/display/model_displayset.h"
#include "engine/scene/model_placeable/object/placeable/model_collision.h"
#include "engine/scene/resource/engine_resource_types.h"
#include "tests/engine/scene/model_placeable/model_placeable_fixture.h"
#include "tools/physics/collision_file_writer.h"

#include <gtest/gtest.h>

namespace model_collision_test {

using namespace quon::impl_jxgl;
using model_placeable_fixture::CollisionSystemScope;
using model_placeable_fixture::ModelFixture;
using model_placeable_fixture::Values;

class ModelCollision : public testing::Test, public ModelFixture {
protected:
    void SetUp() override { ASSERT_NE(collision.system, nullptr); }
    void TearDown() override {
        for (quon::SObjectReferenceRecord& r : records) {
            if (r.object != nullptr) static_cast<jxgl::CollisionSet*>(r.object)->Release();
        }
    }
    // A loaded collision file held the way the resource keeps it.
    quon::SObjectReferenceRecord* Resource(const tools::CollisionFileSpec& spec) {
        const std::vector<uint8_t> bytes = tools::BuildCollisionFile(spec);
        jxgl::CMemoryInputStream stream;
        jxgl::OpenMemoryInputStream(stream, bytes.data(), 0, bytes.size());
        records.push_back({collision.system->LoadCollisionSet(stream), 0});
        return records.back().object != nullptr ? &records.back() : nullptr;
    }
    quon::CObjectRecord* Placed(std::uint32_t shapeType) {
        Named(displayset, 0x100);
        return Create(Values()
                                .U32("DisplaysetObjectNameHash", {0x100})
                                .U32("BoundingCollisionShapeType", {shapeType})
                                .U32("BoundingCollisionGroupID", {0x6})
                                .U32("BoundingCollisionIgnoreGroupID", {0x9})
                                .F32("WorldPosition", {10, 0, 0})
                                .F32("WorldScale", {2, 2, 2})
                                .F32("WorldQuaternion", {0, 0.70710678f, 0, 0.70710678f}));  // 90° about y
    }
    CollisionSystemScope collision{&fixture.services.Allocator()};
    std::deque<quon::SObjectReferenceRecord> records;
};

TEST_F(ModelCollision, AResourceShapeIsPlacedByTheModelWithItsGroupsAndOwner) {
    tools::CollisionFileSpec spec;
    spec.primitives = {tools::CollisionSphere({1, 0, 0}, 0.5f)};
    quon::SObjectReferenceRecord* resource = Resource(spec);
    ASSERT_NE(resource, nullptr);
    CModelPlaceable* m = Model(Placed(0));
    int owner = 0;
    jxgl::CCollisionShape* shape = CreateShapeFromResource(m, resource, 3, 4, &owner);
    ASSERT_NE(shape, nullptr);
    const jxgl::S_FLOAT_VECTOR4 centre = shape->GetCenter();
    EXPECT_NEAR(centre.x, 10.0f, 1e-5f);
    EXPECT_NEAR(centre.z, -2.0f, 1e-5f) << "(1, 0, 0) scaled by 2 and turned about y";
    EXPECT_FLOAT_EQ(shape->Data<jxgl::Sphere>().radius, 1.0f);
    EXPECT_EQ(shape->groupBits, 3u);
    EXPECT_EQ(shape->ignoreBits, 4u);
    EXPECT_EQ(shape->userOwner, &owner);
    shape->Release();
    EXPECT_EQ(CreateShapeFromResource(m, nullptr, 0, 0, nullptr), nullptr);
}

TEST_F(ModelCollision, BindingMakesOneShapePerCollisionResource) {
    tools::CollisionFileSpec sphere;
    sphere.primitives = {tools::CollisionSphere({0, 1, 0}, 0.5f)};
    quon::SObjectReferenceRecord empty{};  // a collision resource without a set
    void* slots[3] = {nullptr, Resource(sphere), &empty};  // one swap table, then two collisions
    ASSERT_NE(slots[1], nullptr);
    quon::ModelDisplaysetInstance instance;
    instance.swapAndCollisionSlots = slots;
    instance.swapCount = 1;
    instance.collisionCount = 2;
    instance.modelDisplaysetFlags = quon::kModelFlagG1coCollisions;

    CModelPlaceable* none = Model(Placed(0));
    ASSERT_TRUE(BindBoundingCollisionShapes(none, &instance));
    EXPECT_EQ(none->collisionShapes, nullptr) << "only shape type 2 takes the resources";

    quon::CObjectRecord* record = nullptr;
    {
        Named(displayset, 0x100);
        record = Create(Values()
                            .U32("DisplaysetObjectNameHash", {0x100})
                            .U32("BoundingCollisionShapeType", {2})
                            .U32("BoundingCollisionGroupID", {0x6})
                            .U32("BoundingCollisionIgnoreGroupID", {0x9}));
    }
    CModelPlaceable* m = Model(record);
    ASSERT_TRUE(BindBoundingCollisionShapes(m, &instance));
    ASSERT_EQ(m->collisionShapeCount, 2u);
    ASSERT_NE(m->collisionShapes[0], nullptr);
    EXPECT_EQ(m->collisionShapes[0]->groupBits, 0x6u);
    EXPECT_EQ(m->collisionShapes[0]->ignoreBits, 0x9u);
    EXPECT_EQ(m->collisionShapes[0]->userOwner, m);
    EXPECT_EQ(m->collisionShapes[1], nullptr);
    jxgl::CCollisionShape* first = m->collisionShapes[0];
    ASSERT_TRUE(BindBoundingCollisionShapes(m, &instance)) << "a second binding moves the shapes it has";
    EXPECT_EQ(m->collisionShapes[0], first);
    Release(record);  // the sanitizer reports a shape or array the destroy kept

    quon::CObjectRecord* boxedRecord = Placed(1);
    CModelPlaceable* boxed = Model(boxedRecord);  // the create made its unit box
    ASSERT_EQ(boxed->collisionShapeCount, 1u);
    ASSERT_TRUE(BindBoundingCollisionShapes(boxed, &instance));
    EXPECT_EQ(boxed->collisionShapeCount, 1u);
    EXPECT_NEAR(boxed->collisionShapes[0]->GetCenter().x, 10.0f, 1e-4f) << "moved to the model's box";
    Release(boxedRecord);  // its shape goes back before the collision system does
}

} // namespace model_collision_test

namespace model_collision_test {

// Shapes placed by the displayset's offset table: a sphere's offset follows the model scale,
// a mesh's does not; a node the model cannot answer falls back to the model itself.
TEST_F(ModelCollision, OffsetTableShapesFollowTheirNodes) {
    jxgl::CCollisionShape* sphere = collision.system->CreateSphereShape(jxgl::Sphere{{0, 0, 0, 1}, 1.0f});
    jxgl::CollisionMesh mesh{};
    mesh.placement = jxgl::IdentityMatrix44();
    jxgl::CCollisionShape* meshShape = collision.system->CreateMeshShape(mesh);
    ASSERT_NE(sphere, nullptr);
    ASSERT_NE(meshShape, nullptr);
    quon::CObjectRecord* record = Placed(0);
    CModelPlaceable* m = Model(record);
    m->collisionShapes = static_cast<jxgl::CCollisionShape**>(
        m->allocator->AllocateZeroed(sizeof(jxgl::CCollisionShape*) * 3, jxgl::SAllocTag{0x3069, 0, nullptr}));
    ASSERT_NE(m->collisionShapes, nullptr);
    m->collisionShapes[0] = sphere;
    m->collisionShapes[2] = meshShape;  // slot 1 stays empty
    m->collisionShapeCount = 3;

    quon::SCollisionRecord offsets[3] = {{{1, 0, 0, 0}, {0, 0, 0, 1}, {1.5f, 1.5f, 1.5f, 0}},
                                         {{0, 0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1, 0}},
                                         {{1, 0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1, 0}}};
    std::int32_t nodes[3] = {7, -1, -1};  // the model has no pose: node 7 falls back to the model
    quon::ModelDisplaysetInstance instance;
    instance.collisionRecords = offsets;
    instance.collisionNodeIndices = nodes;
    instance.collisionCount = 2;
    UpdateCollisionShapes(m, &instance);
    EXPECT_FLOAT_EQ(sphere->GetCenter().x, 0.0f) << "a table of another size moves nothing";

    instance.collisionCount = 3;
    UpdateCollisionShapes(m, &instance);
    const jxgl::S_FLOAT_VECTOR4 s = sphere->GetCenter(), k = meshShape->GetCenter();
    EXPECT_NEAR(s.x, 10.0f, 1e-4f);
    EXPECT_NEAR(s.z, -2.0f, 1e-4f) << "(1, 0, 0) times the scale 2, turned about y";
    EXPECT_NEAR(k.x, 10.0f, 1e-4f);
    EXPECT_NEAR(k.z, -1.0f, 1e-4f) << "a mesh keeps its offset unscaled";
    EXPECT_NEAR(sphere->GetScale().x, 3.0f, 1e-4f) << "scale offset times the model scale";
    EXPECT_NEAR(std::abs(sphere->rotation.y), 0.70710678f, 1e-4f);
    Release(record);
}

// The bounding box shape follows the model's transform when it changes.
TEST_F(ModelCollision, PropagationMovesTheBoundingBoxShape) {
    quon::CObjectRecord* record = Placed(1);
    CModelPlaceable* m = Model(record);
    ASSERT_EQ(m->collisionShapeCount, 1u);
    m->SetWorldPosition(quon::Vector4{-4.0f, 1.0f, 0.0f, 1.0f});
    m->PropagateTransform(system, 7);
    const jxgl::S_FLOAT_VECTOR4 c = m->collisionShapes[0]->GetCenter();
    EXPECT_NEAR(c.x, -4.0f, 1e-4f);
    EXPECT_NEAR(c.y, 1.0f, 1e-4f);
    Release(record);
}

} // namespace model_collision_test
