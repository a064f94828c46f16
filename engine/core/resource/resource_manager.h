#pragma once
// CResourceManager: the resource table of the object system and the bookkeeping between the
// code that references resources and the resource scheduler that loads them. It lives inside
// the system object.
//
// The table: one CResourceHeader per resource, in the order of the resources' sorted name
// hashes (the manager's hash index maps a name hash to its position), two entries per 64-byte
// line, all laid out with the bitmaps and rings in one 64-byte aligned block.
//
// Bitmaps: for each group of 32 ids three words in this order: requested, loaded, busy; bit
// (id mod 32) belongs to the id.
//
// Rings: a reference that makes a count 1 sets the requested bit and puts the id on the
// request ring; one that makes it 0 clears the bit and puts the id on the release ring. Many
// producers, one consumer (the scheduler). A ring slot holds id + 1 once written and 0 while
// free, so the consumer never reads a claimed slot before its id is stored; a producer that
// finds its slot still unread leaves the id off the ring and asks for a rescan: the next
// service compares the whole requested and loaded bitmaps, so nothing wanted is lost.
//
// Life of a manager (main thread):
//
//   manager.SetSources(system, 2, analyzer, nullptr, nullptr);   // bit 30: sources set up
//   manager.AddPackage(system, "DATA:main.rdb", 0, 2);            // opens and checks it
//   manager.Build(system, settings);                              // table, "QUONResourceScheduler"
//   ...                                                            // AddResourceRef / GetResourceIfReady
//   manager.KickScheduler();                                      // the main loop, once a turn
//   manager.Shutdown(system);                                     // stops, unloads, frees

#include "engine/core/object/hash_index.h"
#include "engine/core/resource/resource_entry.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace platform::os {
class Event;
}

namespace jxgl {
class IMemoryAllocator;
class IInputStream;
class CZlibWorkerInputStream;
}

namespace quon {

class CQuonSystem;
class CTaskContext;
class CResourceTable;
class CResourceSchedulerThread;
class IObjectFiles;
class IFileErrorCallback;
class IResourceInformationSectionDataAnalyzer;
/// The package analyzer the manager is given (the object system's older name for it).
using CPackageSectionAnalyzer = IResourceInformationSectionDataAnalyzer;

/// One resource of a table build: its name hash, type hash and the package / storage bits of
/// its control word (bits 24..29; the count bits are ignored).
struct SResourceTableRecord {
    std::uint32_t nameHash = 0;
    std::uint32_t typeHash = 0;
    std::uint32_t controlBits = 0;
};

/// What the build of the resource table needs besides the packages.
struct SResourceBuildSettings {
    std::uint32_t schedulerStackSize = 65536;  ///< bytes asked for the scheduler thread
    std::int32_t schedulerPriority = 3;        ///< priority index 0..6 of the scheduler thread
    std::int32_t zlibWorkers = 2;              ///< "zlib_worker" threads when a record needs them
    const std::uint32_t* preloadTypes = nullptr;  ///< type hashes whose resources load at once
    std::uint32_t preloadCount = 0;
    std::uint32_t option = 0;                  ///< option word of the scheduler record
    /// Longest the build waits for the scheduler thread to report itself alive (ms).
    std::uint32_t startTimeoutMs = 10000;
};

/// The resource manager embedded in the system object.
class CResourceManager {
public:
    /// Flag-word bits.
    static constexpr std::uint32_t kSourceCountMask = 0x1Fu;         ///< bits 0..4: package slots
    static constexpr std::uint32_t kRingService = 0x00800000u;       ///< bit 23
    static constexpr std::uint32_t kStopRequest = 0x01000000u;       ///< bit 24
    static constexpr std::uint32_t kSchedulerAlive = 0x02000000u;    ///< bit 25
    static constexpr std::uint32_t kSchedulerAwake = 0x04000000u;    ///< bit 26
    static constexpr std::uint32_t kRequestPending = 0x08000000u;    ///< bit 27
    static constexpr std::uint32_t kReleasePending = 0x10000000u;    ///< bit 28
    static constexpr std::uint32_t kShuttingDown = 0x20000000u;      ///< bit 29
    static constexpr std::uint32_t kSourcesSettingUp = 0x40000000u;  ///< bit 30
    static constexpr std::uint32_t kLoadFailed = 0x80000000u;        ///< bit 31
    /// At most this many packages.
    static constexpr std::uint32_t kMaxSources = 16;

