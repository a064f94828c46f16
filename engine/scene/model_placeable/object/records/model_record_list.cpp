// The keyed record list of a model.

#include "engine/scene/model_placeable/object/records/model_record_list.h"

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "engine/core/services/spin_lock_scope.h"
#include "engine/scene/model_placeable/object/records/model_placeable_types.h"

#include <cstring>

namespace quon {

namespace model_record_list {
constexpr jxgl::SAllocTag kRecordListTag{kModelRequesterTag, 0, nullptr};
} // namespace model_record_list

using namespace model_record_list;

CModelRecordList::~CModelRecordList() {
    if (m_entries != nullptr && m_allocator != nullptr) m_allocator->Free(m_entries);
}

bool CModelRecordList::Insert(CObjectRecord* record, std::int32_t key) {
    if (record == nullptr) return false;
    jxgl::CSpinLockScope lock(m_lock);
    if (m_count == m_capacity) {
        if (m_allocator == nullptr) return false;
        const std::uint32_t capacity = m_capacity + kGrowth;
        void* grown = m_allocator->Reallocate(m_entries, std::uint64_t{capacity} * sizeof(Entry), kRecordListTag);
        if (grown == nullptr) return false;
        m_entries = static_cast<Entry*>(grown);
        m_capacity = capacity;
    }
    if (!AddPackedObjectRef(record)) return false;
    // The first position whose key is not below `key`: a new key goes before its equals.
    std::uint32_t low = 0, high = m_count;
    while (low < high) {
        const std::uint32_t mid = low + (high - low) / 2;
        if (m_entries[mid].key < key) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    std::memmove(&m_entries[low + 1], &m_entries[low], (m_count - low) * sizeof(Entry));
    m_entries[low] = Entry{key, record};
    ++m_count;
    return true;
}

CObjectRecord* CModelRecordList::GetAt(std::uint32_t index) {
    jxgl::CSpinLockScope lock(m_lock);
    return index < m_count ? m_entries[index].record : nullptr;
}

CObjectRecord* CModelRecordList::GetAtWithKey(std::uint32_t index, std::int32_t key) {
    jxgl::CSpinLockScope lock(m_lock);
    return index < m_count && m_entries[index].key == key ? m_entries[index].record : nullptr;
}

std::int32_t CModelRecordList::GetKeyAt(std::uint32_t index) {
    jxgl::CSpinLockScope lock(m_lock);
    return index < m_count ? m_entries[index].key : kClearedKey;
}

std::uint32_t CModelRecordList::Count() {
    jxgl::CSpinLockScope lock(m_lock);
    return m_count;
}

void CModelRecordList::Clear(CTaskContext* context, CQuonSystem* system) {
    Entry* entries = nullptr;
    std::uint32_t count = 0;
    {
        jxgl::CSpinLockScope lock(m_lock);
        entries = m_entries;
        count = m_count;
        m_entries = nullptr;
        m_capacity = 0;
        m_count = 0;
    }
    // Released outside the lock: a last release destroys an object, which may come back here.
    for (std::uint32_t i = 0; i < count; ++i) {
        CObjectRecord* record = entries[i].record;
        entries[i] = Entry{kClearedKey, nullptr};
        if (record != nullptr) ReleasePackedObjectRef(record, context, system);
    }
    if (entries != nullptr && m_allocator != nullptr) m_allocator->Free(entries);
}

} // namespace quon
