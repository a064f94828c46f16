#pragma once
// Save blocks: ISaveData, the interface of each of the 17 blocks of player progress, and
// CSaveDataTmpl<S, N>, the block over record struct S with its objects in application heap N.
//
//   ISaveData* block = CSaveBlockRegistry[4](1, 1, true, true);   // the common block
//   auto* common = static_cast<SCommonSaveData*>(block->GetLiveRecord(0));
//   block->CommitToCategory(4);                                    // live -> category 4
//   block->RestoreFromCategory(4);                                 // category 4 -> live
//
// A block keeps up to six copies of its records: copy 0 the live records the game reads and
// writes, copies 1 to 5 the categories (1 and 2 battle snapshots, 3 the save screen's stash,
// 4 the last save point, 5 the start-up state). Each copy is a pointer list over a record
// array; serialisation walks the list, commits and restores copy whole arrays. Absent copies
// and categories out of range never fault: the operations do nothing, report false or 0.
//
// Reading a save image goes through scratch copies (ReadCategoryToScratch, then
// AcceptScratch once every block has read), so an image that fails half-way leaves every
// copy as it was.

#include "game/data/record/save_stream.h"
#include "game/memory/app_memory_allocator.h"

#include <cstdint>
#include <cstring>
#include <new>

/// The current save image format version.
inline constexpr int32_t kSaveFormatVersion = 39;
/// Copies of a block: 0 live, 1..5 categories.
inline constexpr int32_t kSaveCopyCount = 6;

/// The stored size of one record of block `blockId` (1..17) in an image of `version`
/// (versions above 39 use 39's sizes, below 0 use 0's); 0 for an unknown block.
uint32_t GetSaveRecordSize(int32_t blockId, int32_t version);

/// One save block (objects in application heap 0).
class ISaveData : public CMemoryBase<0> {
public:
    virtual ~ISaveData() = default;
    /// Records in the live copy; 0 when it is missing.
    virtual uint64_t GetRecordCount() const = 0;
    /// Serialises (reads or writes, by the stream's mode) the records of category 1..5;
    /// false for category 0, out of range or absent, or when a record does not fit.
    virtual bool SerializeCategory(int32_t category, SByteStream& stream) = 0;
    /// Copies the live records over category 1..5 (both must exist, live at least as long).
    virtual void CommitToCategory(int32_t category) = 0;
    /// Copies category 1..5 over the live records (both must exist, the copy at least as long).
    virtual void RestoreFromCategory(int32_t category) = 0;
    /// Sets every live record to its defaults, then copies them into copies 1..5 that exist.
    virtual void ResetToDefaults() = 0;
    /// Category 0: the live copy exists; 1..5: that copy exists; otherwise false.
    virtual bool HasCategory(int32_t category) const = 0;
    /// Bytes of this block's section of `category` in an image of `version` (0 when absent).
    virtual uint64_t GetSectionSize(int32_t category, int32_t version) const = 0;
    /// GetSectionSize at the current version.
    virtual uint64_t GetCurrentSectionSize(int32_t category) const = 0;

    /// Makes the scratch records the image reader fills; false when they cannot be allocated.
    virtual bool MakeScratch() = 0;
    /// Reads category 1..4 from the stream into its scratch records; false as SerializeCategory.
    virtual bool ReadCategoryToScratch(int32_t category, SByteStream& stream) = 0;
    /// Copies scratch records read for `category` over that category's copy.
    virtual void AcceptScratch(int32_t category) = 0;

    /// Record `index` of copy `copy` (0 live), or null.
    virtual void* GetRecord(int32_t copy, uint64_t index) const = 0;
    /// Record `index` of the live copy, or null.
    void* GetLiveRecord(uint64_t index) const { return GetRecord(0, index); }
    /// The block id (1..17).
    int32_t GetBlockId() const { return m_blockId; }

protected:
    explicit ISaveData(int32_t blockId) : m_blockId(blockId) {}
    int32_t m_blockId;
};

/// A block over record struct S whose storage comes from application heap N.
template <class S, int32_t N>
class CSaveDataTmpl : public ISaveData {
public:
    explicit CSaveDataTmpl(int32_t blockId) : ISaveData(blockId) {}
    ~CSaveDataTmpl() override {
        for (int32_t copy = kSaveCopyCount; copy-- > 0;) FreeCopy(m_copies[copy]);
        for (SCopy& scratch : m_scratch) FreeCopy(scratch);
    }

    /// Builds copy `copy` with `count` default records; false for an index above 5, a copy
    /// that exists, or a failed allocation (nothing kept).
    bool CreateCopy(int32_t copy, uint64_t count) {
        if (copy < 0 || copy >= kSaveCopyCount || m_copies[copy].records != nullptr) return false;
        return MakeCopy(m_copies[copy], count);
    }

    uint64_t GetRecordCount() const override { return m_copies[0].count; }

