// The motion resource manager, its list base and its motion heaps (motion_rsc_mgr.h).

#include "game/act/resource/motion_rsc_mgr.h"

#include "engine/core/memory/memory_allocator.h"
#include "engine/file/archive/link_data_archive.h"
#include "engine/file/game/game_services.h"
#include "game/memory/app_memory_allocator.h"

#include <cstring>
#include <new>

namespace motion_rsc_mgr {

SActMotionBlockAllocator* g_buildAllocator = nullptr;

void* Allocate(uint64_t size) { return GetAppHeap(1).AllocateZeroed(size, SAllocTag{kGameRequester, 0, nullptr}); }

void NoRelocation(int32_t, ptrdiff_t) {}

/// An archive entry read whole into the file-data heap; none with size 0 when it is empty,
/// missing or cannot be read.
struct SEntryImage {
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    SEntryImage(CLinkDataArchive* archive, int32_t entry) {
        const uint32_t entrySize = archive != nullptr ? archive->GetEntrySize(entry) : 0;
        if (entrySize == 0) return;
        bytes = static_cast<uint8_t*>(archive->Load(entry, nullptr, 0, 0, nullptr));
        if (bytes != nullptr) size = entrySize;
    }
    ~SEntryImage() {
        if (bytes != nullptr) GameFileDataHeap()->Free(bytes);
    }
    SEntryImage(const SEntryImage&) = delete;
    SEntryImage& operator=(const SEntryImage&) = delete;
};

} // namespace motion_rsc_mgr

SActMotionBlockAllocator* GetCurrentBuildAllocator() { return motion_rsc_mgr::g_buildAllocator; }

void* SActMotionBlockAllocator::Allocate(uint32_t bytes) {
    const uint32_t rounded = (bytes + 15u) & ~15u;
    if (!setUp || rounded < bytes || rounded > size - used) return nullptr;
    void* at = base + used;
    used += rounded;
    return at;
}

// ---- the list ----

template <class T>
bool CActRscListTmpl<T>::InitList(uint16_t capacity) {
    FreeList();
    if (capacity == 0) return false;
    // One allocation: the pointer table, then the slot records.
    auto* memory = static_cast<uint8_t*>(motion_rsc_mgr::Allocate((sizeof(SSlot*) + sizeof(SSlot)) * capacity));
    if (memory == nullptr) return false;
    m_slots = reinterpret_cast<SSlot**>(memory);
    auto* records = reinterpret_cast<SSlot*>(memory + sizeof(SSlot*) * capacity);
    for (uint16_t i = 0; i < capacity; ++i) m_slots[i] = new (&records[i]) SSlot();
    m_capacity = capacity;
    m_count = 0;
    m_flags |= 1;
    return true;
}

template <class T>
void CActRscListTmpl<T>::FreeList() {
    GetAppHeap(1).Free(m_slots);
    m_slots = nullptr;
    m_capacity = 0;
    m_count = 0;
    m_flags &= ~1u;
}

template <class T>
int32_t CActRscListTmpl<T>::AddSlot(void* image, uint32_t size, int32_t id) {
    if (m_slots == nullptr || size > kSizeMask || id < 0) return -1;
    for (uint16_t i = 0; i < m_capacity; ++i) {
        SSlot& slot = *m_slots[i];
        if (slot.id >= 0) continue;
        slot.data = image;
        slot.state = (slot.state & kKeepBit) | size;
        slot.id = id;
        slot.second = -1;
        ++m_count;
        return i;
    }
    return -1;
}

template <class T>
bool CActRscListTmpl<T>::BuildPending() {
    bool all = true;
    for (uint16_t i = 0; m_slots != nullptr && i < m_capacity; ++i) {
        SSlot& slot = *m_slots[i];
        if (slot.id < 0 || (slot.state & kBuiltBit) != 0) continue;
        T* built = Create(slot.data, slot.state & kSizeMask, slot.id);
        if (built == nullptr) {
            all = false;
            continue;
        }
        slot.data = built;
        slot.state |= kBuiltBit;
    }
    return all;
}

template <class T>
void CActRscListTmpl<T>::Remove(int32_t id) {
    if (id < 0) return;
    for (uint16_t i = 0; m_slots != nullptr && i < m_capacity; ++i) {
        SSlot& slot = *m_slots[i];
        if (slot.id != id) continue;
        if ((slot.state & kBuiltBit) != 0) {
            Release(static_cast<T*>(slot.data), id);
        } else {
            Discard(slot.data, i);
        }
        slot.data = nullptr;
        slot.id = -1;
        slot.second = -1;
        slot.state = 0;
        --m_count;
        return;
    }
}

