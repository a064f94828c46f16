// The typed key-value store of trees and instances (see behavior_tree_blackboard.h).

#include "engine/ai/bt/system/behavior_tree_blackboard.h"

#include "engine/ai/bt/system/behavior_tree_globals.h"
#include "engine/core/base/byte_reader.h"
#include "engine/core/services/core_services.h"
#include "engine/core/services/lock_object.h"
#include "engine/file/stream/input_stream.h"

#include <cstring>

namespace jxgl {

namespace behavior_tree_blackboard {

/// Holds the lock for one setter call, released on every path.
class CLockScope {
public:
    explicit CLockScope(CLockObject* lock) : m_lock(lock) {
        if (m_lock != nullptr) m_lock->Enter();
    }
    ~CLockScope() {
        if (m_lock != nullptr) m_lock->Leave();
    }
    CLockScope(const CLockScope&) = delete;
    CLockScope& operator=(const CLockScope&) = delete;

private:
    CLockObject* m_lock;
};

bool ReadExactly(IInputStream& stream, void* destination, uint64_t bytes) {
    return stream.ReadBytes(destination, 0, bytes) == bytes;
}

/// Bytes of a value of `type` that carry data; 0 for an unknown type.
uint32_t ValueBytes(uint32_t type) {
    switch (type) {
    case kBlackboardVector: return 16;
    case kBlackboardInt64: return 8;
    case kBlackboardInt:
    case kBlackboardFloat: return 4;
    default: return 0;
    }
}

constexpr int32_t kGrowStep = 64;

} // namespace behavior_tree_blackboard

using namespace behavior_tree_blackboard;

struct CBehaviorTreeBlackboard::ValueList {
    int32_t count;
    int32_t capacity;
    SBlackboardEntry* entries;
};

int32_t SBlackboardEntry::AsInt() const {
    int32_t v;
    std::memcpy(&v, value, 4);
    return v;
}

int64_t SBlackboardEntry::AsInt64() const {
    int64_t v;
    std::memcpy(&v, value, 8);
    return v;
}

float SBlackboardEntry::AsFloat() const {
    float v;
    std::memcpy(&v, value, 4);
    return v;
}

bool CBehaviorTreeBlackboard::Configure(const SBlackboardConfig& config) {
    if (HoldsValues() || m_heap != nullptr) Clear();
    m_uniqueKeys = config.uniqueKeys;
    m_growthMode = config.growthMode;
    m_flags = config.flags;
    IMemoryAllocator* heap = config.heap != nullptr ? config.heap : GetBehaviorTreeGlobals().generalHeap;
    if (heap == nullptr) return false;
    CLockObject* lock = config.lock;
    if (lock != nullptr) {
        lock->AddRef();
    } else {
        lock = CreateLockObject(EngineServices());
        if (lock == nullptr) return false;
    }
    ValueList* list = static_cast<ValueList*>(heap->AllocateZeroed(sizeof(ValueList), kBehaviorTreeAllocTag));
    if (list == nullptr) {
        lock->Release();
        return false;
    }
    m_heap = heap;
    m_lock = lock;
    m_list = list;
    m_config = config;
    m_config.heap = heap;
    m_config.lock = lock;
    m_config.initialCapacity = config.initialCapacity > 0 ? config.initialCapacity : 0;
    if (!Reserve(m_config.initialCapacity)) {
        Clear();
        return false;
    }
    return true;
}

void CBehaviorTreeBlackboard::Clear() {
    if (m_lock != nullptr) {
        m_lock->Release();
        m_lock = nullptr;
    }
    if (m_list != nullptr) {
        BehaviorTreeAllocator().Free(m_list->entries);
        m_heap->Free(m_list);
        m_list = nullptr;
    }
    m_heap = nullptr;
    m_config = SBlackboardConfig{};
}

bool CBehaviorTreeBlackboard::Reserve(int32_t capacity) {
    if (capacity <= m_list->capacity) return true;
    void* entries = BehaviorTreeAllocator().Reallocate(m_list->entries, sizeof(SBlackboardEntry) * uint64_t(capacity),
                                                       kBehaviorTreeAllocTag);
    if (entries == nullptr) return false;
    m_list->entries = static_cast<SBlackboardEntry*>(entries);
    m_list->capacity = capacity;
    return true;
}

// Makes room for one more entry in a full list: by the growth mode, and by 64 entries when
// that gives no room. False in fixed mode or when the memory cannot be had.
bool CBehaviorTreeBlackboard::GrowForOneMore(int32_t mode) {
    const int32_t capacity = m_list->capacity;
    if (m_list->count < capacity) return true;
    if (mode == 2) return false;
    int64_t grown = mode == 1 ? int64_t(capacity) * 2 : int64_t(capacity) + capacity / 2;
    if (grown <= capacity) grown = int64_t(capacity) + kGrowStep;
    if (grown > INT32_MAX) return false;
    return Reserve(int32_t(grown));
}

void CBehaviorTreeBlackboard::Store(const SBlackboardEntry& entry, bool replaceKey) {
    if (replaceKey) {
        for (int32_t i = 0; i < m_list->count; ++i) {
            if (m_list->entries[i].key == entry.key) {
                m_list->entries[i] = entry;
                return;
            }
        }
    }
    m_list->entries[m_list->count++] = entry;
}

bool CBehaviorTreeBlackboard::Set(uint32_t key, const uint8_t value[16], uint32_t type) {
    if (!HoldsValues()) return false;
    CLockScope scope((m_flags & 1) != 0 ? nullptr : m_lock);
    SBlackboardEntry entry;
    entry.key = key;
    std::memcpy(entry.value, value, 16);
    entry.type = type;
    // A present key is overwritten in place, so it needs no room even in a full fixed list.
    if (m_uniqueKeys != 0 && Find(key) != nullptr) {
        Store(entry, true);
        return true;
    }
    if (!GrowForOneMore(m_growthMode)) return false;
    Store(entry, false);
    return true;
}

bool CBehaviorTreeBlackboard::SetVector(uint32_t key, const float value[4]) {
    uint8_t bytes[16];
    std::memcpy(bytes, value, 16);
    return Set(key, bytes, kBlackboardVector);
}

bool CBehaviorTreeBlackboard::Set64(uint32_t key, uint64_t value) {
    uint8_t bytes[16] = {};
    std::memcpy(bytes, &value, 8);
    return Set(key, bytes, kBlackboardInt64);
}

bool CBehaviorTreeBlackboard::SetInt(uint32_t key, int32_t value) {
    uint8_t bytes[16] = {};
    std::memcpy(bytes, &value, 4);
    return Set(key, bytes, kBlackboardInt);
}

bool CBehaviorTreeBlackboard::SetFloat(uint32_t key, float value) {
    uint8_t bytes[16] = {};
    std::memcpy(bytes, &value, 4);
    return Set(key, bytes, kBlackboardFloat);
}

bool CBehaviorTreeBlackboard::CopyFrom(const CBehaviorTreeBlackboard& source) {
    if (&source == this || !source.HoldsValues()) return false;
    if (HoldsValues()) Clear();
    if (!Configure(source.m_config)) return false;
    for (int32_t i = 0; i < source.m_list->count; ++i) {
        const SBlackboardEntry& entry = source.m_list->entries[i];
        if (ValueBytes(entry.type) == 0) continue;  // unknown types are not copied
        if (!Set(entry.key, entry.value, entry.type)) return false;
    }
    return true;
}

bool CBehaviorTreeBlackboard::ReadSection(IInputStream& stream) {
    if (HoldsValues() || m_heap != nullptr) return false;
    uint8_t skipped[32];
    uint8_t format[20];
    uint8_t header[24];
    if (!ReadExactly(stream, skipped, sizeof skipped) || !ReadExactly(stream, format, sizeof format) ||
        LoadU32(format + 16) != 1 || !ReadExactly(stream, header, sizeof header)) {
        return false;
    }
    SBlackboardConfig config;
    config.uniqueKeys = header[16];
    config.initialCapacity = int8_t(header[17]);
    config.growthMode = int8_t(header[18]);
    const uint32_t count = LoadU32(header + 20);
    if (!Configure(config)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t raw[kSectionEntrySize];
        if (!ReadExactly(stream, raw, sizeof raw)) {
            Clear();
            return false;
        }
        SBlackboardEntry entry;
        entry.key = LoadU32(raw + 16);
        entry.type = LoadU32(raw + 20);
        entry.extra = LoadU32(raw + 24);
        const uint32_t bytes = ValueBytes(entry.type);
        if (bytes == 0) entry.type = kBlackboardUnknown;
        std::memcpy(entry.value, raw, bytes);
        if (Find(entry.key) == nullptr && !GrowForOneMore(0)) continue;  // no room: the entry is dropped
        Store(entry, true);
    }
    return true;
}

int32_t CBehaviorTreeBlackboard::GetCount() const { return m_list != nullptr ? m_list->count : 0; }

int32_t CBehaviorTreeBlackboard::GetCapacity() const { return m_list != nullptr ? m_list->capacity : 0; }

const SBlackboardEntry* CBehaviorTreeBlackboard::GetEntry(int32_t index) const {
    return m_list != nullptr && index >= 0 && index < m_list->count ? &m_list->entries[index] : nullptr;
}

const SBlackboardEntry* CBehaviorTreeBlackboard::Find(uint32_t key) const {
    for (int32_t i = 0; i < GetCount(); ++i) {
        if (m_list->entries[i].key == key) return &m_list->entries[i];
    }
    return nullptr;
}

} // namespace jxgl
