#pragma once
// Child links of a model: the keys under which it may hold a linked child (its key list), the
// keys switched on (the active-key list, a fixed number of slots) and the child linked to each
// active key, one reference held per link.
//
//   SetChildLinkKeys(model, keys, 3);
//   ToggleChildLink(model, system, context, keys[1], true);        // key 1 becomes active
//   SetChildLink(model, context, system, keys[1], effectRecord);   // the link takes a reference
//   ToggleChildLink(model, system, context, keys[1], false);       // the child goes, the slot frees

#include <cstdint>

namespace quon {

class CQuonSystem;
class CTaskContext;
struct CObjectRecord;

namespace impl_jxgl {

class CModelPlaceable;

/// Slots of the active-key list.
inline constexpr std::uint32_t kActiveChildKeySlots = 16;

/// A model's key list, active keys and links (its `childLinks`).
struct SModelChildLinks {
    std::uint32_t* keys = nullptr;
    std::uint32_t keyCount = 0;
    std::uint32_t activeKeys[kActiveChildKeySlots] = {};
    bool activeUsed[kActiveChildKeySlots] = {};
    CObjectRecord* links[kActiveChildKeySlots] = {};  ///< one reference each
};

/// Replaces the key list (links and active keys go); false when memory is short.
bool SetChildLinkKeys(CModelPlaceable* model, const std::uint32_t* keys, std::uint32_t count,
                      CTaskContext* context = nullptr, CQuonSystem* system = nullptr);
/// For a key of the key list only (else false): on makes an inactive key active in the first
/// free slot (false when none is free); on for an active key releases its linked child (and
/// clears the link) when the child is an effect placeable or no longer has an instance; off
/// releases the linked child and frees the key's slot.
bool ToggleChildLink(CModelPlaceable* model, CQuonSystem* system, CTaskContext* context, std::uint32_t key, bool on);
/// Links `child` (one reference of its own) to an active key, releasing an earlier link; false
/// when the key is not active.
bool SetChildLink(CModelPlaceable* model, CTaskContext* context, CQuonSystem* system, std::uint32_t key,
                  CObjectRecord* child);
/// The child linked to `key`, or null.
CObjectRecord* GetChildLink(const CModelPlaceable* model, std::uint32_t key);
/// Whether `key` is active.
bool IsChildKeyActive(const CModelPlaceable* model, std::uint32_t key);
/// Releases every link and frees the table (the destroy path).
void ReleaseChildLinks(CModelPlaceable* model, CTaskContext* context, CQuonSystem* system);

} // namespace impl_jxgl
} // namespace quon
