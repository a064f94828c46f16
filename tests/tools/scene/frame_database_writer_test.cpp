// Frame object databases written by the data builder read back through the engine's database
// reader and make the objects they describe: a frame parameter object with its frame rate, a
// parallel parameter object with its threshold and a negative mode, an input manager with its
// device counts, an array list holding the named objects it lists (an unknown name dropped)
// and a screen-layout setting with its arrays.

#include "tools/scene/frame_database_writer.h"
#include "tools/scene/scene_type_database_writer.h"

#include "engine/core/data/animation/array_list_type_info.h"
#include "engine/core/database/object_database.h"
#include "engine/core/object/object_record.h"
#include "engine/core/task/list_container.h"
#include "engine/file/stream/input_stream_memory.h"
#include "engine/scene/setting/standard_manager.h"
#include "engine/scene/setting/vantor_event_settings.h"
#include "engine/script/code/script_parameter.h"
#include "tests/engine/core/quon_system_fixture.h"

#include <gtest/gtest.h>

namespace frame_database_writer_test {

TEST(FrameDatabase, EntriesReadBackAndMakeTheirObjects) {
    tools::FrameObjectsSpec spec;
    spec.Frame(0xA1u, 60).Parallel(0xA2u, 16, -3).InputManager(0xA3u, 1, 1, 0, 0);
    spec.List(0xA4u, 4, 2, {0xA1u, 0xBADu});
    spec.Setting(0xA5u, quon::kVantorScreenLayoutSettingTypeHash,
                 {tools::NamedU32("ScreenLayoutObjectNameHash", {0x77u}),
                  tools::NamedU32("ExternalTexturesObjectNameHashArray", {5u, 6u, 7u})});
    const std::vector<std::uint8_t> bytes = tools::BuildFrameObjectsDatabase(spec);

    test::TestType param{"Param", quon::kParamFolderTypeHash, {quon::kObjectTypeHash}};
    test::TestType userInterface{"UserInterface", quon::kUserInterfaceTypeHash, {quon::kObjectTypeHash}};
    test::TestType listFolder{"List", quon::kListContainerFolderTypeHash, {quon::kObjectTypeHash}};
    test::QuonSystemFixture fixture;
    fixture.Register({&fixture.root, &fixture.object, &param, &userInterface, &listFolder, quon::GetFrameObjectTypeInfo(),
                      quon::GetParallelObjectTypeInfo(), quon::GetStandardManagerTypeInfo(),
                      quon::GetArrayListContainerObjectTypeInfo(), quon::GetVantorScreenLayoutSettingTypeInfo()});
    jxgl::CMemoryInputStream stream;
    jxgl::OpenMemoryInputStream(stream, bytes.data(), 0, bytes.size());
    quon::CObjectDatabase* database =
        quon::CObjectDatabase::Load(stream, fixture.system->GetMainAllocator(), 0, false);
    ASSERT_NE(database, nullptr);
    ASSERT_EQ(database->GetEntryCount(), 5u);

    std::vector<void*> instances;
    std::vector<quon::CObjectRecord*> records;
    quon::CObjectHandle frameName;  // the list names the frame object
    for (const std::uint32_t name : {0xA1u, 0xA2u, 0xA3u, 0xA4u, 0xA5u}) {
        quon::SObjectEntryView view;
        ASSERT_TRUE(quon::ParseObjectEntry(database->FindEntry(name), view));
        std::vector<quon::PropertyValue> values;
        const std::uint8_t* data = view.values;
        for (std::uint32_t k = 0; k < view.propertyCount; ++k) {
            std::uint32_t type = 0, count = 0, nameHash = 0;
            view.GetProperty(k, &type, &count, &nameHash);
            const std::uint32_t code = quon::MakeTypeCode(type, count);
            values.push_back({code, nameHash, nullptr, 1, data});
            data += quon::GetPropertyValueSize(code);
        }
        const quon::PropertyValueList list{static_cast<std::uint32_t>(values.size()), values.data()};
        auto* type = dynamic_cast<quon::IObjectTypeInfo*>(fixture.system->GetTypeInfo(view.typeHash));
        ASSERT_NE(type, nullptr) << std::hex << view.typeHash;
        quon::CObjectRecord* record = fixture.system->CreateObject(nullptr, type, &list, 0);
        ASSERT_NE(record, nullptr) << std::hex << name;
        records.push_back(record);
        instances.push_back(record->instance);
        if (name == 0xA1u) {
            frameName.target = record;
            ASSERT_TRUE(quon::RegisterObjectName(fixture.system.get(), nullptr, name, &frameName));
        }
    }
    EXPECT_EQ(static_cast<quon::FrameParam*>(instances[0])->FramePerSecond, 60u);
    EXPECT_EQ(static_cast<quon::ParallelParam*>(instances[1])->ParallelUnitNum, 16u);
    EXPECT_EQ(static_cast<quon::ParallelParam*>(instances[1])->ParallelType, -3);
    EXPECT_EQ(static_cast<quon::CStandardManager*>(instances[2])->padCount, 1u);
    EXPECT_EQ(static_cast<quon::CStandardManager*>(instances[2])->keyboardCount, 1u);
    auto* list = static_cast<quon::CArrayListContainerObject*>(instances[3]);
    ASSERT_EQ(list->Count(), 1u) << "the unknown name is dropped";
    EXPECT_EQ(list->AtLocked(0), records[0]);
    EXPECT_EQ(list->Capacity(), 4u);
    const auto* layout = static_cast<const quon::CVantorScreenLayoutSetting*>(instances[4]);
    EXPECT_EQ(layout->screenLayoutObjectHash, 0x77u);
    EXPECT_EQ(layout->externalTextureCount, 3u);
    EXPECT_EQ(layout->GetExternalTextureHash(2), 7u);
    EXPECT_EQ(layout->GetExternalTextureHash(3), 0u);
    list->Clear(nullptr, fixture.system.get());
    quon::UnregisterObjectName(fixture.system.get(), nullptr, 0xA1u, &frameName);
    for (auto it = records.rbegin(); it != records.rend(); ++it) (*it)->Release(nullptr, fixture.system.get());
    quon::CObjectDatabase::Release(database, fixture.system->GetMainAllocator());
}

} // namespace frame_database_writer_test
