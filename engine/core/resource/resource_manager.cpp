// The resource table, its bitmaps and the request and release rings.

#include "engine/core/resource/resource_manager.h"

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/base/debug_print.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/io/object_input_stream_files.h"
#include "engine/core/system/quon_system.h"
#include "engine/core/resource/resource_scheduler.h"
#include "engine/core/resource/resource_table.h"
#include "engine/core/io/section_data_analyzer.h"
#include "engine/core/object/type_info.h"
#include "engine/file/stream/zlib_worker_input_stream.h"
#include "platform/os/sync/event.h"
#include "platform/os/system/time.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace quon {

namespace {

constexpr SAllocTag kResourceTag{kObjectSystemRequester, 0, nullptr};
constexpr std::uint32_t kLineSize = 64;

std::uint64_t RoundUp(std::uint64_t value, std::uint64_t step) { return (value + step - 1) / step * step; }

} // namespace

CResourceManager::CResourceManager(std::uint32_t setupValue) : m_setupValue(setupValue) {
    HashIndexSetup(m_index, kLineSize, sizeof(CResourceHeader));
}

CResourceManager::~CResourceManager() {
    StopScheduler(nullptr);
    CloseSources();
    delete m_table;
    delete m_ownedFiles;
    delete m_zlibWorkers;
    delete[] m_preload;
    FreeTable(nullptr);
}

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

bool CResourceManager::AddPackage(CQuonSystem* system, const char* path, std::uint32_t access,
                                  std::uint32_t share) {
    if ((GetFlags() & kSourcesSettingUp) == 0 || path == nullptr || path[0] == '\0') return false;
    const std::uint32_t slots = GetSourceCount();
    std::uint32_t slot = 0;
    while (slot < slots && m_packageFiles[slot] != 0) ++slot;
    if (slot == slots) return false;
    if (m_files == nullptr && system != nullptr && system->GetFileSystem() != nullptr) {
        m_ownedFiles = new CEngineObjectFiles(system->GetFileSystem());
        m_files = m_ownedFiles;
    }
    if (m_files == nullptr) {
        jxgl::DebugPrintf("CResourceManager::AddPackage: no file system to open %s with\n", path);
        return false;
    }
    const bool formatChecks = system == nullptr || (system->GetConfigFlags() & kConfigAcceptForeignRecords) == 0;
    const std::uint64_t handle = OpenSourcePackage(m_files, path, access, static_cast<std::int32_t>(share), m_rootList,
                                                   formatChecks, m_missingFile, nullptr);
    if (handle == 0) return false;
    m_packageFiles[slot] = handle;
    m_packagePaths[slot] = path;
    return true;
}

void CResourceManager::CloseSources() {
    for (std::uint32_t slot = 0; slot < kMaxSources; ++slot) {
        if (m_packageFiles[slot] != 0 && m_files != nullptr) m_files->CloseFile(&m_packageFiles[slot]);
        m_packageFiles[slot] = 0;
        m_packagePaths[slot].clear();
    }
}

bool CResourceManager::Build(CQuonSystem* system, const SResourceBuildSettings& settings) {
    if (system == nullptr || (GetFlags() & kSourcesSettingUp) == 0 || m_tableMemory != nullptr) return false;
    std::vector<SResourcePackage> packages;
    for (std::uint32_t slot = 0; slot < GetSourceCount(); ++slot) {
        if (m_packageFiles[slot] != 0) packages.push_back({m_packageFiles[slot], m_packagePaths[slot].c_str()});
    }
    if (packages.empty()) {
        // Nothing to read: an empty table, and no scheduler since nothing can be requested.
        return BuildTable(system, nullptr, 0);
    }
    if (m_files == nullptr) return false;
    auto table = std::make_unique<CResourceTable>();
    table->SetMissingFileCallback(m_missingFile);
    if (m_analyzer != nullptr) m_analyzer->SetErrorCallback(m_missingFile);
    const bool formatChecks = (system->GetConfigFlags() & kConfigAcceptForeignRecords) == 0;
    if (!table->Build(*this, system, m_files, packages.data(), static_cast<std::uint32_t>(packages.size()), m_analyzer,
                      formatChecks)) {
        FreeTable(system);
        return false;
    }
    delete m_table;
    m_table = table.release();
    // The table build cleared bit 30; it stays set until the scheduler runs.
    m_flags.fetch_or(kSourcesSettingUp, std::memory_order_acq_rel);
    if (!FinishBuild(system, settings)) {
        StopScheduler(system);
        delete m_zlibWorkers;
        m_zlibWorkers = nullptr;
        delete[] m_preload;
        m_preload = nullptr;
        m_preloadCount = 0;
        delete m_table;
        m_table = nullptr;
        FreeTable(system);
        return false;
    }
    return true;
}