template <class T>
void CActRscListTmpl<T>::RemoveAll() {
    for (uint16_t i = 0; m_slots != nullptr && i < m_capacity; ++i) {
        if (m_slots[i]->id >= 0) Remove(m_slots[i]->id);
    }
}

template <class T>
T* CActRscListTmpl<T>::Find(int32_t id) const {
    for (uint16_t i = 0; id >= 0 && m_slots != nullptr && i < m_capacity; ++i) {
        const SSlot& slot = *m_slots[i];
        if (slot.id == id && (slot.state & kBuiltBit) != 0) return static_cast<T*>(slot.data);
    }
    return nullptr;
}

template class CActRscListTmpl<CActMotionCartridgeData>;
template class CActRscListTmpl<CActCharaEditorRsc>;

// ---- the motion heap ----

bool CActMotionHeap::Init(uint32_t size) {
    Shutdown();
    const uint32_t rounded = (size + 31u) & ~31u;
    if (rounded == 0 || rounded < size) return false;
    m_base = static_cast<uint8_t*>(
        GetAppHeap(1).AllocateAlignedZeroed(rounded, 32, SAllocTag{kGameRequester, 0, nullptr}));
    if (m_base == nullptr) return false;
    m_size = rounded;
    for (SBlock& block : m_blocks) block = SBlock{};
    for (SActMotionBlockAllocator& allocator : m_allocators) allocator = SActMotionBlockAllocator{};
    m_blocks[0].base = m_base;
    m_blocks[0].size = rounded;
    m_ordered[0] = 0;
    m_orderedCount = 1;
    relocate = &motion_rsc_mgr::NoRelocation;
    flags = kInitialized;
    return true;
}

void CActMotionHeap::Shutdown() {
    GetAppHeap(1).Free(m_base);
    m_base = nullptr;
    m_size = 0;
    m_orderedCount = 0;
    flags = 0;
}

CActMotionHeap::SBlock* CActMotionHeap::Tail() {
    return m_orderedCount > 0 ? &m_blocks[m_ordered[m_orderedCount - 1]] : nullptr;
}

int32_t CActMotionHeap::FreeRecord() const {
    for (uint32_t i = 0; i < kBlockCount; ++i) {
        if (m_blocks[i].base == nullptr) return static_cast<int32_t>(i);
    }
    return -1;
}

CActMotionHeap::SBlock* CActMotionHeap::TakeTail(int32_t id, uint32_t size) {
    SBlock* tail = Tail();
    // The build needs a free tail with room, an allocator and a record for the cut-off rest.
    if (!IsInitialized() || tail == nullptr || tail->owner != nullptr || tail->size <= size) return nullptr;
    if (m_orderedCount >= kBlockCount || FreeRecord() < 0) return nullptr;
    SActMotionBlockAllocator* allocator = nullptr;
    for (SActMotionBlockAllocator& candidate : m_allocators) {
        if (!candidate.setUp) {
            allocator = &candidate;
            break;
        }
    }
    if (allocator == nullptr) return nullptr;
    *allocator = SActMotionBlockAllocator{tail->base, tail->size, 0, true};
    tail->owner = allocator;
    tail->id = id;
    flags |= kBuilding;
    return tail;
}

void CActMotionHeap::FinishBuild(SBlock* block) {
    flags &= ~kBuilding;
    if (block == nullptr || block->owner == nullptr) return;
    SActMotionBlockAllocator& allocator = *block->owner;
    const uint32_t rest = allocator.size - allocator.used;
    allocator.size = allocator.used;
    block->size = allocator.used;
    const int32_t record = FreeRecord();
    uint32_t position = 0;
    while (position < m_orderedCount && &m_blocks[m_ordered[position]] != block) ++position;
    if (record < 0 || position == m_orderedCount) return;  // TakeTail kept a record free
    m_blocks[record] = SBlock{nullptr, block->base + block->size, -1, rest};
    InsertOrdered(position + 1, static_cast<uint16_t>(record));
}

CActMotionHeap::SBlock* CActMotionHeap::FindBlock(int32_t id) {
    if (id < 0) return nullptr;
    for (uint32_t i = 0; i < m_orderedCount; ++i) {
        SBlock& block = m_blocks[m_ordered[i]];
        if (block.owner != nullptr && block.id == id) return &block;
    }
    return nullptr;
}

void CActMotionHeap::FreeBlock(SBlock* block) {
    if (block == nullptr || block->owner == nullptr) return;
    *block->owner = SActMotionBlockAllocator{};
    block->owner = nullptr;
    block->id = -1;
    flags |= kCompactionWanted;
}

void CActMotionHeap::RemoveOrdered(uint32_t position) {
    for (uint32_t i = position + 1; i < m_orderedCount; ++i) m_ordered[i - 1] = m_ordered[i];
    --m_orderedCount;
}

