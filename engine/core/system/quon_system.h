#pragma once
// CQuonSystem: the one central object of the object system. It owns the allocators the
// object system takes memory from, the type registry and the property layout index, the
// resource manager with its resource table, the object name table, the pointers to the
// renderer and the sound scene manager, and one 32-bit state word that orders all of it.
//
// Start-up and shutdown run on the main thread, in phases; a phase operation called out of
// its phase answers false and changes nothing:
//
//   quon::CQuonSystem system(setup);                  // state 0
//   system.BeginTypeRegistration(2048);               // bit 22: registry open
//   quon::RegisterTypeInfo(&system, hash, &typeInfo); // ... every type, in a fixed order
//   system.CloseTypeRegistration();                   // lookups by type hash work from now on
//   system.OpenPackages(8, analyzer, nullptr, nullptr);
//   system.AddPackage(path, 0, 0);                    // ... per package
//   system.BuildResourceIndex(16384);                 // the resource table
//   ...                                               // databases
//   system.Run(quon::MakeApplicationLoopParams(n));   // the main loop, until the graph ends
//   system.Shutdown();
//
// After the close, type lookups, resource lookups and object lookups run on any thread.
// The state word changes only through atomic read-modify-write operations; its lock bits
// are bit locks (engine/core/base/bit_lock.h).

#include "engine/core/object/hash_index.h"
#include "engine/core/resource/resource_manager.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace jxgl {
class IMemoryAllocator;
class CFileSystem;
}

