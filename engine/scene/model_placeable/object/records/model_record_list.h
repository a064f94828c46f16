#pragma once
// CModelRecordList: a model's keyed list of referenced object records (its physics entity
// units, filed under their bodies' keys). Entries stay sorted by key, ascending; a new entry
// goes before the entries with an equal key. Every operation runs under the list's spin lock,
// so workers may read while the owner inserts.
//
//   quon::CModelRecordList list(allocator);
//   list.Insert(entityRecord, 5);        // takes one reference (the reference count only)
//   CObjectRecord* first = list.GetAt(0);
//   list.Clear(context, system);         // gives every reference back, frees the array

#include <atomic>
#include <cstdint>

namespace jxgl {
class IMemoryAllocator;
}

namespace quon {

class CQuonSystem;
class CTaskContext;
struct CObjectRecord;

class CModelRecordList {
public:
    /// Entries the array grows by.
    static constexpr std::uint32_t kGrowth = 4;
    /// The key a cleared entry is left with.
    static constexpr std::int32_t kClearedKey = 0x7FFFFFFF;

    /// One entry: the key and the referenced record.
    struct Entry {
        std::int32_t key;
        CObjectRecord* record;
    };

    explicit CModelRecordList(jxgl::IMemoryAllocator* allocator) : m_allocator(allocator) {}
    /// Frees the array; the owner clears the list first (Clear needs the system).
    ~CModelRecordList();
    CModelRecordList(const CModelRecordList&) = delete;
    CModelRecordList& operator=(const CModelRecordList&) = delete;

    /// Files `record` under `key` and takes one reference on it; false (list unchanged) when
    /// the array cannot grow or the record is null or being freed.
    bool Insert(CObjectRecord* record, std::int32_t key);
    /// The record at `index`, null past the end.
    CObjectRecord* GetAt(std::uint32_t index);
    /// The record at `index` when its key is `key`, else null.
    CObjectRecord* GetAtWithKey(std::uint32_t index, std::int32_t key);
    /// The key at `index`, kClearedKey past the end.
    std::int32_t GetKeyAt(std::uint32_t index);
    /// Entries in the list.
    std::uint32_t Count();
    /// Gives every reference back (the last one frees its record) and frees the array.
    void Clear(CTaskContext* context, CQuonSystem* system);

private:
    Entry* m_entries = nullptr;
    jxgl::IMemoryAllocator* m_allocator;
    std::uint32_t m_capacity = 0;
    std::uint32_t m_count = 0;
    std::atomic<std::uint32_t> m_lock{0};
};

} // namespace quon
