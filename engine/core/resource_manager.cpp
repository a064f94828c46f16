// The resource table, its bitmaps and the request and release rings.

#include "engine/core/resource_manager.h"

#include "engine/core/alloc_tag.h"
#include "engine/core/debug_print.h"
#include "engine/core/memory_allocator.h"
#include "engine/core/quon_system.h"
#include "platform/os/event.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace quon {

namespace {

constexpr SAllocTag kResourceTag{kObjectSystemRequester, 0, nullptr};
constexpr std::uint32_t kLineSize = 64;

std::uint64_t RoundUp(std::uint64_t value, std::uint64_t step) { return (value + step - 1) / step * step; }

} // namespace

CResourceManager::CResourceManager(std::uint32_t setupValue) : m_setupValue(setupValue) {
    HashIndexSetup(m_index, kLineSize, sizeof(CResourceHeader));
}

CResourceManager::~CResourceManager() { FreeTable(nullptr); }

bool CResourceManager::SetSources(CQuonSystem* system, std::uint32_t count,
                                  CPackageSectionAnalyzer* analyzer, const char* fallbackRoot,
                                  const char* const* rootList) {
    if (count > kMaxSources) return false;
    Shutdown(system);  // a second set-up starts from nothing
    m_analyzer = analyzer;
    m_fallbackRoot = fallbackRoot;
    m_rootList = rootList;
    std::uint32_t flags = m_flags.load(std::memory_order_relaxed);
    while (!m_flags.compare_exchange_weak(flags, (flags & ~kSourceCountMask) | count | kSourcesSettingUp,
                                          std::memory_order_acq_rel)) {
    }
    return true;
}

bool CResourceManager::AddPackage(CQuonSystem* /*system*/, const char* path, std::uint32_t /*value0*/,
                                  std::uint32_t /*value1*/) {
    if ((GetFlags() & kSourcesSettingUp) == 0 || path == nullptr || path[0] == '\0') return false;
    const std::uint32_t slots = GetSourceCount();
    for (std::uint32_t slot = 0; slot < slots; ++slot) {
        if (m_packagePaths[slot].empty()) {
            m_packagePaths[slot] = path;
            return true;
        }
    }
    return false;
}

bool CResourceManager::BuildTable(CQuonSystem* system, const SResourceTableRecord* records,
                                  std::uint32_t count) {
    if (m_tableMemory != nullptr || system == nullptr || (count != 0 && records == nullptr)) return false;
    jxgl::IMemoryAllocator* allocator = system->GetMainAllocator();
    if (allocator == nullptr) return false;

    CHashIndex index = m_index;
    const std::uint64_t indexBytes = HashIndexSizeFor(index, count);
    const std::uint32_t groups = (count + 31) / 32;
    const std::uint32_t ringSize = std::max<std::uint32_t>(count, 1);
    const std::uint64_t bitmapBytes = RoundUp(std::uint64_t{groups} * 3 * 4, kLineSize);
    const std::uint64_t ringBytes = RoundUp(std::uint64_t{ringSize} * 4, kLineSize);
    const std::uint64_t total = indexBytes + bitmapBytes + 2 * ringBytes;
    auto* block = static_cast<std::uint8_t*>(allocator->AllocateAlignedZeroed(total, kLineSize, kResourceTag));
    if (block == nullptr) return false;

    HashIndexInit(index, count, block, indexBytes);
    for (std::uint32_t i = 0; i < count; ++i) HashIndexAppend(index, records[i].nameHash);
    HashIndexBuild(index);
    // Every record must land on its own position: refuse repeated and reserved hashes.
    // The item area holds the sorted keys until the entries move in.
    const auto* sorted = reinterpret_cast<const std::uint32_t*>(index.items);
    bool valid = true;
    for (std::uint32_t i = 0; i < count && valid; ++i) {
        valid = sorted[i] != 0 && sorted[i] != kHashIndexAbsent && (i == 0 || sorted[i] != sorted[i - 1]);
    }
    if (!valid) {
        jxgl::DebugPrintf("CResourceManager::BuildTable: refused a table with a zero, reserved or repeated name hash\n");
        allocator->Free(block);
        return false;
    }
    std::memset(index.items, 0, indexBytes - (index.items - block));
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t position = HashIndexFind(index, records[i].nameHash);
        auto* entry = new (HashIndexItem(index, position)) CResourceHeader;
        entry->control.store(records[i].controlBits & 0x3F000000u, std::memory_order_relaxed);
        entry->typeHash = records[i].typeHash;
        entry->id = position;
    }

    m_index = index;
    m_tableMemory = block;
    m_tableAllocator = allocator;
    m_bitmaps = reinterpret_cast<std::atomic<std::uint32_t>*>(block + indexBytes);
    m_requestRing = reinterpret_cast<std::atomic<std::uint32_t>*>(block + indexBytes + bitmapBytes);
    m_releaseRing = reinterpret_cast<std::atomic<std::uint32_t>*>(block + indexBytes + bitmapBytes + ringBytes);
    m_ringSize = ringSize;
    m_flags.fetch_and(~kSourcesSettingUp, std::memory_order_acq_rel);
    return true;
}