namespace quon {

class CTaskContext;
class ITypeInfo;
class IObjectTypeInfo;
class CNameTable;
class CObjectHandle;
struct CObjectRecord;
struct PropertyDescriptor;
struct PropertyValueList;
class CDatabaseChain;
struct CEntryChain;
struct STaskSchedulerParams;
struct SMainLoopParams;
class CMainLoop;

/// What the system asks of its renderer. The application's renderer implements it; the
/// system only holds the pointer.
class CRendererBase {
public:
    /// Flush: advances the renderer's frame fence ring one step, or five when `full`.
    virtual void Flush(bool full) = 0;
    /// Takes the render lock without waiting; false when another thread holds it.
    virtual bool TryLockRender() = 0;
    /// Gives the render lock back.
    virtual void UnlockRender() = 0;
    /// Called once when type registration closes (the renderer looks its types up here).
    virtual void OnTypesRegistered(class CQuonSystem* system) = 0;

protected:
    ~CRendererBase() = default;
};

/// What the system asks of its sound scene manager. The sound object types' manager
/// implements it; the system only holds the pointer.
class CSoundSceneManagerBase {
public:
    /// Called once with the system when a run of the main loop ends (after the renderer
    /// has released its frame objects), on the main loop's thread.
    virtual void OnMainLoopEnded(class CQuonSystem* system) = 0;
    /// Advances the sound scene by one frame of `step` seconds (the frame graph's audio
    /// node); the base has nothing to advance.
    virtual void Update(CTaskContext* context, class CQuonSystem* system, float step) {
        (void)context, (void)system, (void)step;
    }

protected:
    ~CSoundSceneManagerBase() = default;
};

/// Bits of the system's state word.
enum : std::uint32_t {
    kStateDatabaseGenerationMask = 0x0000FFFFu,  ///< database generation (u16)
    kStateFrameHandOverLock = 0x00010000u,       ///< bit 16
    kStateDatabaseChainLock = 0x00020000u,       ///< bit 17
    kStateDatabaseLoading = 0x00040000u,         ///< bit 18
    kStateMainLoopEntered = 0x00080000u,         ///< bit 19
    kStateNoRebuildPause = 0x00100000u,          ///< bit 20
    kStateRunning = 0x00200000u,                 ///< bit 21: phase operations refuse
    kStateRegistrationOpen = 0x00400000u,        ///< bit 22
    kStatePackagesOpen = 0x00800000u,            ///< bit 23: packages opened, table not built
    kStatePauseRequested = 0x01000000u,          ///< bit 24
    kStatePauseLock = 0x02000000u,               ///< bit 25
    kStateStopping = 0x04000000u,                ///< bit 26
    kStateSchedulerLock = 0x08000000u,           ///< bit 27
    kStateKickLock = 0x10000000u,                ///< bit 28
    kStateRebuildRequested = 0x20000000u,        ///< bit 29
    kStateRebuildPause = 0x40000000u,            ///< bit 30
    kStateDisplayResetPending = 0x80000000u,     ///< bit 31
};

/// Configuration flags of the system.
enum : std::uint32_t {
    kConfigNamedResources = 0x80000000u,   ///< bit 31: name databases loaded and kept
    kConfigPropertyTables = 0x40000000u,   ///< bit 30: records carry their own property index
    kConfigRenderProfiling = 0x20000000u,  ///< bit 29
    kConfigTaskProfiling = 0x10000000u,    ///< bit 28
    kConfigAcceptForeignRecords = 0x08000000u,  ///< bit 27
};

/// Requester word of every allocation the object system makes.
inline constexpr std::uint32_t kObjectSystemRequester = 12393;

/// One item of the property layout index: a type's layout descriptors.
struct SLayoutIndexItem {
    std::uint32_t count = 0;
    const PropertyDescriptor* first = nullptr;
};
static_assert(sizeof(SLayoutIndexItem) == 16, "layout index items are 16 bytes");

/// Set-up values the system keeps for its users without acting on them: the objects the
/// engine set-up made beside it and its three flags and value, as given.
struct SSystemSetupExtras {
    void* scriptEnvironment = nullptr;  ///< the script environment
    void* extraObject = nullptr;        ///< an extra object (none in this program)
    void* actModuleSupport = nullptr;   ///< the act modules' model support object
    void* extra = nullptr;              ///< the set-up's last value (none in this program)
    std::uint8_t flagA = 0;
    std::uint8_t flagB = 0;
    std::uint8_t flagC = 0;
    std::uint32_t value = 0;
};

/// The set-up values the engine's system creation hands the system object.
struct SQuonSystemSetup {
    jxgl::IMemoryAllocator* mainAllocator = nullptr;    ///< records, registry, instances
    jxgl::IMemoryAllocator* secondAllocator = nullptr;  ///< scratch arrays, temporary memory
    jxgl::IMemoryAllocator* renderStateFallbackAllocator = nullptr;
    jxgl::IMemoryAllocator* extraAllocators[2] = {};    ///< the second is the frame kick's
    jxgl::CFileSystem* fileSystem = nullptr;            ///< packages and loose files
    CRendererBase* renderer = nullptr;
    CSoundSceneManagerBase* soundSceneManager = nullptr;
    void* profilerCounters = nullptr;
    std::uint8_t profilerCounterCount = 128;
    std::uint32_t configFlags = 0;
    std::uint32_t objectCapacity = 1024;  ///< names the object name table is sized for
    std::uint32_t resourceSetupValue = 0;
    /// Scheduler thread, zlib workers and preload list of the resource table build.
    SResourceBuildSettings resourceBuild;
    /// Kept as given (see SSystemSetupExtras).
    SSystemSetupExtras extras;
};

struct SProfilingHooks;

/// The object system's central object.
class CQuonSystem {
public:
    /// Stores the allocators, services and flags, sets both indexes up empty (64-byte nodes),
    /// constructs the resource manager and creates the object name table.
    explicit CQuonSystem(const SQuonSystemSetup& setup);
    // Both operations are defined in the class so that no source file owns the class's
    // table: every layer that checks an object's dynamic type finds it without linking the
    // system library.
    /// Operation 1. Releases nothing: Shutdown does the teardown.
    virtual ~CQuonSystem() = default;
    /// Operation 0: when a renderer exists and its render lock is free, flushes it (`full`)
    /// and gives the lock back; otherwise nothing.
    virtual void PumpRenderer(bool full) {
        if (m_renderer == nullptr || !m_renderer->TryLockRender()) return;
        m_renderer->Flush(full);
        m_renderer->UnlockRender();
    }