    /// An empty manager: no table, no sources, the asynchronous limit 2^31 - 1.
    explicit CResourceManager(std::uint32_t setupValue);
    /// Frees what Shutdown did not.
    ~CResourceManager();
    CResourceManager(const CResourceManager&) = delete;
    CResourceManager& operator=(const CResourceManager&) = delete;

    // --- set-up and teardown ---
    /// Prepares `count` package slots (at most 16; more is refused and leaves the manager
    /// empty); sets the slot count and bit 30.
    bool SetSources(CQuonSystem* system, std::uint32_t count, CPackageSectionAnalyzer* analyzer,
                    const char* fallbackRoot, const char* const* rootList);
    /// The files packages and payloads are read through. Without one, AddPackage reads through
    /// the system's engine file system. The caller keeps it alive until Shutdown.
    void SetObjectFiles(IObjectFiles* files) { m_files = files; }
    IObjectFiles* GetObjectFiles() const { return m_files; }
    /// Told about every package or loose file that cannot be opened (may be null).
    void SetMissingFileCallback(IFileErrorCallback* callback) { m_missingFile = callback; }
    /// Opens the package at `path` (read access | `access`, `share`) and checks its source header,
    /// then records it in the first free slot. False unless sources are being set up, when no
    /// slot is free, the path is empty or the package cannot be opened or is not a package.
    bool AddPackage(CQuonSystem* system, const char* path, std::uint32_t access, std::uint32_t share);
    /// The whole build over the opened packages: reads their records into the table, takes
    /// one reference on each resource of a preload type, makes the zlib workers when a record
    /// needs them, starts the scheduler thread and waits until it runs; in development mode
    /// also loads every name database and waits for each. False (the manager keeps its
    /// sources, nothing else) when sources are not being set up or any step fails.
    bool Build(CQuonSystem* system, const SResourceBuildSettings& settings);
    /// Lays the table out for `count` resources (one block: index nodes and entry lines,
    /// bitmaps, rings) and clears bit 30. False when a table exists, a name hash repeats or
    /// is 0 or 0xFFFFFFFF, or memory is short (the manager is then unchanged).
    bool BuildTable(CQuonSystem* system, const SResourceTableRecord* records, std::uint32_t count);
    /// Drops the preload references, stops the scheduler once the rings are empty, releases
    /// every object still loaded, frees the table and the sources and resets the flags.
    void Shutdown(CQuonSystem* system);

    // --- lookups ---
    /// The position of `nameHash` in the table, or 0xFFFFFFFF.
    std::uint32_t FindIndexByHash(std::uint32_t nameHash) const;
    /// Resources in the table.
    std::uint32_t GetEntryCount() const { return m_index.count; }
    /// The entry at `position`, or null beyond the table.
    CResourceHeader* GetEntry(std::uint32_t position) const;
    /// The name hash of an entry of the table; 0xFFFFFFFF for an address outside it.
    std::uint32_t GetEntryNameHash(const CResourceHeader* entry) const;

    // --- requests and releases ---
    /// Sets the id's requested bit, queues the id on the request ring, sets bit 27.
    void MarkRequested(CResourceHeader* entry);
    /// Clears the id's requested bit, queues the id on the release ring, sets bit 28.
    void MarkReleased(CResourceHeader* entry);
    /// When request or release work is pending and the scheduler is not awake, signals its
    /// wake event and answers true; false otherwise.
    bool KickScheduler();
    /// Same as KickScheduler (the object system's name for it).
    bool WakeScheduler() { return KickScheduler(); }