bool CResourceManager::FinishBuild(CQuonSystem* system, const SResourceBuildSettings& settings) {
    m_option = settings.option;
    if (settings.preloadCount != 0 && settings.preloadTypes != nullptr) {
        m_preload = new std::uint32_t[settings.preloadCount];
        std::memcpy(m_preload, settings.preloadTypes, settings.preloadCount * sizeof(std::uint32_t));
        m_preloadCount = settings.preloadCount;
        for (std::uint32_t i = 0; i < GetEntryCount(); ++i) {
            CResourceHeader* entry = GetEntry(i);
            if (std::find(m_preload, m_preload + m_preloadCount, entry->typeHash) != m_preload + m_preloadCount) {
                AddResourceRef(entry, system);
            }
        }
    }
    if (m_table->NeedsDecompressor()) {
        m_zlibWorkers = new jxgl::CZlibWorkerInputStream;
        if (!m_zlibWorkers->Create(16384, settings.zlibWorkers, system->GetMainAllocator(), nullptr)) {
            jxgl::DebugPrintf("CResourceManager::Build: the zlib workers cannot be made\n");
            return false;
        }
    }
    m_thread = new CResourceSchedulerThread;
    m_thread->option = settings.option;
    if (!m_thread->Start(this, system, settings.schedulerStackSize, settings.schedulerPriority)) {
        jxgl::DebugPrintf("CResourceManager::Build: the scheduler thread cannot be started\n");
        delete m_thread;
        m_thread = nullptr;
        return false;
    }
    // The thread sets bit 25 first thing; the wait is bounded so a thread that never runs
    // fails the build instead of hanging start-up.
    for (std::uint32_t waited = 0; (GetFlags() & kSchedulerAlive) == 0; ++waited) {
        if (waited >= settings.startTimeoutMs) {
            jxgl::DebugPrintf("CResourceManager::Build: the scheduler thread did not start\n");
            return false;
        }
        platform::os::Sleep(1);
    }
    m_flags.fetch_and(~kSourcesSettingUp, std::memory_order_acq_rel);
    if ((system->GetConfigFlags() & kConfigNamedResources) != 0) {
        m_namesReferenced = true;
        for (std::uint32_t i = 0; i < GetEntryCount(); ++i) {
            CResourceHeader* entry = GetEntry(i);
            if (entry->typeHash == kNameDatabaseFileTypeHash) AddResourceRef(entry, system);
        }
        for (std::uint32_t i = 0; i < GetEntryCount(); ++i) {
            CResourceHeader* entry = GetEntry(i);
            if (entry->typeHash != kNameDatabaseFileTypeHash) continue;
            while (GetResourceIfReady(entry, system) == nullptr) {
                if ((GetFlags() & kLoadFailed) != 0) {
                    jxgl::DebugPrintf("CResourceManager::Build: a name database failed to load\n");
                    return false;
                }
                KickScheduler();
                platform::os::Sleep(1);
            }
        }
    }
    return true;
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

void CResourceManager::StopScheduler(CQuonSystem* system) {
    if (m_thread == nullptr) return;
    if (m_thread->IsStarted()) {
        // The thread serves the rings once more after the stop bit (requests still queued
        // are loaded, releases unloaded), then clears bit 25; keep it awake until then. The
        // loop ends because the thread's last service does not wait for anything.
        RequestSchedulerStop();
        while ((GetFlags() & kSchedulerAlive) != 0) {
            if (platform::os::Event* wake = m_wakeEvent.load(std::memory_order_acquire)) wake->Set();
            if (system != nullptr) system->PumpRenderer(false);
            platform::os::Sleep(1);
        }
        m_thread->Stop();
    }
    m_wakeEvent.store(nullptr, std::memory_order_release);
    delete m_thread;
    m_thread = nullptr;
    m_flags.fetch_and(~(kStopRequest | kSchedulerAlive | kSchedulerAwake), std::memory_order_acq_rel);
}

void CResourceManager::Shutdown(CQuonSystem* system) {
    if (m_preload != nullptr && system != nullptr) {
        for (std::uint32_t i = 0; i < GetEntryCount(); ++i) {
            CResourceHeader* entry = GetEntry(i);
            if (std::find(m_preload, m_preload + m_preloadCount, entry->typeHash) != m_preload + m_preloadCount &&
                entry->GetRefCount() != 0) {
                ReleaseResourceRef(entry, system);
            }
        }
    }
    delete[] m_preload;
    m_preload = nullptr;
    m_preloadCount = 0;
    if (m_namesReferenced && system != nullptr) {
        for (std::uint32_t i = 0; i < GetEntryCount(); ++i) {
            CResourceHeader* entry = GetEntry(i);
            if (entry->typeHash == kNameDatabaseFileTypeHash && entry->GetRefCount() != 0) {
                ReleaseResourceRef(entry, system);
            }
        }
        m_namesReferenced = false;
    }
    m_flags.fetch_or(kShuttingDown, std::memory_order_acq_rel);
    StopScheduler(system);
    // Objects still loaded (their entries still referenced, or released too late to be
    // served) go back to their types: nothing loaded outlives the table.
    if (system != nullptr && m_bitmaps != nullptr) {
        for (std::uint32_t id = 0; id < GetEntryCount(); ++id) {
            if (IsLoaded(id) || GetEntry(id)->data.load(std::memory_order_acquire) != nullptr) {
                UnloadResource(system, id);
                ClearBit(id, 1);
            }
        }
    }
    m_flags.fetch_and(~kLoadFailed, std::memory_order_acq_rel);
    if (m_zlibWorkers != nullptr) {
        m_zlibWorkers->Stop();
        delete m_zlibWorkers;
        m_zlibWorkers = nullptr;
    }
    delete m_table;
    m_table = nullptr;
    CloseSources();
    FreeTable(system);
    m_analyzer = nullptr;
    m_fallbackRoot = nullptr;
    m_rootList = nullptr;
    m_rescan.store(false, std::memory_order_relaxed);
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
    // Sequentially consistent, like every bitmap change: a reader that sets the requested
    // bit and then tests busy, and the scheduler that sets busy and then tests requested,
    // never both miss the other's change.
    return (BitmapWord(id, word).load(std::memory_order_seq_cst) >> (id % 32) & 1u) != 0;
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
            m_rescan.store(true, std::memory_order_release);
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
    BitmapWord(entry->id, 0).fetch_or(1u << (entry->id % 32), std::memory_order_seq_cst);
    Push(m_requestRing, m_requestWrite, entry->id);
    m_flags.fetch_or(kRequestPending, std::memory_order_acq_rel);
}

void CResourceManager::MarkReleased(CResourceHeader* entry) {
    if (entry == nullptr || m_bitmaps == nullptr) return;
    BitmapWord(entry->id, 0).fetch_and(~(1u << (entry->id % 32)), std::memory_order_seq_cst);
    Push(m_releaseRing, m_releaseWrite, entry->id);
    m_flags.fetch_or(kReleasePending, std::memory_order_acq_rel);
}

bool CResourceManager::KickScheduler() {
    const std::uint32_t flags = GetFlags();
    if ((flags & (kRequestPending | kReleasePending)) == 0 || (flags & kSchedulerAwake) != 0) return false;
    if (platform::os::Event* wake = m_wakeEvent.load(std::memory_order_acquire)) wake->Set();
    return true;
}

bool CResourceManager::TakeRequest(std::uint32_t& id) { return Pop(m_requestRing, m_requestRead, id); }

bool CResourceManager::TakeRelease(std::uint32_t& id) { return Pop(m_releaseRing, m_releaseRead, id); }

void CResourceManager::SetBit(std::uint32_t id, std::uint32_t word) {
    BitmapWord(id, word).fetch_or(1u << (id % 32), std::memory_order_seq_cst);
}

void CResourceManager::ClearBit(std::uint32_t id, std::uint32_t word) {
    BitmapWord(id, word).fetch_and(~(1u << (id % 32)), std::memory_order_seq_cst);
}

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
