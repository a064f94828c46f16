#pragma once
// ObjectList: a growable array of referenced object records owned by a model (its attached
// objects, animation objects, motion objects ...). A null entry is an empty slot; every
// entry holds one reference and one user of its record. `count` is one past the highest slot
// used. The model's property queue lives here too: at most 32 queued material property
// changes a frame.
//
//   quon::ObjectList* list = quon::ObjectList::Create(allocator);
//   list->AddFirstFree(record);               // takes a reference
//   list->ReleaseAll(context, system);        // gives every reference back
//   quon::ObjectList::Destroy(list, context, system);

#include <cstdint>

namespace jxgl {
class IMemoryAllocator;
}

namespace quon {

class CQuonSystem;
class CTaskContext;
struct CObjectRecord;

struct ObjectList {
    /// Bit of `releaseRequest`: release every entry at the next finish step.
    static constexpr std::uint32_t kReleaseAtFinish = 0x1u;

    CObjectRecord** items = nullptr;
    jxgl::IMemoryAllocator* allocator = nullptr;
    std::uint32_t capacity = 0;
    std::uint32_t count = 0;
    std::uint32_t releaseRequest = 0;

    /// A new empty list from `allocator`; null when memory is short.
    static ObjectList* Create(jxgl::IMemoryAllocator* allocator);
    /// Releases every entry and frees the list (null is ignored).
    static void Destroy(ObjectList* list, CTaskContext* context, CQuonSystem* system);

    /// Stores `record` (taking a reference) in slot `index`, growing the array to hold it;
    /// false for a null record, an occupied slot or a failed growth.
    bool InsertAt(std::uint32_t index, CObjectRecord* record);
    /// Stores `record` in the first empty slot, growing the array when there is none.
    bool AddFirstFree(CObjectRecord* record);
    /// AddFirstFree unless `record` is already in the list (then false, nothing taken).
    bool AddUnique(CObjectRecord* record);
    /// The highest slot holding `record`, or -1.
    std::int32_t IndexOf(const CObjectRecord* record) const;
    /// The record in slot `index`, null when empty or at or past the count.
    CObjectRecord* GetAt(std::uint32_t index) const { return index < count ? items[index] : nullptr; }
    /// One past the highest slot used.
    std::uint32_t GetCount() const { return count; }
    /// Gives back the entry of slot `index` and empties the slot; the count then shrinks over
    /// every trailing empty slot. Nothing for an empty slot or one at or past the count.
    void ClearAt(std::uint32_t index, CTaskContext* context, CQuonSystem* system);
    /// Gives every entry back, empties the slots; count 0, no release request.
    void ReleaseAll(CTaskContext* context, CQuonSystem* system);
};

/// A model's queued material property changes.
struct PropertyQueue {
    /// Changes the queue holds at most.
    static constexpr std::uint32_t kCapacity = 32;
    struct Entry {
        std::uint32_t nameHash;
        std::uint32_t value;
        std::uint32_t extra;
    };
    std::uint32_t count = 0;
    Entry entries[kCapacity] = {};
};

} // namespace quon