    bool SerializeCategory(int32_t category, SByteStream& stream) override {
        if (!IsCategoryIndex(category) || m_copies[category].items == nullptr) return false;
        const SCopy& copy = m_copies[category];
        for (uint64_t i = 0; i < copy.count; ++i) {
            if (copy.items[i] != nullptr && !SerializeRecord(stream, *copy.items[i])) return false;
        }
        return true;
    }
    void CommitToCategory(int32_t category) override {
        if (!IsCategoryIndex(category)) return;
        CopyRecords(m_copies[0], m_copies[category], m_copies[category].recordCount);
    }
    void RestoreFromCategory(int32_t category) override {
        if (!IsCategoryIndex(category)) return;
        CopyRecords(m_copies[category], m_copies[0], m_copies[0].recordCount);
    }
    void ResetToDefaults() override {
        SCopy& live = m_copies[0];
        for (uint64_t i = 0; i < live.recordCount; ++i) live.records[i] = S{};
        for (int32_t category = 1; category < kSaveCopyCount; ++category) CommitToCategory(category);
    }
    bool HasCategory(int32_t category) const override {
        return category >= 0 && category < kSaveCopyCount && m_copies[category].records != nullptr;
    }
    uint64_t GetSectionSize(int32_t category, int32_t version) const override {
        if (!IsCategoryIndex(category) || !HasCategory(category)) return 0;
        return uint64_t{GetSaveRecordSize(m_blockId, version)} * GetRecordCount();
    }
    uint64_t GetCurrentSectionSize(int32_t category) const override {
        return GetSectionSize(category, kSaveFormatVersion);
    }

    bool MakeScratch() override {
        for (int32_t category = 1; category <= 4; ++category) {
            SCopy& scratch = m_scratch[category - 1];
            if (HasCategory(category) && scratch.records == nullptr &&
                !MakeCopy(scratch, m_copies[category].count)) {
                return false;
            }
        }
        return true;
    }
    bool ReadCategoryToScratch(int32_t category, SByteStream& stream) override {
        if (category < 1 || category > 4 || !HasCategory(category)) return false;
        SCopy& scratch = m_scratch[category - 1];
        if (scratch.records == nullptr) return false;
        for (uint64_t i = 0; i < scratch.recordCount; ++i) {
            scratch.records[i] = S{};
        }
        for (uint64_t i = 0; i < scratch.count; ++i) {
            if (scratch.items[i] != nullptr && !SerializeRecord(stream, *scratch.items[i])) return false;
        }
        return true;
    }
    void AcceptScratch(int32_t category) override {
        if (category < 1 || category > 4) return;
        CopyRecords(m_scratch[category - 1], m_copies[category], m_copies[category].recordCount);
    }

    void* GetRecord(int32_t copy, uint64_t index) const override {
        if (copy < 0 || copy >= kSaveCopyCount) return nullptr;
        const SCopy& c = m_copies[copy];
        return (c.items != nullptr && index < c.count) ? c.items[index] : nullptr;
    }

private:
    struct SCopy {
        S** items = nullptr;       // pointer list
        uint64_t count = 0;
        uint64_t capacity = 0;
        uint32_t flags = 0;        // bit 0: the item array is not owned (never set here)
        S* records = nullptr;      // record array
        uint64_t recordCount = 0;
    };

    static bool IsCategoryIndex(int32_t category) { return category >= 1 && category < kSaveCopyCount; }

    static bool MakeCopy(SCopy& copy, uint64_t count) {
        CAppMemoryAllocator& heap = GetAppHeap(N);
        const SAllocTag tag{kGameRequester, 0, nullptr};
        const uint64_t capacity = count > 0 ? count : 1;
        void* items = heap.Allocate(capacity * sizeof(S*), tag);
        void* records = count > 0 ? heap.AllocateAligned(count * sizeof(S), alignof(S) < 16 ? 16 : alignof(S), tag) : nullptr;
        if (items == nullptr || (count > 0 && records == nullptr)) {
            if (items != nullptr) heap.Free(items);
            if (records != nullptr) heap.Free(records);
            return false;
        }
        copy.items = static_cast<S**>(items);
        copy.capacity = capacity;
        copy.records = static_cast<S*>(records);
        copy.recordCount = count;
        copy.count = 0;
        for (uint64_t i = 0; i < count; ++i) {
            new (&copy.records[i]) S{};
            copy.items[copy.count++] = &copy.records[i];
        }
        return true;
    }
    static void FreeCopy(SCopy& copy) {
        CAppMemoryAllocator& heap = GetAppHeap(N);
        if (copy.items != nullptr && (copy.flags & 1) == 0) heap.Free(copy.items);
        if (copy.records != nullptr && copy.recordCount > 0) heap.Free(copy.records);
        copy = SCopy{};
    }
    static void CopyRecords(const SCopy& from, SCopy& to, uint64_t count) {
        if (from.records == nullptr || to.records == nullptr || from.recordCount < count || to.recordCount < count) return;
        if (count > 0 && &from != &to) std::memcpy(static_cast<void*>(to.records), from.records, count * sizeof(S));
    }

    SCopy m_copies[kSaveCopyCount];
    SCopy m_scratch[4];  // categories 1..4 while an image is read
};
