// The object the character resource lists keep for the run: made from its object database
// resource once both are ready, kept only with an instance, released at the stop; nothing
// without the resource.

#include "game/act/act_resource_lists.h"

#include "engine/core/database/object_database.h"
#include "engine/core/database/object_handle.h"
#include "engine/core/object/object_record.h"
#include "engine/core/resource/resource_entry.h"
#include "engine/core/system/quon_system.h"
#include "tests/engine/core/memory_object_files.h"
#include "tests/engine/core/quon_system_fixture.h"
#include "tools/base/object_database_writer.h"
#include "tools/base/resource_package_writer.h"

#include <gtest/gtest.h>

namespace act_resource_lists_test {

class KeptObjectTest : public ::testing::Test {
protected:
    // A package holding the character database (when `withDatabase`) with its shared entry.
    void Open(bool withDatabase) {
        fixture.Register({&fixture.root, &fixture.object, &fixture.thing, &systemFolder, &sceneType, &databaseType});
        tools::ObjectDatabaseSpec database;
        database.entries.push_back(tools::InstanceEntry(kCharacterSharedObject, quon::TypePathHash("TypeInfo::Object::Thing"), {}));
        tools::PackageSpec package;
        tools::ResourceSpec& r = package.resources.emplace_back();
        r.nameHash = withDatabase ? kCharacterDatabaseResource : 0x1234u;
        r.typeHash = quon::CObjectDatabaseFileTypeInfo::kHash;
        r.data = tools::BuildObjectDatabase(database);
        files.files["chara.rdb"] = tools::BuildPackage(package);
        system->GetResourceManager().SetObjectFiles(&files);
        ASSERT_TRUE(system->OpenPackages(1, nullptr, nullptr, nullptr));
        ASSERT_TRUE(system->AddPackage("chara.rdb", 0, 2));
        ASSERT_TRUE(system->BuildResourceIndex(16384));
    }

    testing_support::CMemoryObjectFiles files;
    quon::CObjectDatabaseFileTypeInfo databaseType;
    quon::CSceneDatabaseTypeInfo sceneType;
    test::TestType systemFolder{"System", 0x60040AD6u, {quon::kObjectTypeHash}};
    test::QuonSystemFixture fixture;
    quon::CQuonSystem* system = fixture.system.get();
    SCharacterResourceLists lists;
};

TEST_F(KeptObjectTest, TheSharedObjectIsKeptWithItsInstanceAndReleasedAtTheStop) {
    Open(true);
    KeepCharacterSharedObject(lists, system);
    auto* object = static_cast<quon::CObjectRecord*>(lists.keptObject);
    ASSERT_NE(object, nullptr);
    EXPECT_NE(object->instance, nullptr);
    EXPECT_TRUE(object->IsReady());
    EXPECT_EQ(object->GetRefCount(), 1u);
    EXPECT_EQ(system->FindResourceByHash(kCharacterDatabaseResource)->GetRefCount(), 0u) << "the file is given back";
    KeepCharacterSharedObject(lists, system);
    EXPECT_EQ(lists.keptObject, object) << "kept once";
    ReleaseCharacterSharedObject(lists, system);
    EXPECT_EQ(lists.keptObject, nullptr);
}

TEST_F(KeptObjectTest, NothingIsKeptWithoutTheResource) {
    Open(false);
    KeepCharacterSharedObject(lists, system);
    EXPECT_EQ(lists.keptObject, nullptr);
    KeepCharacterSharedObject(lists, nullptr);
    EXPECT_EQ(lists.keptObject, nullptr);
    ReleaseCharacterSharedObject(lists, system);  // nothing to release
}

TEST_F(KeptObjectTest, AnObjectThatCannotBeMadeIsNotKept) {
    Open(true);
    fixture.thing.createResult = false;
    KeepCharacterSharedObject(lists, system);
    EXPECT_EQ(lists.keptObject, nullptr);
    EXPECT_EQ(fixture.thing.creates.load(), 1);
    EXPECT_EQ(system->FindResourceByHash(kCharacterDatabaseResource)->GetRefCount(), 0u);
}

} // namespace act_resource_lists_test