    CQuonSystem(const CQuonSystem&) = delete;
    CQuonSystem& operator=(const CQuonSystem&) = delete;

    // --- allocators and services ---
    jxgl::IMemoryAllocator* GetMainAllocator() const { return m_mainAllocator; }
    jxgl::IMemoryAllocator* GetSecondAllocator() const { return m_secondAllocator; }
    /// The allocator behind the temporary value buffers of database object creation.
    jxgl::IMemoryAllocator* GetValueBufferAllocator() const { return m_secondCopies[2]; }
    jxgl::IMemoryAllocator* GetRenderStateAllocator() const {
        return m_renderStateAllocator != nullptr ? m_renderStateAllocator : m_renderStateFallback;
    }
    /// The allocator of the main loop's frame kick (the second extra allocator; may be null).
    jxgl::IMemoryAllocator* GetFrameKickAllocator() const { return m_extraAllocators[1]; }
    jxgl::CFileSystem* GetFileSystem() const { return m_fileSystem; }
    CRendererBase* GetRenderer() const { return m_renderer; }
    CSoundSceneManagerBase* GetSoundSceneManager() const { return m_soundSceneManager; }
    CResourceManager& GetResourceManager() { return m_resourceManager; }

    // --- state ---
    /// The state word (atomic; see the kState... bits).
    std::atomic<std::uint32_t>& StateWord() { return m_state; }
    std::uint32_t GetState() const { return m_state.load(std::memory_order_acquire); }
    /// The configuration flags (kConfig...). Any thread may read them; the main loop sets the
    /// profiling bits 28 and 29 for the length of a run and restores them afterwards.
    std::uint32_t GetConfigFlags() const { return m_configFlags.load(std::memory_order_acquire); }
    void SetConfigFlags(std::uint32_t flags) { m_configFlags.store(flags, std::memory_order_release); }
    /// The profiling begin and end hooks task-graph work calls while configuration bit 28 is
    /// set (none: profiling scopes do nothing; see profiling_scope.h). The hooks must outlive
    /// the system's use of them.
    const SProfilingHooks* GetProfilingHooks() const { return m_profilingHooks.load(std::memory_order_acquire); }
    void SetProfilingHooks(const SProfilingHooks* hooks) { m_profilingHooks.store(hooks, std::memory_order_release); }
    /// Serial of the frame being built: 2 at creation, then 3 .. 255, 1, 2 (never 0).
    std::uint8_t GetFrameSerial() const { return m_frameSerial; }
    /// Moves the frame serial on and answers the new one.
    std::uint8_t AdvanceFrameSerial() {
        m_frameSerial = m_frameSerial == 255 ? 1 : static_cast<std::uint8_t>(m_frameSerial + 1);
        return m_frameSerial;
    }

    // --- type registry (type_registry.cpp) ---
    /// Opens the registry for `capacity` types. Refused when a registry was ever opened, or
    /// while it is open or the main loop runs, or when memory is short.
    bool BeginTypeRegistration(std::uint32_t capacity);
    /// Builds the registry index (and with property tables the layout index), clears bit 22
    /// and tells the renderer. Refused unless the registry is open and the loop not running.
    bool CloseTypeRegistration();
    /// The type registered under `hash`, or null (always null before the close).
    ITypeInfo* GetTypeInfo(std::uint32_t hash) const;
    /// Same as GetTypeInfo.
    ITypeInfo* FindTypeInfo(std::uint32_t hash) const { return GetTypeInfo(hash); }
    /// Types registered so far (after the close: the registry's size).
    std::uint32_t GetTypeCount() const { return m_typeIndex.count; }
    /// The layout descriptors of an object type, or null when it has none (or no index).
    const SLayoutIndexItem* FindLayoutDescriptors(std::uint32_t typeHash) const;

