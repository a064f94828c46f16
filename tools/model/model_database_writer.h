#pragma once
// Object databases of model placeables and their component types for fixtures. A model entry
// names its displayset and any further properties; a full model entry writes every one of the
// model's 53 properties (fixed-size ones at their defaults unless given, arrays as given) and
// the extra values found by hash (pulse channels and the attached-object time scale).
// Additional-model databases are plain model databases whose entries the set-up creates by
// entry hash.
//
//   tools::ModelObjectsSpec objects;
//   objects.Model(0xC100, displaysetHash, {tools::NamedU32("ChildObjectNameHashArray", {0xC200})})
//          .Component(0xC300, quon::kSortedContainerTypeHash, {...});
//   std::vector<uint8_t> bytes = tools::BuildModelDatabase(objects);

#include "tools/base/object_database_writer.h"

#include <cstdint>
#include <vector>

namespace tools {

/// The model placeable's type hash (TypeInfo::Object::3D::Placeable::Model::WorldPQ).
inline constexpr uint32_t kModelPlaceableEntryType = 0xC4B9B28Du;

/// The entries of one database.
struct ModelObjectsSpec {
    ObjectDatabaseSpec database;

    /// A model placeable over "DisplaysetObjectNameHash" and any further properties.
    ModelObjectsSpec& Model(uint32_t nameHash, uint32_t displaysetHash, std::vector<PropertySpec> more = {});
    /// A model placeable with all 53 properties: `given` replaces the default of the property
    /// it names; with `extras`, the six pulse-channel values and the time scale follow.
    ModelObjectsSpec& FullModel(uint32_t nameHash, uint32_t displaysetHash, std::vector<PropertySpec> given, bool extras);
    /// An entry of any component type (or any other type).
    ModelObjectsSpec& Component(uint32_t nameHash, uint32_t typeHash, std::vector<PropertySpec> properties);
};

/// The "_DOJ" file bytes.
std::vector<uint8_t> BuildModelDatabase(const ModelObjectsSpec& spec);

} // namespace tools
