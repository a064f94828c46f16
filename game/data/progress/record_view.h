#pragma once
// RecordRef and CRecordView: fixed-capacity arrays of {record or row pointer, index} through
// which the progress services reach save records and table rows. A null pointer means the
// data is missing: services then read 0 (or the field's none value) and skip writes.
//
//   CRecordView<SHazanBushouSaveData> officers;
//   officers.Make(100);
//   officers.Append({record, 7});
//   SHazanBushouSaveData* r = officers.Get(7);   // null past the count or when missing

#include "game/memory/app_memory_allocator.h"

#include <cstdint>

/// One entry of a view.
template <class T>
struct RecordRef {
    T* record = nullptr;
    int32_t index = 0;
};

/// A view of `capacity` entries allocated once from application heap 0.
template <class T>
class CRecordView {
public:
    CRecordView() = default;
    ~CRecordView() { Free(); }
    CRecordView(const CRecordView&) = delete;
    CRecordView& operator=(const CRecordView&) = delete;

    /// Allocates the buffer (count 0); false when the heap cannot serve it.
    bool Make(uint64_t capacity) {
        Free();
        void* buffer = GetAppHeap(0).AllocateZeroed((capacity > 0 ? capacity : 1) * sizeof(RecordRef<T>),
                                                    SAllocTag{kGameRequester, 0, nullptr});
        if (buffer == nullptr) return false;
        m_data = static_cast<RecordRef<T>*>(buffer);
        m_capacity = capacity;
        return true;
    }
    /// Frees an owned buffer; count and capacity become 0.
    void Free() {
        if (m_data != nullptr && (m_flags & 1) == 0) GetAppHeap(0).Free(m_data);
        m_data = nullptr;
        m_count = 0;
        m_capacity = 0;
    }
    /// Appends an entry; ignored at full capacity.
    void Append(const RecordRef<T>& entry) {
        if (m_count < m_capacity) m_data[m_count++] = entry;
    }
    /// Empties the view, keeping the buffer.
    void Clear() { m_count = 0; }
    /// The record of entry `index`, or null (past the count, or missing data).
    T* Get(uint64_t index) const { return index < m_count ? m_data[index].record : nullptr; }
    /// Entry `index` (index below the count).
    const RecordRef<T>& Entry(uint64_t index) const { return m_data[index]; }
    uint64_t GetCount() const { return m_count; }
    uint64_t GetCapacity() const { return m_capacity; }

private:
    RecordRef<T>* m_data = nullptr;
    uint64_t m_count = 0;
    uint64_t m_capacity = 0;
    uint32_t m_flags = 0;  // bit 0: the buffer is not the view's
};
