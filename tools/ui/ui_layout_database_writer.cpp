// The UI's layout database, layout files and hash table (ui_layout_database_writer.h).

#include "tools/ui/ui_layout_database_writer.h"

#include "engine/core/database/object_database.h"
#include "engine/core/object/type_info.h"
#include "engine/core/object/type_path_hash.h"
#include "tools/data/excel_table_writer.h"
#include "tools/base/object_database_writer.h"
#include "tools/ui/ui_layout_writer.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace ui_layout_database_writer {

constexpr uint32_t kLayoutCount = 1078;
constexpr uint32_t kLayoutDatabase = 0x208BE13Au;
constexpr uint32_t kSharedOffScreenObject = 0xE0D0BB40u;

std::string Name(uint32_t layoutId, const char* suffix) {
    char text[48];
    std::snprintf(text, sizeof text, "ScreenLayout_%04u%s", layoutId, suffix);
    return text;
}

tools::PropertySpec U32Named(const char* name, uint32_t value) {
    tools::PropertySpec property;
    property.elementType = quon::E_PropertyUInt32;
    property.count = 1;
    property.nameHash = quon::TypePathHash(name);
    property.bytes.resize(4);
    std::memcpy(property.bytes.data(), &value, 4);
    return property;
}

} // namespace ui_layout_database_writer

namespace tools {

uint32_t UILayoutObjectName(uint32_t layoutId) {
    return quon::TypePathHash(ui_layout_database_writer::Name(layoutId, ""));
}

uint32_t UILayoutFileName(uint32_t layoutId) {
    return quon::TypePathHash(ui_layout_database_writer::Name(layoutId, ".jscl"));
}

std::vector<uint32_t> AllUILayoutIds() {
    std::vector<uint32_t> ids(ui_layout_database_writer::kLayoutCount);
    for (uint32_t i = 0; i < ids.size(); ++i) ids[i] = i;
    return ids;
}

ObjectDatabaseSpec UILayoutDatabase(const std::vector<uint32_t>& layoutIds, uint32_t sharedOffScreenType,
                                    uint32_t additionalTextures, uint32_t additionalPanes) {
    using namespace ui_layout_database_writer;
    static const uint32_t layoutType = quon::TypePathHash("TypeInfo::Object::3D::Placeable::StaticScreenLayout");
    ObjectDatabaseSpec database;
    for (uint32_t id : layoutIds) {
        database.entries.push_back(InstanceEntry(UILayoutObjectName(id), layoutType,
                                                 {U32Named("JSCLResourceHash", UILayoutFileName(id)),
                                                  U32Named("NumOfAdditionalTextures", additionalTextures),
                                                  U32Named("NumOfAdditionalPanes", additionalPanes)}));
    }
    if (sharedOffScreenType != 0) database.entries.push_back(InstanceEntry(kSharedOffScreenObject, sharedOffScreenType, {}));
    return database;
}

void AddUILayoutResources(PackageSpec& package, const std::vector<uint32_t>& layoutIds, const ObjectDatabaseSpec& database,
                          uint32_t animationFrames) {
    static const uint32_t fileType = quon::TypePathHash("TypeInfo::Resource::JXGL::JSCLFile");
    ResourceSpec& resource = package.resources.emplace_back();
    resource.nameHash = ui_layout_database_writer::kLayoutDatabase;
    resource.typeHash = quon::kObjectDatabaseFileTypeHash;
    resource.data = BuildObjectDatabase(database);
    for (uint32_t id : layoutIds) {
        ResourceSpec& file = package.resources.emplace_back();
        file.nameHash = UILayoutFileName(id);
        file.typeHash = fileType;
        file.data = BuildUILayoutFile(id, animationFrames);
    }
}

std::vector<uint8_t> UILayoutHashTable(const std::vector<uint32_t>& layoutIds) {
    ExcelTableImage table(4);
    for (uint32_t i = 0; i < ui_layout_database_writer::kLayoutCount; ++i) table.AddRow();
    for (uint32_t id : layoutIds) {
        if (id < ui_layout_database_writer::kLayoutCount) table.Set<uint32_t>(id, 0, UILayoutObjectName(id));
    }
    return table.Bytes();
}

} // namespace tools
