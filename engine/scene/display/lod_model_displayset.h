#pragma once
// The level-of-detail displayset ("LODModel"): a group of displaysets, one per level of
// detail, usually Model displaysets. It draws nothing of its own: a placeable chooses one of
// its levels and asks that level for draw items. Its set-up waits for every level and then
// collects each level's render set.
//
//   auto* group = quon::AsLodModelDisplayset(record);
//   CObjectRecord* first = group != nullptr ? group->Level(0) : nullptr;

#include "engine/scene/display/displayset_instance.h"
#include "engine/scene/display/displayset_setup.h"

#include <cstdint>

namespace quon {

class IObjectTypeInfo;
struct PropertyValueList;

class LodModelDisplaysetInstance final : public DisplaysetInstance {
public:
    /// Leaves the outputs as they were: the levels draw.
    void GetDrawItems(std::uint32_t, float, const DrawItem**, std::uint32_t*) override {}
    /// The first level's box; false without a first level or its instance.
    bool GetLocalBounds(float* outMin, float* outMax) override;
    float GetForceRegisterNormalZDistance() override { return -3.4028235e38f; }
    bool IsLevelOfDetailGroup() override { return true; }
    SDisplaysetSetupMembers* GetSetupMembers() override { return &members; }

    /// Level `i`'s record, null past the end.
    CObjectRecord* Level(std::uint32_t i) const { return i < childCount ? childRecords[i] : nullptr; }

    CObjectRecord** childRecords = nullptr;  ///< one reference each, in the property's order
    std::uint32_t childCount = 0;
    void** childResources = nullptr;         ///< per level its render set once set up
    SDisplaysetSetupMembers members;
};

/// The group of `record` when it is a LODModel displayset with an instance, else null.
LodModelDisplaysetInstance* AsLodModelDisplayset(const CObjectRecord* record);

/// The create: takes a reference on every level named by "DisplaysetObjectNameHash"; false (no
/// reference kept, no instance) for an empty or absent list, a name that finds no object, or
/// when memory is short.
bool CreateLodModelDisplayset(IObjectTypeInfo* type, CTaskContext* context, CQuonSystem* system,
                              CObjectRecord* record, const PropertyValueList* values);
/// Gives every level back and frees the instance.
void DestroyLodModelDisplayset(IObjectTypeInfo* type, CTaskContext* context, CQuonSystem* system,
                               CObjectRecord* record);

} // namespace quon
