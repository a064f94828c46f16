// The layout object type as the layout loading reads it (static_screen_layout_entry.h).

#include "engine/scl/system/static_screen_layout_entry.h"

#include "engine/core/database/object_database.h"
#include "engine/core/object/type_path_hash.h"

#include <cstring>

namespace static_screen_layout_entry {

constexpr std::uint32_t kLayoutFileHeaderSize = 76;

std::uint32_t Word(const std::uint8_t* p) {
    std::uint32_t value = 0;
    std::memcpy(&value, p, 4);
    return value;
}

struct SNamedField {
    const char* name;
    std::uint32_t jxgl::scl::SStaticScreenLayoutEntry::*field;
};

} // namespace static_screen_layout_entry

namespace jxgl::scl {

std::uint32_t StaticScreenLayoutTypeHash() {
    static const std::uint32_t hash = quon::TypePathHash("TypeInfo::Object::3D::Placeable::StaticScreenLayout");
    return hash;
}

std::uint32_t LayoutFileResourceTypeHash() {
    static const std::uint32_t hash = quon::TypePathHash("TypeInfo::Resource::JXGL::JSCLFile");
    return hash;
}

bool ReadStaticScreenLayoutEntry(const void* entry, SStaticScreenLayoutEntry& out) {
    using namespace static_screen_layout_entry;
    out = SStaticScreenLayoutEntry{};
    quon::SObjectEntryView view;
    if (!quon::ParseObjectEntry(entry, view) || !view.IsInstance() || view.typeHash != StaticScreenLayoutTypeHash()) {
        return false;
    }
    static const SNamedField kFields[] = {
        {"JSCLResourceHash", &SStaticScreenLayoutEntry::fileHash},
        {"StaticScreenLayoutTexturesObjectHash", &SStaticScreenLayoutEntry::texturesHash},
        {"StaticScreenLayoutCommonTexturesObjectHash", &SStaticScreenLayoutEntry::commonTexturesHash},
        {"NumOfAdditionalTextures", &SStaticScreenLayoutEntry::additionalTextures},
        {"NumOfAdditionalPanes", &SStaticScreenLayoutEntry::additionalPanes},
        {"SoundBankObjectHash", &SStaticScreenLayoutEntry::soundBankHash},
    };
    static const std::uint32_t kDynamicHash = quon::TypePathHash("IsDynamicDataContainer");
    // The loader checked that the table and the values lie inside the entry.
    const std::uint8_t* value = view.values;
    for (std::uint32_t k = 0; k < view.propertyCount; ++k) {
        std::uint32_t elementType = 0, count = 0, nameHash = 0;
        view.GetProperty(k, &elementType, &count, &nameHash);
        const bool word = (elementType == quon::E_PropertyUInt32 || elementType == quon::E_PropertyInt32) && count > 0;
        if (word) {
            for (const SNamedField& field : kFields) {
                if (quon::TypePathHash(field.name) == nameHash) out.*field.field = Word(value);
            }
            if (nameHash == kDynamicHash) out.dynamicDataContainer = static_cast<std::int32_t>(Word(value));
        }
        value += std::uint64_t{count} * quon::GetPropertyElementSize(quon::MakeTypeCode(elementType, 1));
    }
    return true;
}

bool GetLayoutFileImage(const void* record, const std::uint8_t** data, std::uint64_t* size) {
    using namespace static_screen_layout_entry;
    *data = nullptr;
    *size = 0;
    if (record == nullptr) return false;
    const void* image = nullptr;
    std::memcpy(&image, record, sizeof image);
    if (image == nullptr) return false;
    const auto* bytes = static_cast<const std::uint8_t*>(image);
    const std::uint32_t length = Word(bytes + 8);
    if (std::memcmp(bytes, "LCSJ", 4) != 0 || length < kLayoutFileHeaderSize) return false;
    *data = bytes;
    *size = length;
    return true;
}

} // namespace jxgl::scl
