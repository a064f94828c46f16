#pragma once
// The Stack object type (TypeInfo::Object::Container::Stack): a last-in-first-out container
// of object records, driven by the script host functions that push, pop and replace. It
// shares the list's storage (engine/core/task/list_container.h) but holds both counts of each
// element (a reference and a user, CObjectRecord::AddRef), so a stacked object keeps its
// instance.
//
//   // Created from data like any object: "StackMaxDepth" (16 when absent) slots at first,
//   // growing by "StackExtendDepth" (16 when absent) when full.
//   auto* stack = static_cast<quon::CStackObject*>(record->instance);
//   stack->Push(system, item);                      // +1 reference, +1 user on item
//   CObjectRecord* top = stack->Top();              // still held by the stack
//   CObjectRecord* held = stack->Take(context, system);   // the stack's hold passes to the caller
//   held->ReleaseResolved(context, system);
//
// Pop releases the stack's hold and answers the record only as an identity: the record
// may already be gone when Pop returns, so a caller that wants to use it calls Take.
// Every operation holds the stack's spin lock for its whole run.

#include "engine/core/task/list_container.h"
#include "engine/core/object/object_container_types.h"
#include "engine/core/object/object_type_info_base.h"
#include "engine/core/object/type_info.h"

#include <cstdint>

namespace quon {

/// Property name hashes of the Stack type.
inline constexpr std::uint32_t kStackMaxDepthHash = 0x56CB1959u;
inline constexpr std::uint32_t kStackExtendDepthHash = 0xFDDF4981u;
/// TypeInfo::Object::Container.
inline constexpr std::uint32_t kContainerTypeHash = 0x6BFB9506u;

/// The instance of a Stack object.
class CStackObject {
public:
    /// Stores the array (capacity elements, all none) and the sizes; count 0.
    CStackObject(CObjectRecord** elements, std::uint32_t capacity, std::uint32_t extendStep,
                 jxgl::IMemoryAllocator* allocator);
    /// Gives the element array back (elements are not released: Clear first).
    virtual ~CStackObject();
    CStackObject(const CStackObject&) = delete;
    CStackObject& operator=(const CStackObject&) = delete;

    /// Pushes a record with both counts (a saturated count stays, see CObjectRecord); grows
    /// by the extend step when full. False for null or when the stack cannot grow.
    bool Push(CQuonSystem* system, CObjectRecord* record);
    /// Removes the top record, releases the stack's hold and answers the record (an
    /// identity only, see the file comment); none when empty.
    CObjectRecord* Pop(CTaskContext* context, CQuonSystem* system);
    /// Removes the top record and hands the stack's hold (one reference, one user) to the
    /// caller; none when empty.
    CObjectRecord* Take(CTaskContext* context, CQuonSystem* system);
    /// The top record, still held by the stack; none when empty.
    CObjectRecord* Top();
    /// Replaces the topmost occurrence of `old` by `replacement` (held with both counts);
    /// false when `old` is not on the stack.
    bool Replace(CTaskContext* context, CQuonSystem* system, CObjectRecord* old, CObjectRecord* replacement);
    /// Releases every record from the top down; count 0.
    void Clear(CTaskContext* context, CQuonSystem* system);

    std::uint32_t Count();
    std::uint32_t Capacity();
    /// The element at `index` from the bottom (under the lock), or none.
    CObjectRecord* At(std::uint32_t index);

private:
    SObjectArray m_array;
};

/// The type info of TypeInfo::Object::Container::Stack.
class CStackObjectTypeInfo final : public TObjectTypeInfoBase<kStackTypeHash, kContainerTypeHash, false> {
public:
    std::uint32_t GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override;
    const char** GetName(const char** out) override;
    /// The system's render-state allocator (or its fallback; the main allocator when the
    /// system has neither).
    jxgl::IMemoryAllocator* GetInstanceAllocator(CQuonSystem* system) override;

    /// Builds the stack from "StackMaxDepth" and "StackExtendDepth" (16 each when absent).
    bool Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                const PropertyValueList* values) override;
    /// Releases every element and frees the stack.
    void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override;
    /// Ready at once.
    bool ProceedSetup(CTaskContext* context, CQuonSystem* system, CObjectRecord* record, std::uint32_t* step,
                      std::uint8_t* failed) override;
};

/// The one Stack type info (built on first use).
CStackObjectTypeInfo* GetStackObjectTypeInfo();

} // namespace quon
