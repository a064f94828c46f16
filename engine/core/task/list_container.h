#pragma once
// Containers of objects: a growable array of object-record pointers under a spin lock.
// quon::CArrayListContainerObject is the instance of the array-list container type; the
// engine's start-up, the list host functions and game code add and remove records.
// CStackObject (engine/core/task/stack_object.h) shares the storage.
//
//   quon::CArrayListContainerObject list(array, 8, 0, 4, allocator);  // capacity 8, step 4
//   list.AddObject(record);                       // +1 on the record's reference count
//   std::uint32_t n = list.LockAndCount();        // walk under one lock
//   for (std::uint32_t i = 0; i < n; ++i) Visit(list.At(i));
//   list.Unlock();
//   list.Clear(context, system);                  // drops every reference
//
// A list holds one reference (the lower count of a record's count word, not a user) on each
// element; dropping it gives the record back with ReleasePackedObjectRef, which frees the
// record when nothing else holds it. Elements may be none (a cleared slot). Every operation
// except At holds the lock for its whole run; the lock is the engine's spin-lock word.

#include <atomic>
#include <cstdint>

namespace jxgl {
class IMemoryAllocator;
}

namespace quon {

class CQuonSystem;
class CTaskContext;
struct CObjectRecord;

/// Flags of SObjectRange::countAndFlags: always set / set for a range of references.
inline constexpr std::uint32_t kObjectRangeMarker = 0x01000000u;
inline constexpr std::uint32_t kObjectRangeAsReference = 0x80000000u;

/// A value record over a range of a container's elements.
struct SObjectRange {
    CObjectRecord* const* elements = nullptr;  ///< none when the range is empty
    std::uint32_t countAndFlags = 0;           ///< n | kObjectRangeMarker [| kObjectRangeAsReference]
};

/// The storage both containers share: element array, its allocator, capacity, count,
/// extend step and the spin-lock word.
struct SObjectArray {
    CObjectRecord** elements = nullptr;
    jxgl::IMemoryAllocator* allocator = nullptr;
    std::uint32_t capacity = 0;
    std::uint32_t count = 0;
    std::uint32_t extendStep = 0;
    std::atomic<std::uint32_t> lock{0};

    /// Reallocates to `newCapacity` elements, clearing the new slots; false (unchanged)
    /// when memory is short. Call under the lock.
    bool Grow(std::uint32_t newCapacity);
    /// Removes slot `index`, moving the following elements down and clearing the last one.
    void RemoveSlot(std::uint32_t index);
    /// Gives the element array back to the allocator.
    void FreeArray();
};

/// The list interface (operations in slot order; slot 0 is the destructor).
class IListContainer {
public:
    virtual ~IListContainer() = default;
    /// Slot 1: appends one record.
    virtual bool AddObject(CObjectRecord* record) = 0;
    /// Slot 2: appends n records (null ones are stored as none and hold nothing).
    virtual bool AddObjects(CObjectRecord* const* records, std::uint32_t n) = 0;
    /// Slot 3: takes the lock and answers the count; release with Unlock.
    virtual std::uint32_t LockAndCount() = 0;
    /// Slot 4: releases the lock taken by LockAndCount.
    virtual void Unlock() = 0;
    /// Slot 5: the element at `index` without the lock (between slots 3 and 4); none past
    /// the count.
    virtual CObjectRecord* At(std::uint32_t index) = 0;
    /// Slot 6: under the lock: the element, or none at or past the count.
    virtual CObjectRecord* AtLocked(std::uint32_t index) = 0;
    /// Slot 7: the count, read under the lock.
    virtual std::uint32_t Count() = 0;
    /// Slot 8: drops every element's reference; count 0.
    virtual void Clear(CTaskContext* context, CQuonSystem* system) = 0;
    /// Slot 9: removes empty elements and elements whose object has no instance.
    virtual void Compact(CTaskContext* context, CQuonSystem* system) = 0;
    /// Slot 10: a value record over elements [first, first + n), both clamped to the count.
    virtual SObjectRange* GetRange(SObjectRange* out, std::uint32_t first, std::uint32_t n, bool asReference) = 0;
};

/// The array-list container object.
class CArrayListContainerObject final : public IListContainer {
public:
    /// Stores the array (none when the capacity is 0) and its sizes; the lock starts free.
    /// The first `count` elements must already hold their references.
    CArrayListContainerObject(CObjectRecord** elements, std::uint32_t capacity, std::uint32_t count,
                              std::uint32_t extendStep, jxgl::IMemoryAllocator* allocator);
    /// Gives the element array back (elements are not released: Clear first).
    ~CArrayListContainerObject() override;
    CArrayListContainerObject(const CArrayListContainerObject&) = delete;
    CArrayListContainerObject& operator=(const CArrayListContainerObject&) = delete;

    bool AddObject(CObjectRecord* record) override;
    bool AddObjects(CObjectRecord* const* records, std::uint32_t n) override;
    std::uint32_t LockAndCount() override;
    void Unlock() override;
    CObjectRecord* At(std::uint32_t index) override;
    CObjectRecord* AtLocked(std::uint32_t index) override;
    std::uint32_t Count() override;
    void Clear(CTaskContext* context, CQuonSystem* system) override;
    void Compact(CTaskContext* context, CQuonSystem* system) override;
    SObjectRange* GetRange(SObjectRange* out, std::uint32_t first, std::uint32_t n, bool asReference) override;

    /// Appends n records: grows by whole extend steps when they do not fit (capacity +
    /// step * ceil(n / step)); false, nothing added, when memory is short.
    bool Append(CObjectRecord* const* records, std::uint32_t n);
    /// Adds a record unless it is already an element (true, nothing taken): into the first
    /// empty slot or the slot of an element whose object lost its instance (that element is
    /// dropped), else at the end. False for null or when memory is short.
    bool AddObjectOnce(CTaskContext* context, CQuonSystem* system, CObjectRecord* record);
    /// Drops the first occurrence of a record and closes the gap; false when absent or null.
    bool RemoveObject(CTaskContext* context, CQuonSystem* system, CObjectRecord* record);
    /// Drops the element at `index` (when set) and closes the gap; false past the count.
    bool RemoveAt(CTaskContext* context, CQuonSystem* system, std::uint32_t index);
    /// Drops the element at `index` and clears its slot; the count stays.
    bool ReleaseAt(CTaskContext* context, CQuonSystem* system, std::uint32_t index);

    /// The current capacity (read under the lock).
    std::uint32_t Capacity();
    /// The extend step.
    std::uint32_t ExtendStep() const { return m_array.extendStep; }

private:
    SObjectArray m_array;
};

} // namespace quon