    // --- the scheduler's side (resource_scheduler.cpp) ---
    /// Claims the ring service (bit 23) when it is free and work is pending.
    bool TryBeginService();
    /// Serves both rings (releases first) until no work is pending; `context` is the running
    /// task on a worker, or null on the scheduler thread. False when another servicer was
    /// active or nothing was pending.
    bool ServiceRings(CQuonSystem* system, CTaskContext* context);
    /// Loads the entry `id` (its busy bit is set by the caller): opens its record, decodes its
    /// properties and has its type create the object. 1 when created here, 2 when an
    /// asynchronous create task was queued, 0 on failure.
    int LoadResource(CQuonSystem* system, CTaskContext* context, std::uint32_t id);
    /// Has the entry's type create the object from `stream` (the payload after the
    /// extension); stores object and generation. A stored payload that is also in memory is
    /// handed over as `memoryBlock` with the payload at `payloadOffset`. True when the type
    /// made an object.
    bool CreateResourceObject(CQuonSystem* system, CResourceHeader* entry, const void* recordHeader,
                              jxgl::IInputStream* stream, CTaskContext* context, bool allowWorkers,
                              const void* memoryBlock = nullptr, std::uint64_t payloadOffset = 0);
    /// Takes the entry's object away and hands it to its type's Release.
    void UnloadResource(CQuonSystem* system, std::uint32_t id);
    /// Sets bit 24: the scheduler thread leaves its loop at its next wake.
    void RequestSchedulerStop() { m_flags.fetch_or(kStopRequest, std::memory_order_acq_rel); }
    /// The thread's own flag changes (bits 25, 26; clearing 24..26 at its end).
    void SetFlagBits(std::uint32_t bits) { m_flags.fetch_or(bits, std::memory_order_acq_rel); }
    void ClearFlagBits(std::uint32_t bits) { m_flags.fetch_and(~bits, std::memory_order_acq_rel); }
    /// The scheduler thread record (null while none runs).
    const CResourceSchedulerThread* GetSchedulerThread() const { return m_thread; }
    /// The table of the last Build (null before).
    CResourceTable* GetTable() const { return m_table; }
    /// Asynchronous creates in flight and their limit.
    std::int64_t GetAsyncLoads() const { return m_asyncLoads.load(std::memory_order_acquire); }
    void SetAsyncLimit(std::int64_t limit) { m_asyncLimit = limit; }
    /// Whether zlib worker threads were made for this table.
    bool HasZlibWorkers() const { return m_zlibWorkers != nullptr; }

    /// The event the scheduler thread sleeps on (null: none yet).
    void SetSchedulerWakeEvent(platform::os::Event* event) { m_wakeEvent.store(event, std::memory_order_release); }
    /// Takes the oldest id off the request ring; false when the ring is empty.
    bool TakeRequest(std::uint32_t& id);
    /// Takes the oldest id off the release ring; false when the ring is empty.
    bool TakeRelease(std::uint32_t& id);
    /// Whether the id's bit is set in the requested / loaded / busy word.
    bool IsRequested(std::uint32_t id) const { return TestBit(id, 0); }
    bool IsLoaded(std::uint32_t id) const { return TestBit(id, 1); }
    bool IsBusy(std::uint32_t id) const { return TestBit(id, 2); }
    /// Marks the entry's load under way (busy bit set).
    void BeginLoad(CResourceHeader* entry);
    /// Publishes the loaded data, sets the loaded bit, clears busy.
    void FinishLoad(CResourceHeader* entry, void* data, std::int32_t generation);
    /// Forgets the entry's data and clears its loaded bit (the data's owner releases it).
    void FinishUnload(CResourceHeader* entry);
    /// Records a failed load: every wait gives up until Shutdown.
    void MarkLoadFailed() { m_flags.fetch_or(kLoadFailed, std::memory_order_acq_rel); }

