// Object records: counts, set-up, creation with and without property tables, the link
// property, and the object name table behind CQuonSystem::FindObject.

#include "engine/core/object/object_record.h"

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/base/bit_lock.h"
#include "engine/core/base/debug_print.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/system/quon_system.h"
#include "engine/core/object/type_info.h"

#include <cstring>
#include <new>

namespace quon {

namespace {

constexpr SAllocTag kRecordTag{kObjectSystemRequester, 0, nullptr};
// The name table's pool carries the requester word 1.
constexpr SAllocTag kNameTableTag{1, 0, nullptr};

constexpr std::uint64_t AlignUp(std::uint64_t value, std::uint64_t alignment) {
    return alignment <= 1 ? value : (value + alignment - 1) & ~(alignment - 1);
}

std::uint32_t PackCounts(std::uint32_t refs, std::uint32_t users) {
    return (refs & CObjectRecord::kRefMask) | ((users << CObjectRecord::kUserShift) & CObjectRecord::kUserMask);
}

void AcquireLockBit(std::atomic<std::uint32_t>& word, std::uint32_t mask, CTaskContext* context) {
    if (context != nullptr) {
        AcquireBitLockHelping(word, mask, context);
    } else {
        AcquireBitLock(word, mask);
    }
}

void FreeRecord(CObjectRecord* record, CTaskContext* context, CQuonSystem* system) {
    record->Detach(context, system);
    if (system != nullptr && system->GetMainAllocator() != nullptr) system->GetMainAllocator()->Free(record);
}

// Releases the linked record and destroys the instance (user count reached 0, or the set-up
// failed).
void DestroyInstance(CObjectRecord* record, CTaskContext* context, CQuonSystem* system) {
    if (CObjectRecord* linked = record->linked) {
        record->linked = nullptr;
        linked->ReleaseResolved(nullptr, system);
    }
    if (record->instance != nullptr && record->typeInfo != nullptr) {
        record->typeInfo->Destroy(context, system, record);
    }
    record->instance = nullptr;
}

} // namespace

// --- counts --------------------------------------------------------------------------------

namespace {

// A count at kCountMax has lost track of its holders: it stays there for the rest of the
// run (never raised, never lowered), so the object is kept alive rather than freed while
// someone still holds it. Logged once, when the count first reaches the limit.
std::uint32_t RaiseSticky(std::uint32_t count) {
    return count == CObjectRecord::kCountMax ? count : count + 1;
}

std::uint32_t LowerSticky(std::uint32_t count) {
    return count == CObjectRecord::kCountMax ? count : count - 1;
}

void LogIfSaturated(const char* operation, std::uint32_t refsBefore, std::uint32_t usersBefore, std::uint32_t refs,
                    std::uint32_t users) {
    const bool refsSaturated = refsBefore != CObjectRecord::kCountMax && refs == CObjectRecord::kCountMax;
    const bool usersSaturated = usersBefore != CObjectRecord::kCountMax && users == CObjectRecord::kCountMax;
    if (!refsSaturated && !usersSaturated) return;
    jxgl::DebugPrintf("%s: counts reached (%u, %u), the 15-bit limit; the %s is never released again (leaked)\n",
                      operation, refs, users, usersSaturated ? "object" : "record");
}

} // namespace

std::uint32_t CObjectRecord::AddRef() {
    std::uint32_t word = counts.load(std::memory_order_relaxed);
    std::uint32_t refs;
    std::uint32_t users;
    do {
        refs = word & kRefMask;
        users = (word & kUserMask) >> kUserShift;
    } while (!counts.compare_exchange_weak(word, PackCounts(RaiseSticky(refs), RaiseSticky(users)),
                                           std::memory_order_acq_rel));
    LogIfSaturated("CObjectRecord::AddRef", refs, users, RaiseSticky(refs), RaiseSticky(users));
    return RaiseSticky(users);
}

std::uint32_t CObjectRecord::Release(CTaskContext* context, CQuonSystem* system) {
    std::uint32_t word = counts.load(std::memory_order_relaxed);
    std::uint32_t refs;
    std::uint32_t users;
    do {
        refs = word & kRefMask;
        users = (word & kUserMask) >> kUserShift;
        if (refs == 0 || users == 0) {
            jxgl::DebugPrintf("CObjectRecord::Release: counts (%u, %u) have no user to release; refused\n",
                              refs, users);
            return users;
        }
    } while (!counts.compare_exchange_weak(word, PackCounts(LowerSticky(refs), LowerSticky(users)),
                                           std::memory_order_acq_rel));
    // Only the thread whose exchange produced these values acts on them. A saturated count
    // never reaches 0, so neither happens for it.
    const std::uint32_t usersAfter = LowerSticky(users);
    if (usersAfter == 0 && instance != nullptr) DestroyInstance(this, context, system);
    if (usersAfter == 0 && LowerSticky(refs) == 0) FreeRecord(this, context, system);
    return usersAfter;
}

void CObjectRecord::ReleaseResolved(CTaskContext* context, CQuonSystem* system) {
    // A record designated by handles is released through them; both end in Release of the
    // record itself while the handles carry no counts of their own.
    Release(context, system);
}

bool AddPackedObjectRef(CObjectRecord* record) {
    std::uint32_t word = record->counts.load(std::memory_order_relaxed);
    std::uint32_t refs;
    do {
        refs = word & CObjectRecord::kRefMask;
        if (refs == 0) return false;  // the record is being freed
        // Rebuilt from the two fields, so bits 15 and 31 stay clear.
    } while (!record->counts.compare_exchange_weak(word, (word & CObjectRecord::kUserMask) | RaiseSticky(refs),
                                                    std::memory_order_acq_rel));
    const std::uint32_t users = (word & CObjectRecord::kUserMask) >> CObjectRecord::kUserShift;
    LogIfSaturated("AddPackedObjectRef", refs, users, RaiseSticky(refs), users);
    return true;
}

std::uint32_t ReleasePackedObjectRef(CObjectRecord* record, CTaskContext* context, CQuonSystem* system) {
    std::uint32_t word = record->counts.load(std::memory_order_relaxed);
    std::uint32_t refs;
    std::uint32_t users;
    do {
        refs = word & CObjectRecord::kRefMask;
        users = (word & CObjectRecord::kUserMask) >> CObjectRecord::kUserShift;
        if (refs == CObjectRecord::kCountMax) return refs;  // saturated: stays
        if (refs <= users) {
            jxgl::DebugPrintf("ReleasePackedObjectRef: counts (%u, %u) hold no lookup reference; refused\n",
                              refs, users);
            return refs;
        }
    } while (!record->counts.compare_exchange_weak(word, PackCounts(refs - 1, users), std::memory_order_acq_rel));
    if (refs == 1 && users == 0) FreeRecord(record, context, system);
    return refs - 1;
}

// --- set-up --------------------------------------------------------------------------------

bool CObjectRecord::LockForSetup(CTaskContext* context, std::uint32_t* step) {
    if ((state.load(std::memory_order_acquire) & kStepMask) == kStepMask) return false;
    AcquireLockBit(state, kSetupLock, context);
    const std::uint32_t steps = (state.load(std::memory_order_acquire) & kStepMask) >> kStepShift;
    if (steps == 0xFF) {
        ReleaseBitLock(state, kSetupLock);
        return false;
    }
    std::uint32_t first = 0;
    while ((steps >> first & 1u) != 0) ++first;
    *step = first;
    return true;
}

void CObjectRecord::FinishSetupSteps(std::uint32_t n) {
    if (n > 8) n = 8;
    const std::uint32_t bits = ((1u << n) - 1u) << kStepShift;
    std::uint32_t word = state.load(std::memory_order_relaxed);
    // Release: what the set-up wrote is visible to whoever sees the steps done.
    while (!state.compare_exchange_weak(word, (word | bits) & ~kSetupLock, std::memory_order_acq_rel)) {
    }
}

bool CObjectRecord::ProceedSetup(CTaskContext* context, CQuonSystem* system) {
    std::uint32_t step = 0;
    if (!LockForSetup(context, &step)) return true;
    std::uint8_t failed = 0;
    const bool ready = typeInfo != nullptr ? typeInfo->ProceedSetup(context, system, this, &step, &failed) : true;
    if (failed != 0) {
        DestroyInstance(this, context, system);
        FinishSetupSteps(8);  // a failed object counts as ready and is never set up again
        return true;
    }
    FinishSetupSteps(step);
    return ready;
}

void CObjectRecord::Detach(CTaskContext* context, CQuonSystem* /*system*/) {
    AcquireLockBit(state, kDetachLock, context);
    for (CObjectHandle* handle = handleChain; handle != nullptr; handle = handle->nextForRecord) {
        handle->target = nullptr;
    }
    handleChain = nullptr;
    ReleaseBitLock(state, kDetachLock);
}

const PropertyDescriptor* CObjectRecord::FindPropertyByHash(std::uint32_t nameHash) const {
    if (propertyIndex == nullptr || propertyIndex->count == 0) return nullptr;
    // Halving search for the first key not below nameHash.
    std::uint32_t low = 0;
    std::uint32_t high = propertyIndex->count;
    while (low < high) {
        const std::uint32_t mid = low + (high - low) / 2;
        if (propertyIndex->keys[mid] < nameHash) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    if (low >= propertyIndex->count || propertyIndex->keys[low] != nameHash) return nullptr;
    return propertyIndex->descriptors[low];
}

void* CObjectRecord::GetPropertyAddress(const PropertyDescriptor& descriptor) const {
    if ((descriptor.typeCode & kTypeCodeInRecord) != 0) {
        return const_cast<std::uint8_t*>(reinterpret_cast<const std::uint8_t*>(this)) + descriptor.annotation;
    }
    return instance == nullptr ? nullptr : static_cast<std::uint8_t*>(instance) + descriptor.annotation;
}

// --- creation ------------------------------------------------------------------------------

namespace {

bool IsCopiedValue(const PropertyValue& value) {
    return (value.typeCode & kTypeCodeCopied) != 0 || value.annotation == 0;
}

struct SSortCell {
    std::uint32_t key;
    const PropertyDescriptor* descriptor;
};

// Stable byte-wise radix sort of `count` cells through `scratch`; the result ends in `cells`.
void SortCells(SSortCell* cells, SSortCell* scratch, std::uint32_t count) {
    SSortCell* from = cells;
    SSortCell* to = scratch;
    for (std::uint32_t shift = 0; shift < 32; shift += 8) {
        std::uint32_t counters[256] = {};
        for (std::uint32_t i = 0; i < count; ++i) ++counters[(from[i].key >> shift) & 0xFF];
        std::uint32_t start = 0;
        for (std::uint32_t& counter : counters) {
            const std::uint32_t n = counter;
            counter = start;
            start += n;
        }
        for (std::uint32_t i = 0; i < count; ++i) to[counters[(from[i].key >> shift) & 0xFF]++] = from[i];
        SSortCell* swap = from;
        from = to;
        to = swap;
    }
}

// Sorts the record's index by key (stable); cells on the stack up to 512, else scratch memory.
void BuildRecordPropertyIndex(SRecordPropertyIndex& index, IObjectTypeInfo* type, CQuonSystem* system,
                              std::uint32_t memoryKind) {
    const std::uint32_t count = index.count;
    if (count < 2) return;
    constexpr std::uint32_t kStackCells = 512;
    const std::uint32_t rounded = (count + 3) & ~3u;
    SSortCell stackCells[2][kStackCells];
    SSortCell* cells = stackCells[0];
    SSortCell* scratch = stackCells[1];
    jxgl::IMemoryAllocator* allocator = nullptr;
    void* heap = nullptr;
    if (rounded > kStackCells) {
        allocator = memoryKind == 2 ? type->GetScratchAllocator2(system) : type->GetScratchAllocator(system);
        heap = allocator != nullptr ? allocator->Allocate(std::uint64_t{rounded} * 2 * sizeof(SSortCell), kRecordTag)
                                    : nullptr;
        if (heap == nullptr) {
            jxgl::DebugPrintf("CreateObject: no scratch memory to sort %u properties; index left unsorted\n", count);
            return;
        }
        cells = static_cast<SSortCell*>(heap);
        scratch = cells + rounded;
    }
    for (std::uint32_t i = 0; i < count; ++i) cells[i] = {index.keys[i], index.descriptors[i]};
    SortCells(cells, scratch, count);
    for (std::uint32_t i = 0; i < count; ++i) {
        index.keys[i] = cells[i].key;
        index.descriptors[i] = cells[i].descriptor;
    }
    if (heap != nullptr) allocator->Free(heap);
}

void InitRecord(CObjectRecord* record, IObjectTypeInfo* type) {
    new (record) CObjectRecord;
    record->typeInfo = type;
    record->memoryKind = 1;
}

// The link property: a u32 object name hash stored in the record names the linked record.
void ApplyLinkProperty(CObjectRecord* record, CQuonSystem* system) {
    const PropertyDescriptor* link = record->FindPropertyByHash(CObjectRecord::kLinkPropertyHash);
    if (link == nullptr || (link->typeCode & kTypeCodeInRecord) == 0 || TypeCodeCount(link->typeCode) != 1 ||
        TypeCodeElementType(link->typeCode) != E_PropertyUInt32) {
        return;
    }
    std::uint32_t nameHash = 0;
    std::memcpy(&nameHash, record->GetPropertyAddress(*link), sizeof(nameHash));
    CObjectRecord* found = nullptr;
    if (CObjectHandle* handle = system->FindObject(nullptr, nameHash)) {
        if (CObjectRecord* target = GetHandleTarget(handle)) {
            target->AddRef();
            found = target;
        }
        ReleaseObjectHandle(handle, nullptr, system);
    }
    if (CObjectRecord* previous = record->linked) previous->ReleaseResolved(nullptr, system);
    record->linked = found;
}

} // namespace

CObjectRecord* CQuonSystem::CreateObject(CTaskContext* context, IObjectTypeInfo* type,
                                         const PropertyValueList* values, std::uint64_t argument) {
    if (type == nullptr || m_mainAllocator == nullptr) return nullptr;
    const auto create = [&](CObjectRecord* record) {
        return argument != 0 ? type->CreateWithArgument(context, this, record, values, argument)
                             : type->Create(context, this, record, values);
    };

    if ((m_configFlags & kConfigPropertyTables) == 0) {
        auto* record = static_cast<CObjectRecord*>(m_mainAllocator->AllocateAligned(sizeof(CObjectRecord), 16, kRecordTag));
        if (record == nullptr) return nullptr;
        InitRecord(record, type);
        if (!create(record)) {
            FreeRecord(record, context, this);
            return nullptr;
        }
        record->AddRef();
        ApplyLinkProperty(record, this);
        return record;
    }

    // Copied values: their count and the data bytes, each copy aligned to its element.
    const std::uint32_t valueCount = values != nullptr && values->values != nullptr ? values->count : 0;
    std::uint32_t copied = 0;
    std::uint64_t dataBytes = 0;
    for (std::uint32_t i = 0; i < valueCount; ++i) {
        const PropertyValue& value = values->values[i];
        if (!IsCopiedValue(value)) continue;
        dataBytes = AlignUp(dataBytes, GetPropertyElementAlignment(value.typeCode)) + GetPropertyValueSize(value.typeCode);
        ++copied;
    }
    const SLayoutIndexItem* layout = FindLayoutDescriptors(type->GetHash());
    const std::uint32_t layoutCount = layout != nullptr ? layout->count : 0;
    const std::uint32_t count = layoutCount + copied;

    const std::uint64_t headerOffset = AlignUp(sizeof(CObjectRecord), 8);
    const std::uint64_t keysOffset = headerOffset + sizeof(SRecordPropertyIndex);
    const std::uint64_t pointersOffset = AlignUp(keysOffset + std::uint64_t{count} * 4, 8);
    const std::uint64_t descriptorsOffset = pointersOffset + std::uint64_t{count} * sizeof(void*);
    const std::uint64_t dataOffset = AlignUp(descriptorsOffset + std::uint64_t{copied} * sizeof(PropertyDescriptor), 16);

    auto* block = static_cast<std::uint8_t*>(m_mainAllocator->AllocateAligned(dataOffset + dataBytes, 16, kRecordTag));
    if (block == nullptr) return nullptr;
    auto* record = reinterpret_cast<CObjectRecord*>(block);
    InitRecord(record, type);
    if (!create(record)) {
        FreeRecord(record, context, this);
        return nullptr;
    }
    record->AddRef();

    auto* index = new (block + headerOffset) SRecordPropertyIndex;
    index->keys = reinterpret_cast<std::uint32_t*>(block + keysOffset);
    index->descriptors = reinterpret_cast<const PropertyDescriptor**>(block + pointersOffset);
    index->count = count;
    for (std::uint32_t i = 0; i < layoutCount; ++i) {
        index->keys[i] = layout->first[i].nameHash;
        index->descriptors[i] = &layout->first[i];
    }
    auto* descriptors = reinterpret_cast<PropertyDescriptor*>(block + descriptorsOffset);
    std::uint64_t offset = dataOffset;
    std::uint32_t slot = layoutCount;
    for (std::uint32_t i = 0; i < valueCount; ++i) {
        const PropertyValue& value = values->values[i];
        if (!IsCopiedValue(value)) continue;
        offset = AlignUp(offset, GetPropertyElementAlignment(value.typeCode));
        const std::uint32_t size = GetPropertyValueSize(value.typeCode);
        PropertyDescriptor* descriptor = descriptors++;
        descriptor->typeCode = value.typeCode | kTypeCodeCopied | kTypeCodeInRecord;
        descriptor->nameHash = value.nameHash;
        descriptor->name = value.name;
        descriptor->annotation = static_cast<std::uintptr_t>(offset);
        if (size != 0 && value.data != nullptr) std::memcpy(block + offset, value.data, size);
        offset += size;
        index->keys[slot] = value.nameHash;
        index->descriptors[slot] = descriptor;
        ++slot;
    }
    BuildRecordPropertyIndex(*index, type, this, record->memoryKind);
    record->propertyIndex = index;
    ApplyLinkProperty(record, this);
    return record;
}

CObjectRecord* CQuonSystem::CreateObjectWithValue(CTaskContext* context, std::uint32_t value, IObjectTypeInfo* type) {
    if (type == nullptr) return nullptr;
    PropertyDescriptor descriptor;
    type->GetDescriptors(&descriptor, 1, 0);
    const PropertyValue property{descriptor.typeCode, descriptor.nameHash, descriptor.name, descriptor.annotation, &value};
    const PropertyValueList list{1, &property};
    return CreateObject(context, type, &list, 0);
}

CObjectRecord* CQuonSystem::CreateRenderGraphObject(CTaskContext* context, std::uint32_t value) {
    return CreateObjectWithValue(context, value, static_cast<IObjectTypeInfo*>(GetTypeInfo(kRenderGraphTypeHash)));
}

CObjectRecord* CQuonSystem::CreateTaskGraphObject(CTaskContext* context, std::uint32_t value) {
    return CreateObjectWithValue(context, value, static_cast<IObjectTypeInfo*>(GetTypeInfo(kTaskGraphTypeHash)));
}

CObjectRecord* CQuonSystem::CreateSceneDatabaseObject(CTaskContext* context, std::uint32_t fileNameHash,
                                                      std::uint32_t flags) {
    auto* type = static_cast<IObjectTypeInfo*>(GetTypeInfo(kSceneDatabaseTypeHash));
    if (type == nullptr) return nullptr;
    PropertyDescriptor descriptors[2];
    type->GetDescriptors(&descriptors[0], 1, 0);
    type->GetDescriptors(&descriptors[1], 1, 1);
    const PropertyValue properties[2] = {
        {descriptors[0].typeCode, descriptors[0].nameHash, descriptors[0].name, descriptors[0].annotation, &fileNameHash},
        {descriptors[1].typeCode, descriptors[1].nameHash, descriptors[1].name, descriptors[1].annotation, &flags},
    };
    const PropertyValueList list{2, properties};
    return CreateObject(context, type, &list, 0);
}

// --- handles -------------------------------------------------------------------------------

bool CObjectHandle::Acquire(CTaskContext* /*context*/, CQuonSystem* /*system*/) {
    return target != nullptr && AddPackedObjectRef(target);
}

CObjectRecord* GetHandleTarget(const CObjectHandle* handle) { return handle != nullptr ? handle->target : nullptr; }

void ReleaseObjectHandle(CObjectHandle* handle, CTaskContext* context, CQuonSystem* system) {
    if (handle != nullptr && handle->target != nullptr) ReleasePackedObjectRef(handle->target, context, system);
}

// --- object name table ---------------------------------------------------------------------

// The name table's nodes and blocks (named, since CNameTable is declared in the header).
namespace name_table {

constexpr std::uint32_t kNodeEntries = 18;

struct SNameEntry {
    std::uint64_t nameHash = 0;
    CObjectHandle* firstHandle = nullptr;  // the first handle registered under the name
    SNameEntry* nextFree = nullptr;
};

struct SNameSlot {
    std::uint32_t nameHash;
    SNameEntry* entry;
};

struct SNameNode {
    SNameSlot slots[kNodeEntries];
    SNameNode* children[kNodeEntries + 1];  // children[0] links the node while it is free
    std::uint32_t count;
};

struct SBlockCell {
    void* start;
    SBlockCell* next;
};

} // namespace name_table

using namespace name_table;

class CNameTable {
public:
    SNameNode* root = nullptr;
    SNameNode* freeNodes = nullptr;
    SBlockCell* blocks = nullptr;
    jxgl::IMemoryAllocator* allocator = nullptr;
    std::uint32_t nodeCount = 0;
    std::uint32_t freeNodeCount = 0;
    std::uint32_t reserved = 0;
    SNameEntry* freeEntries = nullptr;
    void* reservedPointer = nullptr;
    std::uint32_t entryCount = 0;
    std::uint32_t nameCount = 0;
    std::uint32_t capacity = 0;
    std::uint32_t height = 1;  // levels of the tree

    // Adds a block of `nodes` nodes and `entries` name entries to the pools.
    bool Grow(std::uint32_t nodes, std::uint32_t entries) {
        const std::uint64_t bytes = std::uint64_t{nodes} * sizeof(SNameNode) +
                                    std::uint64_t{entries} * sizeof(SNameEntry) + sizeof(SBlockCell);
        auto* block = static_cast<std::uint8_t*>(allocator->AllocateZeroed(bytes, kNameTableTag));
        if (block == nullptr) return false;
        auto* nodeArray = reinterpret_cast<SNameNode*>(block);
        for (std::uint32_t i = 0; i < nodes; ++i) {
            nodeArray[i].children[0] = freeNodes;
            freeNodes = &nodeArray[i];
        }
        auto* entryArray = reinterpret_cast<SNameEntry*>(nodeArray + nodes);
        for (std::uint32_t i = 0; i < entries; ++i) {
            entryArray[i].nextFree = freeEntries;
            freeEntries = &entryArray[i];
        }
        auto* cell = reinterpret_cast<SBlockCell*>(entryArray + entries);
        cell->start = block;
        cell->next = blocks;
        blocks = cell;
        nodeCount += nodes;
        freeNodeCount += nodes;
        entryCount += entries;
        return true;
    }

    bool GrowForCapacity() { return Grow((capacity + 8) / 9 + 4, capacity + 1); }

    SNameNode* TakeNode() {
        SNameNode* node = freeNodes;
        if (node == nullptr) return nullptr;
        freeNodes = node->children[0];
        --freeNodeCount;
        std::memset(node, 0, sizeof(*node));
        return node;
    }

    SNameEntry* Search(std::uint32_t nameHash) const {
        const SNameNode* node = root;
        while (node != nullptr) {
            std::uint32_t i = 0;
            while (i < node->count && node->slots[i].nameHash < nameHash) ++i;
            if (i < node->count && node->slots[i].nameHash == nameHash) return node->slots[i].entry;
            node = node->children[i];
        }
        return nullptr;
    }

    static void SplitChild(SNameNode* parent, std::uint32_t i, SNameNode* right) {
        SNameNode* left = parent->children[i];
        constexpr std::uint32_t kMiddle = kNodeEntries / 2;
        right->count = kNodeEntries - kMiddle - 1;
        for (std::uint32_t k = 0; k < right->count; ++k) right->slots[k] = left->slots[kMiddle + 1 + k];
        for (std::uint32_t k = 0; k <= right->count; ++k) right->children[k] = left->children[kMiddle + 1 + k];
        for (std::uint32_t k = parent->count; k > i; --k) {
            parent->slots[k] = parent->slots[k - 1];
            parent->children[k + 1] = parent->children[k];
        }
        parent->slots[i] = left->slots[kMiddle];
        parent->children[i + 1] = right;
        ++parent->count;
        left->count = kMiddle;
        for (std::uint32_t k = kMiddle + 1; k <= kNodeEntries; ++k) left->children[k] = nullptr;
    }

    // Inserts a new name (absent from the table). Keeps enough free nodes for every split on
    // the way down before it starts, so an insertion never stops half done.
    bool Insert(std::uint32_t nameHash, SNameEntry* entry) {
        // A split takes one node per level and a new root two.
        if (freeNodeCount < height + 2 && !GrowForCapacity()) return false;
        if (root->count == kNodeEntries) {
            SNameNode* top = TakeNode();
            top->children[0] = root;
            SplitChild(top, 0, TakeNode());
            root = top;
            ++height;
        }
        SNameNode* node = root;
        for (;;) {
            std::uint32_t i = 0;
            while (i < node->count && node->slots[i].nameHash < nameHash) ++i;
            if (node->children[0] == nullptr) {
                for (std::uint32_t k = node->count; k > i; --k) node->slots[k] = node->slots[k - 1];
                node->slots[i] = {nameHash, entry};
                ++node->count;
                return true;
            }
            if (node->children[i]->count == kNodeEntries) {
                SplitChild(node, i, TakeNode());
                if (nameHash > node->slots[i].nameHash) ++i;
            }
            node = node->children[i];
        }
    }

    void FreeBlocks() {
        SBlockCell* cell = blocks;
        while (cell != nullptr) {
            SBlockCell* next = cell->next;
            allocator->Free(cell->start);
            cell = next;
        }
        blocks = nullptr;
    }
};

bool CreateObjectNameTable(CNameTable** table, std::atomic<std::int32_t>& lock, CTaskContext* context,
                           jxgl::IMemoryAllocator* allocator, std::uint32_t capacity) {
    DestroyObjectNameTable(table, lock);
    if (allocator == nullptr) return false;
    AcquireExclusiveLock(lock, context);
    bool created = false;
    if (void* memory = allocator->AllocateZeroed(sizeof(CNameTable), kRecordTag)) {
        auto* fresh = new (memory) CNameTable;
        fresh->allocator = allocator;
        fresh->capacity = capacity;
        if (fresh->GrowForCapacity()) {
            fresh->root = fresh->TakeNode();
            *table = fresh;
            created = true;
        } else {
            allocator->Free(memory);
        }
    }
    ReleaseExclusiveLock(lock);
    return created;
}

void DestroyObjectNameTable(CNameTable** table, std::atomic<std::int32_t>& lock) {
    AcquireExclusiveLock(lock, nullptr);
    if (CNameTable* old = *table) {
        jxgl::IMemoryAllocator* allocator = old->allocator;
        old->FreeBlocks();
        old->~CNameTable();
        allocator->Free(old);
        *table = nullptr;
    }
    ReleaseExclusiveLock(lock);
}

bool RegisterObjectName(CQuonSystem* system, CTaskContext* context, std::uint32_t nameHash, CObjectHandle* handle) {
    if (system == nullptr || nameHash == 0 || handle == nullptr) return false;
    std::atomic<std::int32_t>& lock = system->NameTableLock();
    AcquireExclusiveLock(lock, context);
    CNameTable* table = system->GetNameTable();
    bool registered = false;
    if (table != nullptr) {
        SNameEntry* entry = table->Search(nameHash);
        if (entry == nullptr && (table->freeEntries != nullptr || table->GrowForCapacity())) {
            entry = table->freeEntries;
            table->freeEntries = entry->nextFree;
            *entry = SNameEntry{nameHash, nullptr, nullptr};
            if (table->Insert(nameHash, entry)) {
                ++table->nameCount;
            } else {
                entry->nextFree = table->freeEntries;
                table->freeEntries = entry;
                entry = nullptr;
            }
        }
        if (entry != nullptr) {
            handle->nextForName = entry->firstHandle;
            entry->firstHandle = handle;
            if (CObjectRecord* target = handle->target) {
                handle->nextForRecord = target->handleChain;
                target->handleChain = handle;
            }
            registered = true;
        }
    }
    ReleaseExclusiveLock(lock);
    return registered;
}

std::uint32_t GetObjectNameCount(const CNameTable* table) { return table != nullptr ? table->nameCount : 0; }

CObjectHandle* FindNamedHandle(CQuonSystem* system, CTaskContext* context, std::uint32_t nameHash) {
    if (system == nullptr || nameHash == 0) return nullptr;
    AcquireSharedLock(system->NameTableLock(), context);
    CObjectHandle* answer = nullptr;
    if (CNameTable* table = system->GetNameTable()) {
        if (SNameEntry* entry = table->Search(nameHash)) answer = entry->firstHandle;
    }
    ReleaseSharedLock(system->NameTableLock());
    return answer;
}

bool UnregisterObjectName(CQuonSystem* system, CTaskContext* context, std::uint32_t nameHash, CObjectHandle* handle) {
    if (system == nullptr || nameHash == 0 || handle == nullptr) return false;
    AcquireExclusiveLock(system->NameTableLock(), context);
    bool removed = false;
    if (CNameTable* table = system->GetNameTable()) {
        if (SNameEntry* entry = table->Search(nameHash)) {
            // The name stays in the tree with an empty chain: lookups answer null for it.
            for (CObjectHandle** link = &entry->firstHandle; *link != nullptr; link = &(*link)->nextForName) {
                if (*link == handle) {
                    *link = handle->nextForName;
                    handle->nextForName = nullptr;
                    removed = true;
                    break;
                }
            }
        }
    }
    ReleaseExclusiveLock(system->NameTableLock());
    return removed;
}

CObjectHandle* CQuonSystem::FindObject(CTaskContext* context, std::uint32_t nameHash) {
    if (nameHash == 0) return nullptr;
    AcquireSharedLock(m_nameTableLock, context);
    CObjectHandle* answer = nullptr;
    if (m_nameTable != nullptr) {
        // The reference is taken while the shared lock is held, so the name cannot go away
        // between the search and the reference.
        if (SNameEntry* entry = m_nameTable->Search(nameHash)) {
            CObjectHandle* handle = entry->firstHandle;
            if (handle != nullptr && handle->Acquire(context, this)) answer = handle;
        }
    }
    ReleaseSharedLock(m_nameTableLock);
    return answer;
}

} // namespace quon
