#pragma once
// The model's set-up steps (its type's ProceedSetup) and the operations they share with other
// model routines: advancing an object found by name, copying material replacement pairs, and
// the lookup that turns a child's joint name into a joint index of the displayset.
//
//   quon::impl_jxgl::SetModelJointIdLookup(&LookUpOidTable);   // at start-up
//   while (!record->ProceedSetup(context, system)) ...          // the object system's polling
//
// Steps: 0 the record's resources, the destruction displayset, the physics data object and
// the displayset, then the pose binding; 1 the appended models; 2 the additional models made
// from the record's resource list; 3 the registered objects and additional models, placed at
// the model; 4 the children, bound to their joints; 5 the collision visualizer and the
// visibility set. A step that must wait leaves the counter where it is.

#include <cstdint>

namespace quon {

class CQuonSystem;
class CTaskContext;
struct CObjectRecord;

namespace impl_jxgl {

class CModelPlaceable;

/// Finds `id` in the id table of the displayset `displayset` and writes its position; false
/// when the displayset has no table or the id is not in it.
using ModelJointIdLookup = bool (*)(CObjectRecord* displayset, CQuonSystem* system, std::uint32_t id,
                                    std::int32_t* position);
/// Installs the lookup the set-up binds children with (null: children keep their joints).
void SetModelJointIdLookup(ModelJointIdLookup lookup);

/// Replaces the model's material replacement pairs with a copy of `count` pairs (none when
/// `count` or `pairs` is 0 or the model has no displayset) and rebuilds the material
/// replacement map; false when memory is short.
bool CopyMaterialReplacementPairs(CModelPlaceable* model, CQuonSystem* system, const std::uint32_t* pairs,
                                  std::uint32_t count);

/// A holder of an object found by name: the name and the record once found.
struct SNamedObjectSlot {
    std::uint32_t nameHash = 0;
    CObjectRecord* record = nullptr;  ///< one lookup reference once found
};
/// Looks the object up (once) and runs its set-up until it reports ready or must wait; true
/// when ready. A failed set-up destroys the object's instance and counts as ready.
bool ProceedSetupByName(SNamedObjectSlot* slot, CQuonSystem* system, CTaskContext* context);

} // namespace impl_jxgl
} // namespace quon