    // --- packages and resources ---
    /// Opens the package list (at most 16). Refused when packages are already open or
    /// counted, or while the loop runs.
    bool OpenPackages(std::uint32_t packageCount, CPackageSectionAnalyzer* analyzer,
                      const char* fallbackRoot, const char* const* rootList);
    /// Opens one package through the resource manager's files (the engine file system unless
    /// a test gave others) with read access | `access` and `share`. Refused unless packages
    /// are open and the loop is not running, or when the file is missing or not a package.
    bool AddPackage(const char* path, std::uint32_t access, std::uint32_t share);
    /// Builds the resource table from the opened packages and starts the resource scheduler
    /// (settings from the set-up record, with `sizeValue` as the scheduler thread's stack
    /// size in bytes); clears bit 23 on success.
    bool BuildResourceIndex(std::uint32_t sizeValue);
    /// Gives up a package list that was opened but not built (a start-up that failed half
    /// way): closes its packages and clears bit 23, so nothing is built over them later and
    /// the analyzer may go. Nothing when no list is open.
    void AbandonPackages();
    /// The resource entry named `hash`, or null (hash 0 answers null without searching).
    CResourceHeader* FindResourceByHash(std::uint32_t hash) {
        return hash == 0 ? nullptr : m_resourceManager.GetEntry(m_resourceManager.FindIndexByHash(hash));
    }
    /// Creates the object of entry `key` of the object database loaded from `database` (an
    /// ObjectDatabaseFile resource): follows the entry's references, merges their values and
    /// creates it; with named resources the database's binding name database supplies its
    /// name record. Null when the database is not ready, the key is absent or creation fails.
    CObjectRecord* CreateObjectFromResource(CTaskContext* context, CResourceHeader* database, std::uint32_t key);
    /// The chain of loaded databases, drained by Shutdown before the resource manager stops
    /// (its owner keeps it alive until then; null: none).
    void SetDatabaseChain(CDatabaseChain* chain) { m_databaseChain = chain; }
    CDatabaseChain* GetDatabaseChain() const { return m_databaseChain; }
    /// The set-up values kept for the system's users (the act-module support object among them).
    const SSystemSetupExtras& GetSetupExtras() const { return m_setupExtras; }

    // --- objects (object_record.cpp) ---
    /// Creates an object of `type` from `values`: `Create` when `argument` is 0, else
    /// `CreateWithArgument`. The new record holds one reference and one user; null on failure.
    CObjectRecord* CreateObject(CTaskContext* context, IObjectTypeInfo* type,
                                const PropertyValueList* values, std::uint64_t argument);
    /// One value for the type's first property.
    CObjectRecord* CreateObjectWithValue(CTaskContext* context, std::uint32_t value, IObjectTypeInfo* type);
    /// CreateObjectWithValue with TypeInfo::Object::System::RenderGraph; null when unregistered.
    CObjectRecord* CreateRenderGraphObject(CTaskContext* context, std::uint32_t value);
    /// CreateObjectWithValue with TypeInfo::Object::System::TaskGraph; null when unregistered.
    CObjectRecord* CreateTaskGraphObject(CTaskContext* context, std::uint32_t value);
    /// TypeInfo::Object::System::SceneDatabase with its first two properties: the file name
    /// hash and the flags word.
    CObjectRecord* CreateSceneDatabaseObject(CTaskContext* context, std::uint32_t fileNameHash,
                                             std::uint32_t flags);
    /// The handle registered under `nameHash` with one lookup reference taken, or null
    /// (hash 0 answers null without locking). Give it back with ReleaseObjectHandle.
    CObjectHandle* FindObject(CTaskContext* context, std::uint32_t nameHash);
    /// The object name table (null after shutdown) and its reader/writer word.
    CNameTable* GetNameTable() const { return m_nameTable; }
    std::atomic<std::int32_t>& NameTableLock() { return m_nameTableLock; }

    // --- main loop (quon_system_run.h) ---
    /// Runs the system's main loop on the calling thread until the frame graph has finished
    /// (see CMainLoop::Run); returns at once outside its phase.
    void Run(const SMainLoopParams& params);
    /// The system's main loop: its render-job hand-over, frame kick, quit and rebuild.
    CMainLoop& MainLoop() { return *m_mainLoop; }

