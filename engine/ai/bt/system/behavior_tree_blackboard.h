#pragma once
// CBehaviorTreeBlackboard: a list of typed values addressed by 32-bit keys. A loaded tree
// carries one, filled from the blackboard section of its file; each instance of the tree gets
// its own copy, so instances diverge without touching the tree.
//
//   jxgl::CBehaviorTreeBlackboard board;
//   board.Configure({nullptr, nullptr, 1, 8, 0, 0});      // unique keys, 8 entries, grow by half
//   board.SetInt(0x1234, 7);
//   if (const jxgl::SBlackboardEntry* e = board.Find(0x1234)) ... e->AsInt() ...
//   board.Clear();
//
// The value list object comes from the blackboard's heap, its entries from the node allocator.
// Setters hold the blackboard's lock (unless flags bit 0 is set); a copy shares the lock of
// its source, so a tree's blackboard and its instances' copies are serialised by one lock.

#include "engine/ai/bt/system/behavior_tree_object.h"

#include <cstdint>

namespace jxgl {

class CLockObject;
class IInputStream;
class IMemoryAllocator;

/// Value types of a blackboard entry.
enum EBlackboardType : uint32_t {
    kBlackboardVector = 0,           ///< four 32-bit floats
    kBlackboardInt64 = 1,            ///< a 64-bit value in the first 8 bytes
    kBlackboardInt = 2,              ///< a 32-bit integer in the first 4 bytes
    kBlackboardFloat = 3,            ///< a 32-bit float in the first 4 bytes
    kBlackboardUnknown = 0xFFFFFFFF, ///< a type the reader did not know; the value is zero
};

/// One value of a blackboard.
struct SBlackboardEntry {
    uint32_t key = 0;
    uint8_t value[16] = {};  ///< as the type says; unused bytes 0
    uint32_t type = 0;       ///< EBlackboardType
    uint32_t extra = 0;      ///< from the file; the setters write 0

    int32_t AsInt() const;
    int64_t AsInt64() const;
    float AsFloat() const;
};

/// How a blackboard is set up (Configure).
struct SBlackboardConfig {
    IMemoryAllocator* heap = nullptr;  ///< holds the value-list object; none: the system's general heap
    CLockObject* lock = nullptr;       ///< shared when given; none: a new lock object
    uint8_t uniqueKeys = 0;            ///< setting a present key overwrites it
    int32_t initialCapacity = 0;       ///< entries reserved at once (negative reads as 0)
    int32_t growthMode = 0;            ///< 0 grow by half, 1 double, 2 fixed (refuse when full)
    uint32_t flags = 0;                ///< bit 0: the setters take no lock
};

/// Typed key-value store of a tree and of each of its instances.
class CBehaviorTreeBlackboard final : public CBehaviorTreeObject {
public:
    /// Bytes of one entry in a blackboard section.
    static constexpr uint32_t kSectionEntrySize = 32;

    CBehaviorTreeBlackboard() = default;
    ~CBehaviorTreeBlackboard() override { Clear(); }

    /// Sets the blackboard up; false when no heap or no lock can be had or the list cannot be
    /// reserved. A configured blackboard is cleared first.
    bool Configure(const SBlackboardConfig& config);
    /// Back to unconfigured: the lock reference dropped, the entries and the list returned.
    void Clear();
    /// Becomes a copy of `source` (configured alike, sharing its heap and lock); entries of an
    /// unknown type are left out. False when the source holds no values or set-up fails.
    bool CopyFrom(const CBehaviorTreeBlackboard& source);
    /// Reads a blackboard section body (after its 16-byte head) into an unconfigured
    /// blackboard. A key read twice keeps the later value. False on a configured blackboard,
    /// a wrong format word or a short read (the blackboard is then cleared).
    bool ReadSection(IInputStream& stream);

    /// Sets a value of type 0 (16 bytes); false when the list is full and may not grow.
    bool SetVector(uint32_t key, const float value[4]);
    /// Sets a value of type 1.
    bool Set64(uint32_t key, uint64_t value);
    /// Sets a value of type 2.
    bool SetInt(uint32_t key, int32_t value);
    /// Sets a value of type 3.
    bool SetFloat(uint32_t key, float value);

    /// Whether the blackboard holds values (it is configured).
    bool HoldsValues() const { return m_list != nullptr; }
    /// Entries in the list.
    int32_t GetCount() const;
    /// Entries the list can hold before it grows.
    int32_t GetCapacity() const;
    /// Entry `index`, or null out of range.
    const SBlackboardEntry* GetEntry(int32_t index) const;
    /// The first entry with `key`, or null.
    const SBlackboardEntry* Find(uint32_t key) const;
    /// The lock the setters take (null while unconfigured).
    CLockObject* GetLock() const { return m_lock; }
    /// The configuration kept for copies.
    const SBlackboardConfig& GetConfig() const { return m_config; }

private:
    struct ValueList;

    bool Set(uint32_t key, const uint8_t value[16], uint32_t type);
    bool Reserve(int32_t capacity);
    bool GrowForOneMore(int32_t mode);
    void Store(const SBlackboardEntry& entry, bool replaceKey);

    CLockObject* m_lock = nullptr;
    IMemoryAllocator* m_heap = nullptr;
    uint8_t m_uniqueKeys = 0;
    int32_t m_growthMode = 0;
    uint32_t m_flags = 0;
    ValueList* m_list = nullptr;
    SBlackboardConfig m_config;
};

} // namespace jxgl

using jxgl::CBehaviorTreeBlackboard;
