// The core services: creation (from an allocator or inside a caller's block), adoption of
// existing services, the time counter and the final tear-down.
//
// Creation and destruction are serialised by one process-wide lock, and the global pointer
// is atomic: a Create racing with the final release of the old services either adds a
// reference to services that are still alive or makes new ones, never revives a dying one.

#include "engine/core/services/core_services.h"

#include "platform/base/log.h"
#include "platform/os/system/time.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <new>
#include <string>

namespace jxgl {

namespace {

// Release on publish, acquire on read: a thread that sees the pointer sees the object built.
std::atomic<CCoreServices*> g_services{nullptr};
// The installed hooks; read when services are made and torn down.
std::atomic<const SFileSystemHooks*> g_fileSystemHooks{nullptr};
std::atomic<SProcessorFlags (*)()> g_processorQuery{nullptr};
// Whether GetTimeCounter reads the performance counter: the flag of the services that are
// published, false while there are none. Kept apart from the object so that reading the
// counter never touches services that another thread may be tearing down.
std::atomic<bool> g_usePerformanceCounter{false};

platform::os::CriticalSection& CreationLock() {
    static platform::os::CriticalSection lock;
    return lock;
}

void LogWarning(const std::string& text) {
    platform::Log(platform::LogLevel::Warning, "core services: " + text);
}

// Linux has no processor identification to ask for a time-stamp counter; the platform's
// monotonic performance counter is what stands in for it.
SProcessorFlags QueryProcessor() {
    if (auto* query = g_processorQuery.load(std::memory_order_acquire)) return query();
    SProcessorFlags flags;
    flags.identificationAvailable = true;
    flags.timeStampCounter = platform::os::GetPerformanceFrequency() > 0;
    return flags;
}

// Milliseconds since the first call: the low-resolution counter. Wall time, not processor
// time, so that it keeps counting while the process sleeps.
int64_t ProcessClockMilliseconds() {
    using Clock = std::chrono::steady_clock;
    static const Clock::time_point start = Clock::now();
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

} // namespace

static_assert(sizeof(CCoreServices) <= CCoreServices::kBlockFootprint,
              "the services must fit the part of the block reserved for them");

CCoreServices* EngineServices() { return g_services.load(std::memory_order_acquire); }

void SetFileSystemHooks(const SFileSystemHooks* hooks) {
    g_fileSystemHooks.store(hooks, std::memory_order_release);
}

void CCoreServices::SetProcessorQuery(SProcessorFlags (*query)()) {
    g_processorQuery.store(query, std::memory_order_release);
}

int64_t GetTimeCounter() {
    if (g_usePerformanceCounter.load(std::memory_order_relaxed)) return platform::os::GetPerformanceCounter();
    return ProcessClockMilliseconds();
}

CCoreServices::CCoreServices() : m_embeddedHeap(m_allocatorLock) {}

CCoreServices::~CCoreServices() = default;

// The existing services with one more reference, or null when there are none (or they are
// already on their way out: a count of 0 is never raised again).
CCoreServices* CCoreServices::AddRefExisting() {
    CCoreServices* services = EngineServices();
    if (services == nullptr) return nullptr;
    std::lock_guard<platform::os::CriticalSection> hold(services->m_globalLock);
    if (services->m_refCount <= 0) return nullptr;
    ++services->m_refCount;
    return services;
}

CCoreServices* CCoreServices::Adopt(CCoreServices* services) {
    g_services.store(services, std::memory_order_release);
    g_usePerformanceCounter.store(services->UsesPerformanceCounter(), std::memory_order_relaxed);
    services->AddRef();
    return services;
}

CCoreServices* CCoreServices::Create(IMemoryAllocator* allocator, const SFileSystemSettings* settings) {
    std::lock_guard<platform::os::CriticalSection> creating(CreationLock());
    if (CCoreServices* existing = AddRefExisting()) return existing;
    if (settings != nullptr && settings->services != nullptr) return Adopt(settings->services);
    if (allocator == nullptr) {
        LogWarning("no allocator given");
        return nullptr;
    }
    if (!allocator->IsThreadSafe()) {
        LogWarning("the allocator is not thread-safe; refused");
        return nullptr;
    }
    void* memory = allocator->AllocateAligned(sizeof(CCoreServices), alignof(CCoreServices), kAllocTag);
    if (memory == nullptr) {
        LogWarning("no memory for the services object");
        return nullptr;
    }
    auto* services = new (memory) CCoreServices();
    services->InitializeTimeCounter();
    g_services.store(services, std::memory_order_release);
    g_usePerformanceCounter.store(services->UsesPerformanceCounter(), std::memory_order_relaxed);
    services->m_allocator = allocator;
    return services->Initialize(nullptr, 0, settings != nullptr ? *settings : SFileSystemSettings{});
}

CCoreServices* CCoreServices::CreateInBlock(void* block, std::size_t size, const SFileSystemSettings* settings) {
    std::lock_guard<platform::os::CriticalSection> creating(CreationLock());
    if (settings != nullptr && settings->services != nullptr) {
        g_services.store(settings->services, std::memory_order_release);
        g_usePerformanceCounter.store(settings->services->UsesPerformanceCounter(), std::memory_order_relaxed);
    }
    if (CCoreServices* existing = AddRefExisting()) return existing;
    if (block == nullptr || size <= kBlockFootprint) {
        LogWarning("a block of " + std::to_string(size) + " bytes cannot hold the services");
        return nullptr;
    }
    const uintptr_t start = reinterpret_cast<uintptr_t>(block);
    const uintptr_t place = (start + size - kBlockFootprint) & ~uintptr_t{alignof(CCoreServices) - 1};
    if (place < start) {
        LogWarning("the block is too small to align the services object");
        return nullptr;
    }
    auto* services = new (reinterpret_cast<void*>(place)) CCoreServices();
    services->InitializeTimeCounter();
    g_services.store(services, std::memory_order_release);
    g_usePerformanceCounter.store(services->UsesPerformanceCounter(), std::memory_order_relaxed);
    services->m_allocator = &services->m_embeddedHeap;
    return services->Initialize(block, place - start, settings != nullptr ? *settings : SFileSystemSettings{});
}

// Runs before the services are published, so the flag published with them is final.
void CCoreServices::InitializeTimeCounter() {
    const SProcessorFlags processor = QueryProcessor();
    m_identificationAvailable = processor.identificationAvailable ? 1 : 0;
    m_timeStampCounter = (processor.identificationAvailable && processor.timeStampCounter) ? 1 : 0;
    const int64_t frequency = m_timeStampCounter != 0 ? platform::os::GetPerformanceFrequency() : 0;
    if (frequency > 0) {
        m_counterFrequency = frequency;
        m_usePerformanceCounter = 1;
    } else {
        m_counterFrequency = 1000;
        m_usePerformanceCounter = 0;
    }
}

CCoreServices* CCoreServices::Initialize(void* block, std::size_t size, const SFileSystemSettings& settings) {
    if (block != nullptr && size != 0) {
        // The heap refuses (logged) a front part too small for its list heads and one block;
        // the services then run with an empty heap and every allocation fails cleanly.
        if (!m_embeddedHeap.Initialize(block, size, 4, 4, 16)) {
            LogWarning("the block leaves no room for the engine heap");
        }
    }
    InitRefCount(1);

    if (settings.flags == 0) return this;
    const SFileSystemHooks* hooks = g_fileSystemHooks.load(std::memory_order_acquire);
    if (hooks == nullptr || hooks->getWorkMemorySize == nullptr || hooks->create == nullptr) {
        platform::Log(platform::LogLevel::Info, "core services: no file system module; running without one");
        return this;
    }
    const uint64_t workSize = hooks->getWorkMemorySize(settings);
    void* work = m_allocator->Allocate(workSize, kAllocTag);
    int32_t result = -1;
    if (work != nullptr) result = hooks->create(*this, settings, work, workSize, &m_fileSystem);
    if (result != 0) {
        LogWarning(work == nullptr ? "no memory for the file system"
                                   : "the file system could not be made (" + std::to_string(result) + ")");
        m_fileSystem = nullptr;
        m_allocator->Free(work);
        Release();  // the only reference: tears the services down and clears the global pointer
        return nullptr;
    }
    m_fileSystemHooks = hooks;
    return this;
}

void CCoreServices::OnFinalRelease() { Destroy(); }

void CCoreServices::Destroy() {
    // The file system may still release OS objects, which count under this object's lock:
    // it goes first, while the services are still the global ones.
    if (m_fileSystem != nullptr) {
        void* work = m_fileSystemHooks->destroy != nullptr ? m_fileSystemHooks->destroy(m_fileSystem) : nullptr;
        m_fileSystem = nullptr;
        m_allocator->Free(work);
    }
    {
        std::lock_guard<platform::os::CriticalSection> creating(CreationLock());
        CCoreServices* self = this;
        if (g_services.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel)) {
            g_usePerformanceCounter.store(false, std::memory_order_relaxed);
        }
    }
    {
        std::lock_guard<platform::os::CriticalSection> hold(m_allocatorLock);
        m_embeddedHeap.Detach();
    }
    IMemoryAllocator* allocator = m_allocator;
    const bool inBlock = IsInBlock();
    this->~CCoreServices();
    // Services inside a caller's block leave the memory to the caller.
    if (!inBlock) allocator->Free(this);
}

} // namespace jxgl
