// The eighteen scene object types created from a builder-made object database: each type's
// values read back as the database holds them (normalised and clamped where the types do),
// the objects they name found through earlier entries, and damaged entries refused with
// every count and byte as before.

#include "engine/scene/object/scene_object_types.h"

#include "engine/core/object/object_record.h"
#include "engine/scene/object/scene_objects.h"
#include "engine/scene/placeable/empty_type_info.h"
#include "tests/engine/core/quon_system_fixture.h"
#include "tests/engine/scene/type_database_support.h"
#include "tools/scene/scene_type_database_writer.h"

#include <gtest/gtest.h>

namespace scene_object_database_test {

namespace entries = tools::scene_entries;

template <class T>
T* PlaceableOf(quon::CObjectRecord* record) {
    return record != nullptr ? static_cast<T*>(static_cast<quon::IPlaceable*>(record->instance)) : nullptr;
}

class SceneObjectDatabase : public testing::Test {
protected:
    void SetUp() override {
        std::uint32_t count = 0;
        quon::IObjectTypeInfo* const* types = quon::GetSceneObjectTypeInfos(&count);
        ASSERT_TRUE(fixture.system->BeginTypeRegistration(64));
        quon::ITypeInfo* const own[] = {&fixture.root, &fixture.object, &object3D, &placeable, quon::GetEmptyTypeInfo(),
                                        quon::GetCoordinateTypeInfo()};
        for (quon::ITypeInfo* type : own) ASSERT_TRUE(quon::RegisterTypeInfo(system(), type->GetHash(), type));
        for (std::uint32_t i = 0; i < count; ++i) ASSERT_TRUE(quon::RegisterTypeInfo(system(), types[i]->GetHash(), types[i]));
        ASSERT_TRUE(fixture.system->CloseTypeRegistration());
    }
    quon::CQuonSystem* system() { return fixture.system.get(); }
    jxgl::IMemoryAllocator* allocator() { return &fixture.services.Allocator(); }

    test::TestType object3D{"3D", quon::kObject3DTypeHash, {quon::kObjectTypeHash}};
    test::TestType placeable{"Placeable", quon::kPlaceableTypeHash, {quon::kObject3DTypeHash}};
    test::QuonSystemFixture fixture;
};

TEST_F(SceneObjectDatabase, EveryTypeIsCreatedFromItsEntryWithTheValuesItHolds) {
    test::TypeDatabase db(system(), allocator(), tools::SceneObjectTypesDatabase());
    auto* empty = PlaceableOf<quon::CEmptyObject>(db.Create(entries::kEmpty));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->m_position[1], 2.0f);
    auto* coordinate = PlaceableOf<quon::CEmptyObject>(db.Create(entries::kCoordinate));
    ASSERT_NE(coordinate, nullptr);
    EXPECT_EQ(coordinate->m_scale[2], 2.0f);
    EXPECT_NE(db.Create(entries::kGlobalEmpty), nullptr);
    quon::CObjectRecord* nullRecord = db.Create(entries::kNull);
    auto* null = PlaceableOf<quon::CNullObject>(nullRecord);
    ASSERT_NE(null, nullptr);
    EXPECT_EQ(null->m_rotation[2], -1.0f) << "the zero quaternion takes the default rotation";
    EXPECT_EQ(null->m_scale[1], 1.1920929e-5f) << "a zero scale is clamped";
    EXPECT_NE(db.Create(entries::kRelease), nullptr);
    EXPECT_EQ(PlaceableOf<quon::CColorShapeObject>(db.Create(entries::kColorBox))->color, 0x11223344u);
    EXPECT_EQ(PlaceableOf<quon::CColorShapeObject>(db.Create(entries::kColorSphere))->m_scale[1], 5.0f);

    auto* scene = PlaceableOf<quon::CPlaceableGroupObject>(db.Create(entries::kGeometryScene));
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->named, 3u);
    EXPECT_EQ(scene->found.count, 2u) << "the missing name is skipped";
    EXPECT_EQ(scene->found.records[0], nullRecord);
    EXPECT_EQ(PlaceableOf<quon::CPlaceableGroupObject>(db.Create(entries::kGVDCollisionScene))->found.count, 1u);
    auto* box = PlaceableOf<quon::CPlaceableGroupObject>(db.Create(entries::kUnionBox));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->attachmentId, 4);
    EXPECT_EQ(box->others.count, 2u);

    auto* constraint = PlaceableOf<quon::CConstraintObject>(db.Create(entries::kConstraint));
    ASSERT_NE(constraint, nullptr);
    EXPECT_EQ((constraint->packed >> 4) & 0xFu, 7u) << "the axis permutation keeps 3 bits";
    EXPECT_NE(constraint->packed & 0x100u, 0u) << "pin";
    auto* map = PlaceableOf<quon::CProjectionMapObject>(db.Create(entries::kProjectionMap));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->sliceIndex, 2.0f);
    EXPECT_EQ(map->drawType, 3u);
    EXPECT_EQ(PlaceableOf<quon::COctreeObject>(db.Create(entries::kOctree))->capacity, 65533u);
    EXPECT_NE(db.Create(entries::kOctreeUpdatedContainer), nullptr);
    EXPECT_NE(db.Create(entries::kOctreeManager), nullptr);
    quon::CObjectRecord* util = db.Create(entries::kStaticConstraintUtil);
    ASSERT_NE(util, nullptr);
    EXPECT_EQ(static_cast<quon::CStaticConstraintUtilObject*>(util->instance)->objectId, 5);
    EXPECT_EQ(static_cast<quon::CVisibilitySetFlagObject*>(db.Create(entries::kVisibilitySetFlag)->instance)->visible, 1u);
    auto* set = static_cast<quon::CVisibilitySetObject*>(db.Create(entries::kVisibilitySet)->instance);
    ASSERT_EQ(set->flags.count, 1u);
    EXPECT_NE(set->flags.records[0], nullptr);
}

TEST_F(SceneObjectDatabase, DamagedEntriesAreRefusedLeavingCountsAndMemoryAsBefore) {
    test::TypeDatabase good(system(), allocator(), tools::SceneObjectTypesDatabase());
    quon::CObjectRecord* nullRecord = good.Create(entries::kNull);
    ASSERT_NE(nullRecord, nullptr);
    const std::uint32_t counts = nullRecord->counts.load();
    const tools::ObjectDatabaseSpec spec = tools::DamagedSceneObjectTypesDatabase();
    test::TypeDatabase damaged(system(), allocator(), spec);
    const std::uint64_t used = allocator()->GetUsedSize();
    for (const tools::ObjectEntrySpec& entry : spec.entries) {
        SCOPED_TRACE(testing::Message() << std::hex << entry.nameHash);
        EXPECT_EQ(damaged.Create(entry.nameHash), nullptr);
        EXPECT_EQ(nullRecord->counts.load(), counts);
        EXPECT_EQ(allocator()->GetUsedSize(), used);
    }
}

} // namespace scene_object_database_test
