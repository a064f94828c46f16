#pragma once
// The core services: the one process-wide object through which engine subsystems reach the
// operating system. It owns the engine allocator every services-made object comes from, the
// global lock that guards every COsObject reference count, the allocator lock of its
// embedded heap, the engine file system (when one is made) and the time counter.
//
// Start-up places the services inside a memory block it supplies; the front of the block
// becomes the embedded, lock-guarded engine heap:
//
//   jxgl::CCoreServices* services = jxgl::CCoreServices::CreateInBlock(block, size, &settings);
//   CLockObject* lock = jxgl::CreateLockObject(services);
//   int64_t t0 = jxgl::GetTimeCounter();       // ticks of services->GetCounterFrequency()
//   ...
//   services->Release();                       // the last release tears everything down
//
// Every later Create / CreateInBlock answers the same object with one more reference.
// jxgl::EngineServices() reads the process-wide pointer (null before creation and after the
// final release).

#include "engine/core/memory/locked_memory_allocator.h"
#include "engine/core/services/resource_base.h"
#include "platform/os/sync/critical_section.h"

#include <cstddef>
#include <cstdint>

namespace jxgl {

class CCoreServices;
class CFileSystem;
class CLockObject;
class CThread;

/// The file-system settings record. The services read only `flags` (non-zero: make a file
/// system) and `services` (existing services to adopt); the rest belongs to the file system.
struct SFileSystemSettings {
    uint32_t flags = 0x20007;            ///< 0: no file system
    int32_t handleCount = 5;             ///< handle slots and file entries
    int32_t mountCount = 0;              ///< mount records (one more for the current drive, bit 17)
    int32_t threadPriority = 1;          ///< Win32 priority of the device threads, -2..2
    int32_t blockCacheBytes = 0;         ///< memory of the block read cache (bit 19)
    int32_t reservedCount = 0;           ///< entries of the reserved table (bit 20)
    CCoreServices* services = nullptr;   ///< services to adopt instead of making new ones
};
static_assert(sizeof(SFileSystemSettings) == 32, "the settings record is 32 bytes");

/// How the services make and unmake their file system. The file-system module installs its
/// hooks with SetFileSystemHooks; without them the services run with no file system.
struct SFileSystemHooks {
    /// Bytes of work memory the file system needs for `settings`.
    uint64_t (*getWorkMemorySize)(const SFileSystemSettings& settings) = nullptr;
    /// Builds the file system in `memory`; 0 on success, any other value is an error.
    int32_t (*create)(CCoreServices& services, const SFileSystemSettings& settings, void* memory,
                      uint64_t size, CFileSystem** fileSystem) = nullptr;
    /// Tears the file system down and answers the work memory it was given.
    void* (*destroy)(CFileSystem* fileSystem) = nullptr;
};

/// Installs the file-system hooks (null removes them). Call before the services are made.
void SetFileSystemHooks(const SFileSystemHooks* hooks);

/// What the processor reports, as far as the services care.
struct SProcessorFlags {
    bool identificationAvailable = false;  ///< processor identification can be asked
    bool timeStampCounter = false;         ///< a high-resolution counter is present
};

/// The process-wide core services (null before creation and after the final release).
CCoreServices* EngineServices();

/// The engine's time counter: ticks of EngineServices()->GetCounterFrequency(); 1000 ticks
/// per second when the services have no high-resolution counter (or do not exist). Safe on
/// any thread, also while services are made or torn down.
int64_t GetTimeCounter();

/// The process-wide object of the engine core services.
class CCoreServices final : public COsObject {
public:
    /// Bytes at the end of a caller's block that CreateInBlock uses for the services; a block
    /// of this size or less is refused.
    static constexpr std::size_t kBlockFootprint = 280;
    /// The tag of every allocation the services make.
    static constexpr SAllocTag kAllocTag{2, 0, nullptr};

    /// The existing services with one more reference, the services named by `settings`, or
    /// new services allocated from `allocator` (which must be thread-safe). Null on failure.
    static CCoreServices* Create(IMemoryAllocator* allocator, const SFileSystemSettings* settings);
    /// As Create, but new services live in the last kBlockFootprint bytes of the block and
    /// the rest of it becomes the embedded engine heap. Null when the block is too small.
    static CCoreServices* CreateInBlock(void* block, std::size_t size, const SFileSystemSettings* settings);

    /// Returns a lock object's memory (its final release).
    void FreeLockObject(CLockObject* lock);
    /// Returns a thread object's handles and memory (its final release).
    void FreeThreadObject(CThread* thread);

    /// The allocator every services-made object comes from.
    IMemoryAllocator* GetAllocator() const { return m_allocator; }
    /// The engine file system, or null when none was made.
    CFileSystem* GetFileSystem() const { return m_fileSystem; }
    /// Ticks per second of GetTimeCounter.
    int64_t GetCounterFrequency() const { return m_counterFrequency; }
    /// Whether GetTimeCounter reads the high-resolution counter.
    bool UsesPerformanceCounter() const { return m_usePerformanceCounter != 0; }
    /// The lock every COsObject count changes under; also the fallback lock of records that
    /// own no lock object of their own.
    platform::os::CriticalSection& GetGlobalLock() { return m_globalLock; }
    /// The lock of the embedded heap.
    platform::os::CriticalSection& GetAllocatorLock() { return m_allocatorLock; }
    /// Whether the engine allocator is the embedded heap (the services live in a caller's block).
    bool IsInBlock() const { return m_allocator == &m_embeddedHeap; }

    /// Replaces the processor query (null restores the real one); for tests of the paths a
    /// different processor would take. Affects services made afterwards.
    static void SetProcessorQuery(SProcessorFlags (*query)());

    /// Final release: CCoreServices::Destroy.
    void OnFinalRelease() override;

private:
    CCoreServices();
    ~CCoreServices() override;

    static CCoreServices* AddRefExisting();
    static CCoreServices* Adopt(CCoreServices* services);
    void InitializeTimeCounter();
    CCoreServices* Initialize(void* block, std::size_t size, const SFileSystemSettings& settings);
    void Destroy();

    uint32_t m_identificationAvailable = 0;
    uint32_t m_timeStampCounter = 0;
    uint32_t m_usePerformanceCounter = 0;
    int64_t m_counterFrequency = 1000;
    IMemoryAllocator* m_allocator = nullptr;
    // The locks come before the embedded heap, which keeps the address of its lock.
    platform::os::CriticalSection m_globalLock;
    platform::os::CriticalSection m_allocatorLock;
    CLockedMemoryAllocator m_embeddedHeap;
    CFileSystem* m_fileSystem = nullptr;
    const SFileSystemHooks* m_fileSystemHooks = nullptr;  // the hooks that made m_fileSystem
};

/// CCoreServices::CreateInBlock under the name engine set-up uses.
inline CCoreServices* CreateCoreServices(void* block, std::size_t size, const SFileSystemSettings* settings) {
    return CCoreServices::CreateInBlock(block, size, settings);
}

} // namespace jxgl
