// Object databases of model placeables and their component types.

#include "tools/model/model_database_writer.h"

#include "engine/core/object/type_path_hash.h"
#include "engine/scene/model_placeable/model_placeable_type_info.h"
#include "engine/scene/model_placeable/object/records/model_placeable_types.h"

#include <cstring>

namespace tools {

namespace model_database_writer {

// A property named by hash only, of `count` zero elements of `elementType`.
PropertySpec HashedValue(uint32_t hash, uint32_t elementType, uint32_t count) {
    PropertySpec p;
    p.elementType = elementType;
    p.count = count;
    p.nameHash = hash;
    p.bytes.assign(4ull * count, 0);
    return p;
}

} // namespace model_database_writer

ModelObjectsSpec& ModelObjectsSpec::Model(uint32_t nameHash, uint32_t displaysetHash, std::vector<PropertySpec> more) {
    std::vector<PropertySpec> properties{NamedU32("DisplaysetObjectNameHash", {displaysetHash})};
    for (PropertySpec& p : more) properties.push_back(std::move(p));
    return Component(nameHash, kModelPlaceableEntryType, std::move(properties));
}

ModelObjectsSpec& ModelObjectsSpec::FullModel(uint32_t nameHash, uint32_t displaysetHash, std::vector<PropertySpec> given,
                                              bool extras) {
    using model_database_writer::HashedValue;
    const quon::impl_jxgl::SModelPropertyInfo* table = quon::impl_jxgl::GetModelPropertyTable();
    std::vector<PropertySpec> properties;
    for (uint32_t i = 0; i < quon::impl_jxgl::kModelPropertyCount; ++i) {
        const quon::impl_jxgl::SModelPropertyInfo& info = table[i];
        const uint32_t hash = quon::TypePathHash(info.name);
        const PropertySpec* value = nullptr;
        for (const PropertySpec& g : given) {
            if (g.nameHash == hash) value = &g;
        }
        if (value != nullptr) {
            properties.push_back(*value);
            continue;
        }
        PropertySpec p;
        p.elementType = (info.typeCode >> 24) & 0xFu;
        p.count = info.typeCode & 0xFFFFFFu;
        p.nameHash = hash;
        const uint32_t size = p.elementType == 1 ? 1u : 4u;
        p.bytes.resize(size * p.count);
        if (!p.bytes.empty()) std::memcpy(p.bytes.data(), info.defaultWords, p.bytes.size());
        if (i == quon::impl_jxgl::kPropDisplaysetObjectNameHash) std::memcpy(p.bytes.data(), &displaysetHash, 4);
        properties.push_back(std::move(p));
    }
    if (extras) {
        properties.push_back(HashedValue(quon::kPulseKeyValueHash, 4, 1));
        properties.push_back(HashedValue(quon::kPulseModeValueHash, 4, 1));
        properties.push_back(HashedValue(quon::kPulseTimingBValueHash, 8, 2));
        properties.push_back(HashedValue(quon::kPulseParamsBValueHash, 8, 4));
        properties.push_back(HashedValue(quon::kPulseTimingAValueHash, 8, 2));
        properties.push_back(HashedValue(quon::kPulseParamsAValueHash, 8, 4));
        properties.push_back(HashedValue(quon::kAttachedTimeScaleValueHash, 8, 1));
    }
    return Component(nameHash, kModelPlaceableEntryType, std::move(properties));
}

ModelObjectsSpec& ModelObjectsSpec::Component(uint32_t nameHash, uint32_t typeHash, std::vector<PropertySpec> properties) {
    database.entries.push_back(InstanceEntry(nameHash, typeHash, std::move(properties)));
    return *this;
}

std::vector<uint8_t> BuildModelDatabase(const ModelObjectsSpec& spec) { return BuildObjectDatabase(spec.database); }

} // namespace tools
