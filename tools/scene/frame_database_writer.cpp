// Object databases of the frame graph's objects (see frame_database_writer.h).

#include "tools/scene/frame_database_writer.h"

#include "tools/base/task_graph_writer.h"

namespace tools {

FrameObjectsSpec& FrameObjectsSpec::Frame(uint32_t nameHash, uint32_t framesPerSecond) {
    database.entries.push_back(InstanceEntry(nameHash, kFrameParamTypeHash, {NamedU32("FramePerSecond", {framesPerSecond})}));
    return *this;
}

FrameObjectsSpec& FrameObjectsSpec::Parallel(uint32_t nameHash, uint32_t threshold, int32_t mode) {
    database.entries.push_back(InstanceEntry(
        nameHash, kParallelParamTypeHash, {NamedU32("ParallelUnitNum", {threshold}), NamedS32("ParallelType", {mode})}));
    return *this;
}

FrameObjectsSpec& FrameObjectsSpec::InputManager(uint32_t nameHash, uint8_t pads, uint8_t keyboards, uint8_t mice,
                                                 uint8_t touches) {
    database.entries.push_back(InstanceEntry(nameHash, kStandardManagerTypeHash,
                                             {NamedBytes("NumberOfPad", {pads}), NamedBytes("NumberOfKeyboard", {keyboards}),
                                              NamedBytes("NumberOfMouse", {mice}), NamedBytes("NumberOfTouch", {touches})}));
    return *this;
}

FrameObjectsSpec& FrameObjectsSpec::List(uint32_t nameHash, uint32_t capacity, uint32_t extend,
                                         const std::vector<uint32_t>& members) {
    database.entries.push_back(InstanceEntry(nameHash, kArrayListTypeHash,
                                             {NamedU32("ArrayMaxLength", {capacity}),
                                              NamedU32("ArrayExtendLength", {extend}),
                                              NamedU32("NodeObjectNameHashArray", members)}));
    return *this;
}

FrameObjectsSpec& FrameObjectsSpec::Setting(uint32_t nameHash, uint32_t typeHash, std::vector<PropertySpec> properties) {
    database.entries.push_back(InstanceEntry(nameHash, typeHash, std::move(properties)));
    return *this;
}

std::vector<uint8_t> BuildFrameObjectsDatabase(const FrameObjectsSpec& spec) { return BuildObjectDatabase(spec.database); }

} // namespace tools