void CResourceManager::FreeTable(CQuonSystem* /*system*/) {
    if (m_tableMemory != nullptr && m_tableAllocator != nullptr) m_tableAllocator->Free(m_tableMemory);
    m_tableMemory = nullptr;
    m_tableAllocator = nullptr;
    HashIndexSetup(m_index, kLineSize, sizeof(CResourceHeader));
    m_bitmaps = nullptr;
    m_requestRing = nullptr;
    m_releaseRing = nullptr;
    m_ringSize = 0;
}

void CResourceManager::Shutdown(CQuonSystem* system) {
    m_flags.fetch_or(kShuttingDown, std::memory_order_acq_rel);
    // The scheduler (when one runs) owns the loaded data; without one nothing is loaded but
    // what a caller published through FinishLoad, which that caller releases.
    m_flags.fetch_and(~kLoadFailed, std::memory_order_acq_rel);
    FreeTable(system);
    for (std::string& path : m_packagePaths) path.clear();
    m_analyzer = nullptr;
    m_fallbackRoot = nullptr;
    m_rootList = nullptr;
    m_flags.fetch_and(~(kSourceCountMask | kShuttingDown | kSourcesSettingUp | kRequestPending | kReleasePending),
                      std::memory_order_acq_rel);
    m_requestRead.store(0, std::memory_order_relaxed);
    m_requestWrite.store(0, std::memory_order_relaxed);
    m_releaseRead.store(0, std::memory_order_relaxed);
    m_releaseWrite.store(0, std::memory_order_relaxed);
}

std::uint32_t CResourceManager::FindIndexByHash(std::uint32_t nameHash) const {
    return HashIndexFind(m_index, nameHash);
}

CResourceHeader* CResourceManager::GetEntry(std::uint32_t position) const {
    if (position >= m_index.count) return nullptr;
    return static_cast<CResourceHeader*>(HashIndexItem(m_index, position));
}

std::uint32_t CResourceManager::GetEntryNameHash(const CResourceHeader* entry) const {
    if (m_index.count == 0 || entry == nullptr) return kHashIndexAbsent;
    const auto address = reinterpret_cast<std::uintptr_t>(entry);
    const auto start = reinterpret_cast<std::uintptr_t>(m_index.items);
    if (address < start) return kHashIndexAbsent;
    const std::uintptr_t line = (address - start) / kLineSize;
    if (line >= (std::uintptr_t{m_index.count} + 1) / 2) return kHashIndexAbsent;
    const std::uintptr_t inLine = (address - start) % kLineSize;
    if (inLine % sizeof(CResourceHeader) != 0) return kHashIndexAbsent;
    const auto position = static_cast<std::uint32_t>(line * 2 + inLine / sizeof(CResourceHeader));
    return HashIndexKeyAt(m_index, position);
}

std::atomic<std::uint32_t>& CResourceManager::BitmapWord(std::uint32_t id, std::uint32_t word) const {
    return m_bitmaps[(id / 32) * 3 + word];
}

bool CResourceManager::TestBit(std::uint32_t id, std::uint32_t word) const {
    if (m_bitmaps == nullptr || id >= m_index.count) return false;
    return (BitmapWord(id, word).load(std::memory_order_acquire) >> (id % 32) & 1u) != 0;
}