    // --- run state and teardown ---
    /// False, changing nothing, while the loop runs (bit 21); otherwise clears bit 19.
    bool ReleaseRunState();
    /// Tears the system down: builds a half-built resource table, closes an open registry,
    /// shuts the resource manager down, detaches every type, frees the indexes and the name
    /// table, and flushes the renderer.
    void Shutdown();

private:
    friend bool RegisterTypeInfo(CQuonSystem* system, std::uint32_t hash, ITypeInfo* type);

    // Sets `bits` of the state word when none of `refuse` is set; false otherwise.
    bool SetStateBitsUnless(std::uint32_t bits, std::uint32_t refuse) {
        std::uint32_t state = m_state.load(std::memory_order_acquire);
        do {
            if ((state & refuse) != 0) return false;
        } while (!m_state.compare_exchange_weak(state, state | bits, std::memory_order_acq_rel));
        return true;
    }
    void ClearStateBits(std::uint32_t bits) { m_state.fetch_and(~bits, std::memory_order_acq_rel); }
    // Frees the type and layout indexes (type_registry.cpp).
    void FreeIndexes();
    // Builds the property layout index at the close; `hashes` is the registration scratch.
    void BuildLayoutIndex(std::uint32_t* hashes);

    jxgl::IMemoryAllocator* m_mainAllocator = nullptr;
    jxgl::IMemoryAllocator* m_secondAllocator = nullptr;
    jxgl::IMemoryAllocator* m_renderStateAllocator = nullptr;
    jxgl::IMemoryAllocator* m_secondCopies[3] = {};
    jxgl::IMemoryAllocator* m_renderStateFallback = nullptr;
    jxgl::IMemoryAllocator* m_extraAllocators[2] = {};
    jxgl::CFileSystem* m_fileSystem = nullptr;
    // While the registry is open: capacity hashes followed by capacity type-info pointers.
    void* m_registrationScratch = nullptr;
    CRendererBase* m_renderer = nullptr;
    CSoundSceneManagerBase* m_soundSceneManager = nullptr;
    void* m_profilerCounters = nullptr;
    CHashIndex m_typeIndex;         // 8-byte items: ITypeInfo*
    CHashIndex m_layoutIndex;       // 16-byte items: SLayoutIndexItem
    void* m_typeIndexMemory = nullptr;
    void* m_layoutIndexMemory = nullptr;
    std::uint8_t m_frameSerial = 2;
    std::uint8_t m_profilerCounterCount = 128;
    std::atomic<std::uint32_t> m_state{0};
    std::atomic<std::uint32_t> m_configFlags{0};
    std::atomic<const SProfilingHooks*> m_profilingHooks{nullptr};
    SResourceBuildSettings m_resourceBuild;
    CDatabaseChain* m_databaseChain = nullptr;
    CResourceManager m_resourceManager;
    CNameTable* m_nameTable = nullptr;
    std::atomic<std::int32_t> m_nameTableLock{0};
    SSystemSetupExtras m_setupExtras;
    // Last, so it goes first: its hand-over refers to the state word and the allocators.
    struct SMainLoopDeleter {
        void operator()(CMainLoop* loop) const;  // quon_system.cpp, where the loop is complete
    };
    std::unique_ptr<CMainLoop, SMainLoopDeleter> m_mainLoop;
};

/// The system's task scheduler settings: the processors less two workers (at least one),
/// 256 KiB stacks, priority index 1.
void InitTaskSchedulerParams(STaskSchedulerParams* params);

/// Clears every field of an entry chain so it can be used for a new creation.
void ClearObjectCreateParams(CEntryChain* chain);

/// Registers `type` under `hash` (the hash passed in is the one that counts). Refusals, each
/// answering false and changing nothing: registry not open or loop running; registry full;
/// hash 0xFFFFFFFF (reserved); a parentless type that is not the root "TypeInfo"; a hash
/// already registered; the type's Attach refusing.
bool RegisterTypeInfo(CQuonSystem* system, std::uint32_t hash, ITypeInfo* type);

} // namespace quon