bool CActMotionHeap::InsertOrdered(uint32_t position, uint16_t block) {
    if (m_orderedCount >= kBlockCount) return false;
    for (uint32_t i = m_orderedCount; i > position; --i) m_ordered[i] = m_ordered[i - 1];
    m_ordered[position] = block;
    ++m_orderedCount;
    return true;
}

bool CActMotionHeap::Compact() {
    if ((flags & kCompactionWanted) == 0 || (flags & kCompactionHeld) != 0 || (flags & kBuilding) != 0) return false;
    uint32_t moved = 0;
    uint32_t position = 0;
    while (position + 1 < m_orderedCount && moved < 3) {
        SBlock& first = m_blocks[m_ordered[position]];
        SBlock& second = m_blocks[m_ordered[position + 1]];
        if (first.owner != nullptr) {
            ++position;
            continue;
        }
        if (second.owner == nullptr) {
            // Two free neighbours become one; the walk starts again.
            first.size += second.size;
            second = SBlock{};
            RemoveOrdered(position + 1);
            position = 0;
            continue;
        }
        // A used block moves down over the free one before it (the ranges may overlap).
        const ptrdiff_t distance = second.base - first.base;
        std::memmove(first.base, second.base, second.size);
        second.owner->base = first.base;
        uint8_t* const freeBase = first.base + second.size;
        second.base = first.base;
        first.base = freeBase;
        if (relocate != nullptr) relocate(second.id, distance);
        const uint16_t freeIndex = m_ordered[position];
        m_ordered[position] = m_ordered[position + 1];
        m_ordered[position + 1] = freeIndex;
        ++moved;
        ++position;
    }
    if (moved == 0) flags &= ~kCompactionWanted;
    return moved > 0;
}

// ---- the manager ----

bool CActMotionRscMgr::Init(uint32_t capacity, uint32_t heapSize) {
    if (capacity == 0) return false;
    Shutdown();
    if (capacity > 0xFFFF || !InitList(static_cast<uint16_t>(capacity)) || !m_heapA.Init(heapSize) ||
        !m_pools.Init(capacity)) {
        Shutdown();
        return false;
    }
    void* memory = motion_rsc_mgr::Allocate(sizeof(CActMotionCartridgeData) * capacity);
    if (memory == nullptr) {
        Shutdown();
        return false;
    }
    m_records = static_cast<CActMotionCartridgeData*>(memory);
    for (uint32_t i = 0; i < capacity; ++i) new (&m_records[i]) CActMotionCartridgeData();
    m_recordCount = capacity;
    for (uint32_t i = 0; i < capacity; ++i) {
        if (!m_records[i].Init()) {
            Shutdown();
            return false;
        }
    }
    return true;
}

bool CActMotionRscMgr::LoadSharedSets(const uint8_t* shots, size_t shotsSize, const uint8_t* variants,
                                      size_t variantsSize, const uint8_t* rules0, size_t rules0Size,
                                      const uint8_t* rules1, size_t rules1Size) {
    if (!IsInitialized()) return false;
    bool all = LoadSharedShots(m_shared, m_pools, shots, shotsSize, variants, variantsSize);
    all = LoadSharedRules(m_shared, m_pools, 0, rules0, rules0Size) && all;
    all = LoadSharedRules(m_shared, m_pools, 1, rules1, rules1Size) && all;
    return all;
}

bool CActMotionRscMgr::LoadSharedSets(CLinkDataArchive* archive) {
    const motion_rsc_mgr::SEntryImage shots(archive, kSharedShotEntry);
    const motion_rsc_mgr::SEntryImage variants(archive, kSharedShotVariantEntry);
    const motion_rsc_mgr::SEntryImage rules0(archive, kSharedRuleEntry0);
    const motion_rsc_mgr::SEntryImage rules1(archive, kSharedRuleEntry1);
    const bool all = LoadSharedSets(shots.bytes, shots.size, variants.bytes, variants.size, rules0.bytes,
                                    rules0.size, rules1.bytes, rules1.size);
    // Variants and rules may be empty; the shot table may not.
    return all && shots.bytes != nullptr;
}

bool CActMotionRscMgr::LoadCartridge(CLinkDataArchive* archive, int32_t id) {
    if (!IsInitialized() || id < 0 || id >= kMotionCartridgeIdCount) return false;
    if (Find(id) != nullptr) return true;
    motion_rsc_mgr::SEntryImage image(archive, kFirstMotionCartridgeEntry + id);
    if (image.bytes == nullptr || AddSlot(image.bytes, image.size, id) < 0) return false;
    BuildPending();
    if (Find(id) != nullptr) return true;
    // The slot must not keep the image, which is freed below.
    Remove(id);
    return false;
}

