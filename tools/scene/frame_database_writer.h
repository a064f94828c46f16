#pragma once
// Writes object databases of the objects a frame task graph names: frame and parallel
// parameter objects, the input manager, array list containers and setting objects, each an
// instance entry whose properties are given by name (name hashes are the engine's type path
// hashes of the names).
//
//   tools::FrameObjectsSpec objects;
//   objects.Frame(0xF001, 60).Parallel(0xF002, 16, 1).InputManager(0xF003, 1, 1, 0, 0);
//   objects.Setting(0xF004, settingTypeHash, {tools::NamedU32("StageKeyHashArray", {1, 2})});
//   std::vector<uint8_t> bytes = tools::BuildFrameObjectsDatabase(objects);

#include "tools/base/object_database_writer.h"

#include <cstdint>
#include <vector>

namespace tools {

/// Type hashes of the entries (TypeInfo::Object::Param::Frame and ::Parallel,
/// TypeInfo::Object::UserInterface::StandardManager, TypeInfo::Object::Container::List::Array).
inline constexpr uint32_t kFrameParamTypeHash = 0x821EE447u;
inline constexpr uint32_t kParallelParamTypeHash = 0xEDDA84F3u;
inline constexpr uint32_t kStandardManagerTypeHash = 0x3388BF09u;
inline constexpr uint32_t kArrayListTypeHash = 0x2EB79141u;

/// The entries of one database.
struct FrameObjectsSpec {
    ObjectDatabaseSpec database;

    /// A frame parameter object ("FramePerSecond").
    FrameObjectsSpec& Frame(uint32_t nameHash, uint32_t framesPerSecond);
    /// A parallel parameter object ("ParallelUnitNum", "ParallelType").
    FrameObjectsSpec& Parallel(uint32_t nameHash, uint32_t threshold, int32_t mode);
    /// An input manager ("NumberOfPad", "NumberOfKeyboard", "NumberOfMouse", "NumberOfTouch").
    FrameObjectsSpec& InputManager(uint32_t nameHash, uint8_t pads, uint8_t keyboards, uint8_t mice, uint8_t touches);
    /// An array list ("ArrayMaxLength", "ArrayExtendLength", "NodeObjectNameHashArray").
    FrameObjectsSpec& List(uint32_t nameHash, uint32_t capacity, uint32_t extend, const std::vector<uint32_t>& members);
    /// A setting object (or any other instance entry) of `typeHash`.
    FrameObjectsSpec& Setting(uint32_t nameHash, uint32_t typeHash, std::vector<PropertySpec> properties);
};

/// The "_DOJ" file bytes.
std::vector<uint8_t> BuildFrameObjectsDatabase(const FrameObjectsSpec& spec);

} // namespace tools