void CResourceManager::Push(std::atomic<std::uint32_t>* ring, std::atomic<std::uint32_t>& writeCounter,
                            std::uint32_t id) {
    if (ring == nullptr) return;
    std::atomic<std::uint32_t>& readCounter = &writeCounter == &m_requestWrite ? m_requestRead : m_releaseRead;
    // Claim a slot only while the ring has room, so a claimed slot is always free.
    std::uint32_t slot = writeCounter.load(std::memory_order_relaxed);
    do {
        if (slot - readCounter.load(std::memory_order_acquire) >= m_ringSize) {
            jxgl::DebugPrintf("CResourceManager: ring full, id %u left to the bitmaps\n", id);
            return;
        }
    } while (!writeCounter.compare_exchange_weak(slot, slot + 1, std::memory_order_acq_rel));
    // Release: the id is visible before the consumer sees the slot as written.
    ring[slot % m_ringSize].store(id + 1, std::memory_order_release);
}

bool CResourceManager::Pop(std::atomic<std::uint32_t>* ring, std::atomic<std::uint32_t>& readCounter,
                           std::uint32_t& id) {
    if (ring == nullptr) return false;
    std::atomic<std::uint32_t>& writeCounter = &readCounter == &m_requestRead ? m_requestWrite : m_releaseWrite;
    const std::uint32_t slot = readCounter.load(std::memory_order_relaxed);
    if (slot == writeCounter.load(std::memory_order_acquire)) return false;
    std::atomic<std::uint32_t>& cell = ring[slot % m_ringSize];
    const std::uint32_t value = cell.load(std::memory_order_acquire);
    if (value == 0) return false;  // claimed, id not stored yet
    id = value - 1;
    cell.store(0, std::memory_order_relaxed);
    // Release: the cleared cell is seen before a producer may claim the slot again.
    readCounter.store(slot + 1, std::memory_order_release);
    return true;
}

void CResourceManager::MarkRequested(CResourceHeader* entry) {
    if (entry == nullptr || m_bitmaps == nullptr) return;
    BitmapWord(entry->id, 0).fetch_or(1u << (entry->id % 32), std::memory_order_acq_rel);
    Push(m_requestRing, m_requestWrite, entry->id);
    m_flags.fetch_or(kRequestPending, std::memory_order_acq_rel);
}

void CResourceManager::MarkReleased(CResourceHeader* entry) {
    if (entry == nullptr || m_bitmaps == nullptr) return;
    BitmapWord(entry->id, 0).fetch_and(~(1u << (entry->id % 32)), std::memory_order_acq_rel);
    Push(m_releaseRing, m_releaseWrite, entry->id);
    m_flags.fetch_or(kReleasePending, std::memory_order_acq_rel);
}

bool CResourceManager::KickScheduler() {
    const std::uint32_t flags = GetFlags();
    if ((flags & (kRequestPending | kReleasePending)) == 0 || (flags & kSchedulerAwake) != 0) return false;
    if (m_wakeEvent != nullptr) m_wakeEvent->Set();
    return true;
}

bool CResourceManager::TakeRequest(std::uint32_t& id) { return Pop(m_requestRing, m_requestRead, id); }

bool CResourceManager::TakeRelease(std::uint32_t& id) { return Pop(m_releaseRing, m_releaseRead, id); }

void CResourceManager::BeginLoad(CResourceHeader* entry) {
    if (entry == nullptr || m_bitmaps == nullptr) return;
    BitmapWord(entry->id, 2).fetch_or(1u << (entry->id % 32), std::memory_order_acq_rel);
}

void CResourceManager::FinishLoad(CResourceHeader* entry, void* data, std::int32_t generation) {
    if (entry == nullptr || m_bitmaps == nullptr) return;
    entry->generation = generation;
    entry->data.store(data, std::memory_order_release);
    const std::uint32_t bit = 1u << (entry->id % 32);
    BitmapWord(entry->id, 1).fetch_or(bit, std::memory_order_acq_rel);
    BitmapWord(entry->id, 2).fetch_and(~bit, std::memory_order_acq_rel);
}

void CResourceManager::FinishUnload(CResourceHeader* entry) {
    if (entry == nullptr || m_bitmaps == nullptr) return;
    entry->data.store(nullptr, std::memory_order_release);
    entry->generation = 0;
    BitmapWord(entry->id, 1).fetch_and(~(1u << (entry->id % 32)), std::memory_order_acq_rel);
}

} // namespace quon