void CActMotionRscMgr::Shutdown() {
    if (m_records != nullptr) {
        for (uint32_t i = 0; i < m_recordCount; ++i) {
            FreeCartridge(m_records[i], m_pools);
            m_records[i].~CActMotionCartridgeData();
        }
        GetAppHeap(1).Free(m_records);
    }
    m_records = nullptr;
    m_recordCount = 0;
    FreeSharedSets(m_shared, m_pools);
    m_pools.Free();
    m_heapA.Shutdown();
    m_heapB.Shutdown();
    std::memset(m_effectsRegistered, 0, sizeof(m_effectsRegistered));
    FreeList();
}

CActMotionHeap& CActMotionRscMgr::ChooseHeap(uint32_t size) {
    if (!m_heapB.IsInitialized()) return m_heapA;
    const CActMotionHeap::SBlock* tailA = m_heapA.Tail();
    const CActMotionHeap::SBlock* tailB = m_heapB.Tail();
    if (tailB == nullptr || tailB->owner != nullptr || tailB->size <= size) return m_heapA;
    if (tailA == nullptr || tailA->owner != nullptr || tailA->size <= size) return m_heapB;
    return tailB->size < tailA->size ? m_heapB : m_heapA;
}

CActMotionCartridgeData* CActMotionRscMgr::Create(const void* image, uint32_t size, int32_t id) {
    if (m_records == nullptr || image == nullptr) return nullptr;
    CActMotionCartridgeData* record = nullptr;
    for (uint32_t i = 0; i < m_recordCount && record == nullptr; ++i) {
        if (m_records[i].inUse == 0) record = &m_records[i];
    }
    if (record == nullptr) return nullptr;
    CActMotionHeap& heap = ChooseHeap(size);
    CActMotionHeap::SBlock* block = heap.TakeTail(id, size);
    if (block == nullptr) return nullptr;
    motion_rsc_mgr::g_buildAllocator = block->owner;
    const int32_t category = categoryOf != nullptr ? categoryOf(id) : -1;
    const bool built =
        BuildCartridge(*record, m_pools, m_shared, static_cast<const uint8_t*>(image), size, id, category);
    motion_rsc_mgr::g_buildAllocator = nullptr;
    heap.FinishBuild(block);
    if (!built) {
        // The block goes back whole; the next compaction merges it with the free tail.
        heap.FreeBlock(block);
        return nullptr;
    }
    return record;
}

void CActMotionRscMgr::Release(CActMotionCartridgeData* cartridge, int32_t id) {
    CActMotionHeap* heap = &m_heapA;
    CActMotionHeap::SBlock* block = m_heapA.FindBlock(id);
    if (block == nullptr && m_heapB.IsInitialized()) {
        heap = &m_heapB;
        block = m_heapB.FindBlock(id);
    }
    // An id without block was never built here: nothing of it is released.
    if (block == nullptr || cartridge == nullptr) return;
    FreeCartridge(*cartridge, m_pools);
    heap->FreeBlock(block);
    if (id >= 0 && id < 150) m_effectsRegistered[id] = 0;
}

bool CActMotionRscMgr::Compact(CActMotionHeap& heap) { return heap.Compact(); }

uint32_t CActMotionRscMgr::CollectEffectIds(int32_t id, int16_t* out, uint32_t room) const {
    const CActMotionCartridgeData* cartridge = Find(id);
    if (cartridge == nullptr || out == nullptr) return 0;
    uint8_t seen[8000] = {};
    uint32_t count = 0;
    for (int32_t m = 0; m < cartridge->motionCount && cartridge->descriptors != nullptr; ++m) {
        const SActMotionDesc* motion = cartridge->descriptors[m];
        if (motion == nullptr || motion->shots.base == nullptr) continue;
        for (uint32_t s = 0; s < motion->shots.count; ++s) {
            const auto* shot = static_cast<const SActShotData*>(motion->shots.base[motion->shots.start + s]);
            const int16_t effect = shot != nullptr ? shot->EffectId() : -1;
            if (effect < 0 || effect >= 8000 || seen[effect] != 0) continue;
            seen[effect] = 1;
            if (count < room) out[count] = effect;
            ++count;
        }
    }
    return count < room ? count : room;
}

bool CActMotionRscMgr::RegisterEffects(int32_t id) {
    if (id < 0 || id >= 150 || Find(id) == nullptr) return false;
    m_effectsRegistered[id] = 1;
    return true;
}

bool CActMotionRscMgr::UnregisterEffects(int32_t id) {
    if (!EffectsRegistered(id)) return false;
    m_effectsRegistered[id] = 0;
    return true;
}
