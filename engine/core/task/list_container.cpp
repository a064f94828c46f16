// The shared object array and the array-list container.

#include "engine/core/task/list_container.h"

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/services/engine_primitives.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "engine/core/services/spin_lock_scope.h"

#include <cstring>

namespace quon {

namespace {

constexpr SAllocTag kContainerTag{12393, 0, nullptr};

// The list rule: an element holds one reference; dropping it may free the record.
void Drop(CObjectRecord* record, CTaskContext* context, CQuonSystem* system) {
    if (record != nullptr) ReleasePackedObjectRef(record, context, system);
}

// Stores `record` with a reference in `slot`; a record already being freed is not stored.
void StoreHeld(CObjectRecord*& slot, CObjectRecord* record) {
    slot = record != nullptr && AddPackedObjectRef(record) ? record : nullptr;
}

} // namespace

bool SObjectArray::Grow(std::uint32_t newCapacity) {
    if (newCapacity <= capacity) return true;
    if (allocator == nullptr) return false;
    void* memory = allocator->Reallocate(elements, std::uint64_t{newCapacity} * sizeof(CObjectRecord*), kContainerTag);
    if (memory == nullptr) return false;
    elements = static_cast<CObjectRecord**>(memory);
    std::memset(elements + capacity, 0, std::size_t{newCapacity - capacity} * sizeof(CObjectRecord*));
    capacity = newCapacity;
    return true;
}

void SObjectArray::RemoveSlot(std::uint32_t index) {
    std::memmove(elements + index, elements + index + 1, std::size_t{count - index - 1} * sizeof(CObjectRecord*));
    elements[count - 1] = nullptr;
    --count;
}

void SObjectArray::FreeArray() {
    if (elements != nullptr && allocator != nullptr) allocator->Free(elements);
    elements = nullptr;
    capacity = 0;
    count = 0;
}

CArrayListContainerObject::CArrayListContainerObject(CObjectRecord** elements, std::uint32_t capacity,
                                                     std::uint32_t count, std::uint32_t extendStep,
                                                     jxgl::IMemoryAllocator* allocator) {
    m_array.elements = capacity != 0 ? elements : nullptr;
    m_array.capacity = m_array.elements != nullptr ? capacity : 0;
    m_array.count = count <= m_array.capacity ? count : m_array.capacity;
    m_array.extendStep = extendStep;
    m_array.allocator = allocator;
}

CArrayListContainerObject::~CArrayListContainerObject() { m_array.FreeArray(); }

bool CArrayListContainerObject::AddObject(CObjectRecord* record) { return Append(&record, 1); }

bool CArrayListContainerObject::AddObjects(CObjectRecord* const* records, std::uint32_t n) {
    return Append(records, n);
}

bool CArrayListContainerObject::Append(CObjectRecord* const* records, std::uint32_t n) {
    jxgl::CSpinLockScope lock(m_array.lock);
    if (n == 0) return true;
    if (m_array.count + n > m_array.capacity) {
        const std::uint32_t step = m_array.extendStep != 0 ? m_array.extendStep : 1;
        if (!m_array.Grow(m_array.capacity + step * ((n + step - 1) / step))) return false;
    }
    for (std::uint32_t i = 0; i < n; ++i) StoreHeld(m_array.elements[m_array.count + i], records[i]);
    m_array.count += n;
    return true;
}

std::uint32_t CArrayListContainerObject::LockAndCount() {
    jxgl::AcquireSpinLock(m_array.lock);
    return m_array.count;
}

void CArrayListContainerObject::Unlock() { jxgl::ReleaseSpinLock(m_array.lock); }

CObjectRecord* CArrayListContainerObject::At(std::uint32_t index) {
    return index < m_array.count ? m_array.elements[index] : nullptr;
}

CObjectRecord* CArrayListContainerObject::AtLocked(std::uint32_t index) {
    jxgl::CSpinLockScope lock(m_array.lock);
    return index < m_array.count ? m_array.elements[index] : nullptr;
}

std::uint32_t CArrayListContainerObject::Count() {
    jxgl::CSpinLockScope lock(m_array.lock);
    return m_array.count;
}

std::uint32_t CArrayListContainerObject::Capacity() {
    jxgl::CSpinLockScope lock(m_array.lock);
    return m_array.capacity;
}

void CArrayListContainerObject::Clear(CTaskContext* context, CQuonSystem* system) {
    jxgl::CSpinLockScope lock(m_array.lock);
    for (std::uint32_t i = 0; i < m_array.count; ++i) {
        Drop(m_array.elements[i], context, system);
        m_array.elements[i] = nullptr;
    }
    m_array.count = 0;
}

void CArrayListContainerObject::Compact(CTaskContext* context, CQuonSystem* system) {
    jxgl::CSpinLockScope lock(m_array.lock);
    for (std::uint32_t i = m_array.count; i-- > 0;) {
        CObjectRecord* record = m_array.elements[i];
        if (record != nullptr && record->instance != nullptr) continue;
        Drop(record, context, system);
        m_array.RemoveSlot(i);
    }
}

SObjectRange* CArrayListContainerObject::GetRange(SObjectRange* out, std::uint32_t first, std::uint32_t n, bool asReference) {
    jxgl::CSpinLockScope lock(m_array.lock);
    if (first > m_array.count) first = m_array.count;
    if (n > m_array.count - first) n = m_array.count - first;
    out->elements = n != 0 ? m_array.elements + first : nullptr;
    out->countAndFlags = n | kObjectRangeMarker | (asReference ? kObjectRangeAsReference : 0u);
    return out;
}

bool CArrayListContainerObject::AddObjectOnce(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) {
    if (record == nullptr) return false;
    jxgl::CSpinLockScope lock(m_array.lock);
    for (std::uint32_t i = 0; i < m_array.count; ++i) {
        if (m_array.elements[i] == record) return true;
    }
    for (std::uint32_t i = 0; i < m_array.count; ++i) {
        CObjectRecord*& slot = m_array.elements[i];
        if (slot == nullptr || slot->instance == nullptr) {
            Drop(slot, context, system);
            StoreHeld(slot, record);
            return true;
        }
    }
    if (m_array.count == m_array.capacity) {
        const std::uint32_t step = m_array.extendStep != 0 ? m_array.extendStep : 1;
        if (!m_array.Grow(m_array.capacity + step)) return false;
    }
    StoreHeld(m_array.elements[m_array.count], record);
    ++m_array.count;
    return true;
}

bool CArrayListContainerObject::RemoveObject(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) {
    if (record == nullptr) return false;
    jxgl::CSpinLockScope lock(m_array.lock);
    for (std::uint32_t i = 0; i < m_array.count; ++i) {
        if (m_array.elements[i] != record) continue;
        Drop(record, context, system);
        m_array.RemoveSlot(i);
        return true;
    }
    return false;
}

bool CArrayListContainerObject::RemoveAt(CTaskContext* context, CQuonSystem* system, std::uint32_t index) {
    jxgl::CSpinLockScope lock(m_array.lock);
    if (index >= m_array.count) return false;
    Drop(m_array.elements[index], context, system);
    m_array.RemoveSlot(index);
    return true;
}

bool CArrayListContainerObject::ReleaseAt(CTaskContext* context, CQuonSystem* system, std::uint32_t index) {
    jxgl::CSpinLockScope lock(m_array.lock);
    if (index >= m_array.count || m_array.elements[index] == nullptr) return false;
    Drop(m_array.elements[index], context, system);
    m_array.elements[index] = nullptr;
    return true;
}

} // namespace quon
