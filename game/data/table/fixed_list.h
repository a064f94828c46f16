#pragma once
// CFixedListTmpl<T>: a bounded list over storage from application heap 0, made once with its
// capacity. Appending to a full list drops the element; reading at or past the count
// answers a value-initialised T (no table, no map) instead of touching unused storage.
//
//   CFixedListTmpl<IExcelData*> list;
//   if (!list.Make(249)) ...;           // storage cleared
//   list.Append(table);
//   IExcelData* t = list.Get(5);        // null when 5 >= count

#include "game/memory/app_memory_allocator.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

/// Bounded list (storage, count, capacity, flags).
template <class T>
class CFixedListTmpl {
    static_assert(std::is_trivially_copyable_v<T>, "elements are copied as bytes");

public:
    /// Flags bit 0: the storage is not the list's (never freed by it).
    static constexpr uint32_t kNotOwned = 1;

    CFixedListTmpl() = default;
    ~CFixedListTmpl() { Free(); }
    CFixedListTmpl(const CFixedListTmpl&) = delete;
    CFixedListTmpl& operator=(const CFixedListTmpl&) = delete;

    /// Allocates cleared storage for `capacity` elements; false (list left empty, capacity 0)
    /// when the heap cannot serve it.
    bool Make(uint64_t capacity) {
        Free();
        if (capacity == 0) return true;
        void* storage = GetAppHeap(0).AllocateZeroed(capacity * sizeof(T), SAllocTag{kGameRequester, 0, nullptr});
        if (storage == nullptr) return false;
        m_storage = static_cast<T*>(storage);
        m_capacity = capacity;
        return true;
    }
    /// Frees owned storage; the list is empty with capacity 0 afterwards.
    void Free() {
        if (m_storage != nullptr && (m_flags & kNotOwned) == 0) GetAppHeap(0).Free(m_storage);
        m_storage = nullptr;
        m_count = 0;
        m_capacity = 0;
    }
    /// Appends `value`; dropped when the list is full.
    void Append(const T& value) {
        if (m_count != m_capacity) m_storage[m_count++] = value;
    }
    /// Element `index`, or T{} at or past the count.
    T Get(uint64_t index) const { return index < m_count ? m_storage[index] : T{}; }
    /// Overwrites element `index` (below the count).
    void Set(uint64_t index, const T& value) {
        if (index < m_count) m_storage[index] = value;
    }
    /// Empties the list, keeping its storage.
    void Clear() { m_count = 0; }

    uint64_t GetCount() const { return m_count; }
    uint64_t GetCapacity() const { return m_capacity; }
    bool HasStorage() const { return m_storage != nullptr; }

private:
    T* m_storage = nullptr;
    uint64_t m_count = 0;
    uint64_t m_capacity = 0;
    uint32_t m_flags = 0;
};