    /// The flag word (bits above).
    std::uint32_t GetFlags() const { return m_flags.load(std::memory_order_acquire); }
    /// The package slots counted in bits 0..4.
    std::uint32_t GetSourceCount() const { return GetFlags() & kSourceCountMask; }
    /// The path recorded in package slot `slot` (empty when free).
    const std::string& GetPackagePath(std::uint32_t slot) const { return m_packagePaths[slot]; }

private:
    bool TestBit(std::uint32_t id, std::uint32_t word) const;
    std::atomic<std::uint32_t>& BitmapWord(std::uint32_t id, std::uint32_t word) const;
    friend class CAsyncResourceLoadTask;

    void Push(std::atomic<std::uint32_t>* ring, std::atomic<std::uint32_t>& writeCounter, std::uint32_t id);
    void ProcessRequest(CQuonSystem* system, CTaskContext* context, std::uint32_t id);
    void ProcessRelease(CQuonSystem* system, std::uint32_t id);
    // Compares every group's requested and loaded words and acts on the ids that differ.
    void RescanBitmaps(CQuonSystem* system, CTaskContext* context);
    void ClearBit(std::uint32_t id, std::uint32_t word);
    void SetBit(std::uint32_t id, std::uint32_t word);
    bool FinishBuild(CQuonSystem* system, const SResourceBuildSettings& settings);
    void StopScheduler(CQuonSystem* system);
    void CloseSources();
    bool Pop(std::atomic<std::uint32_t>* ring, std::atomic<std::uint32_t>& readCounter, std::uint32_t& id);
    void FreeTable(CQuonSystem* system);

    CHashIndex m_index;                       // 32-byte items: the entries
    void* m_tableMemory = nullptr;            // index, entries, bitmaps and rings in one block
    jxgl::IMemoryAllocator* m_tableAllocator = nullptr;
    IResourceInformationSectionDataAnalyzer* m_analyzer = nullptr;
    std::string m_packagePaths[kMaxSources];
    std::uint64_t m_packageFiles[kMaxSources] = {};
    IObjectFiles* m_files = nullptr;
    IObjectFiles* m_ownedFiles = nullptr;  // the engine file system's, made on first need
    IFileErrorCallback* m_missingFile = nullptr;
    CResourceTable* m_table = nullptr;
    CResourceSchedulerThread* m_thread = nullptr;
    jxgl::CZlibWorkerInputStream* m_zlibWorkers = nullptr;
    std::uint32_t* m_preload = nullptr;     // type hashes referenced by the build
    std::uint32_t m_preloadCount = 0;
    std::uint32_t m_option = 0;
    bool m_namesReferenced = false;         // development mode: the build referenced the name databases
    // Set when an id could not be queued (ring full) or was busy when serviced: the next
    // service compares the whole bitmaps, so nothing wanted is ever lost.
    std::atomic<bool> m_rescan{false};
    const char* m_fallbackRoot = nullptr;
    const char* const* m_rootList = nullptr;
    std::atomic<std::uint32_t>* m_bitmaps = nullptr;
    std::atomic<std::uint32_t>* m_requestRing = nullptr;
    std::atomic<std::uint32_t>* m_releaseRing = nullptr;
    std::uint32_t m_ringSize = 0;
    std::atomic<platform::os::Event*> m_wakeEvent{nullptr};  // read by every kicking thread
    std::uint32_t m_setupValue = 0;
    std::atomic<std::uint32_t> m_flags{0};
    std::atomic<std::int64_t> m_asyncLoads{0};
    std::int64_t m_asyncLimit = 0x7FFFFFFF;
    std::atomic<std::uint32_t> m_requestRead{0};
    std::atomic<std::uint32_t> m_requestWrite{0};
    std::atomic<std::uint32_t> m_releaseRead{0};
    std::atomic<std::uint32_t> m_releaseWrite{0};
};

} // namespace quon
