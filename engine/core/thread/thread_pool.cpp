// The thread pool: workers made by the named-thread factory, a job ring guarded by a lock
// object, and the idle-flag handshake that lets a post wake exactly one sleeping worker.
//
// A worker sets its idle flag under the ring lock before it sleeps on its wake event; a
// poster queues under the same lock and looks at the idle flags after leaving it. So either
// the worker finds the new entry before it sleeps, or the poster sees it idle and sets its
// event, which (auto-reset) keeps the signal until the worker waits.

#include "engine/core/thread/thread_pool.h"

#include "engine/core/services/core_services.h"
#include "engine/core/services/lock_object.h"
#include "engine/core/thread/named_thread.h"
#include "platform/base/log.h"
#include "platform/os/sync/event.h"
#include "platform/os/system/time.h"

#include <new>
#include <string>

namespace jxgl {

struct CThreadPool::SThreadRecord {
    CThreadPool* pool = nullptr;
    CThread* thread = nullptr;
    std::atomic<int32_t> idle{1};  // 1 while the worker waits on its event
    std::atomic<int32_t> stop{0};  // set once, before the final wake
};

struct CThreadPool::SJobEntry {
    IThreadPoolJob* job = nullptr;
    std::atomic<int32_t>* toFinish = nullptr;
};

// Changed only under `lock`; `readIndex` and `count` are atomics because WaitAll reads them
// without it. The entries follow the header.
struct CThreadPool::SJobRing {
    CLockObject* lock = nullptr;
    uint32_t capacity = 0;
    std::atomic<uint32_t> readIndex{0};
    std::atomic<uint32_t> count{0};

    SJobEntry* Entries() { return reinterpret_cast<SJobEntry*>(this + 1); }
};

namespace {

void LogPool(platform::LogLevel level, const std::string& text) {
    platform::Log(level, "thread pool: " + text);
}

} // namespace

CThreadPool* CreateThreadPool(IMemoryAllocator* allocator, uint32_t capacity, const SThreadPoolSettings& settings) {
    if (capacity == 0) {
        // A ring that can hold nothing would make every post wait for ever.
        LogPool(platform::LogLevel::Error, "refused: a job ring of 0 entries");
        return nullptr;
    }
    if (allocator == nullptr) {
        CCoreServices* services = EngineServices();
        allocator = services != nullptr ? services->GetAllocator() : nullptr;
    }
    if (allocator == nullptr) {
        LogPool(platform::LogLevel::Error, "refused: no allocator and no core services");
        return nullptr;
    }
    void* memory = allocator->AllocateAlignedZeroed(sizeof(CThreadPool), alignof(CThreadPool),
                                                    CCoreServices::kAllocTag);
    if (memory == nullptr) return nullptr;
    auto* pool = new (memory) CThreadPool(allocator);
    pool->IncrementRefCount();
    if (!pool->Initialize(capacity, settings)) {
        pool->~CThreadPool();
        allocator->Free(memory);
        return nullptr;
    }
    return pool;
}

bool CThreadPool::Initialize(uint32_t capacity, const SThreadPoolSettings& settings) {
    const uint32_t requested = settings.threadCount;
    const uint64_t bytes = uint64_t{requested} * sizeof(SThreadRecord) + sizeof(SJobRing) +
                           uint64_t{capacity} * sizeof(SJobEntry);
    m_block = m_allocator->AllocateAlignedZeroed(bytes, alignof(SThreadRecord), CCoreServices::kAllocTag);
    if (m_block == nullptr) {
        LogPool(platform::LogLevel::Error, "no memory for " + std::to_string(requested) + " workers and " +
                                               std::to_string(capacity) + " ring entries");
        return false;
    }
    auto* records = static_cast<SThreadRecord*>(m_block);
    for (uint32_t i = 0; i < requested; ++i) new (&records[i]) SThreadRecord();
    m_threads = records;
    m_ring = new (records + requested) SJobRing();
    for (uint32_t i = 0; i < capacity; ++i) new (&m_ring->Entries()[i]) SJobEntry();
    m_ring->capacity = capacity;
    m_ring->lock = CreateLockObject(EngineServices());
    if (m_ring->lock == nullptr) {
        LogPool(platform::LogLevel::Error, "the ring's lock object could not be made");
        m_allocator->Free(m_block);
        m_block = nullptr;
        return false;
    }
    StartThreads(settings, requested);
    return true;
}

void CThreadPool::StartThreads(const SThreadPoolSettings& settings, uint32_t requested) {
    uint32_t started = 0;
    for (; started < requested; ++started) {
        SThreadRecord& record = m_threads[started];
        const int32_t processor = settings.processors != nullptr ? settings.processors[started]
                                                                 : settings.firstProcessor + static_cast<int32_t>(started);
        record.pool = this;
        // The worker stays at its start gate, counted idle, until the first post wakes it.
        CThread* thread = CreateNamedThread(EngineServices(), &CThreadPool::ThreadPoolWorker, &record,
                                            settings.stackSize, settings.priorityIndex, processor, nullptr);
        if (thread == nullptr) break;
        record.thread = thread;
    }
    if (started < requested) {
        LogPool(platform::LogLevel::Warning, "started " + std::to_string(started) + " of " +
                                                 std::to_string(requested) + " workers");
    }
    m_threadCount = started;
}

uint32_t CThreadPool::GetCapacity() const { return m_ring != nullptr ? m_ring->capacity : 0; }

int32_t CThreadPool::SetJobCount(int32_t count) {
    m_toFinish.store(count);
    return m_toPost.exchange(count);
}

void CThreadPool::PostJob(IThreadPoolJob* job) {
    if (job == nullptr || m_threadCount == 0) {
        // No worker to hand it to (or nothing to run): done here, so the batch still ends.
        if (job == nullptr) LogPool(platform::LogLevel::Warning, "a null job was posted; counted as done");
        m_toPost.fetch_sub(1);
        if (job != nullptr) job->Run();
        m_toFinish.fetch_sub(1);
        return;
    }
    SJobRing& ring = *m_ring;
    ring.lock->Enter();
    while (ring.count.load() == ring.capacity) {
        ring.lock->Leave();
        platform::os::Sleep(0);
        ring.lock->Enter();
    }
    const uint32_t slot = (ring.readIndex.load() + ring.count.load()) % ring.capacity;
    ring.Entries()[slot] = SJobEntry{job, &m_toFinish};
    ring.count.fetch_add(1);
    ring.lock->Leave();
    m_toPost.fetch_sub(1);

    const uint32_t start = m_roundRobin.load();
    for (uint32_t k = 0; k < m_threadCount; ++k) {
        SThreadRecord& record = m_threads[(start + k) % m_threadCount];
        if (record.idle.load() != 0) {
            record.thread->Wake();
            const uint32_t next = start + 1;
            m_roundRobin.store(next >= m_threadCount ? 0 : next);
            break;
        }
    }
}

int32_t CThreadPool::WaitAll() {
    if (m_threadCount == 0) return m_toFinish.load();
    for (;;) {
        if (m_busy.load() == 0 && m_ring->count.load() == 0) {
            const int32_t left = m_toFinish.load();
            if (left <= 0) return left;
        }
        platform::os::Sleep(0);
    }
}

uint32_t CThreadPool::ThreadPoolWorker(CThread* thread, void* data) {
    auto* record = static_cast<SThreadRecord*>(data);
    CThreadPool* pool = record->pool;
    SJobRing& ring = *pool->m_ring;
    record->idle.store(0);
    if (record->stop.load() != 0) return 0;
    for (;;) {
        pool->m_busy.fetch_add(1);
        for (;;) {
            ring.lock->Enter();
            if (ring.count.load() == 0) {
                pool->m_busy.fetch_sub(1);
                record->idle.store(1);
                ring.lock->Leave();
                break;
            }
            const uint32_t index = ring.readIndex.load();
            const SJobEntry entry = ring.Entries()[index];
            ring.readIndex.store(index + 1 == ring.capacity ? 0 : index + 1);
            ring.count.fetch_sub(1);
            ring.lock->Leave();
            entry.job->Run();
            entry.toFinish->fetch_sub(1);
        }
        thread->WakeEvent().Wait(platform::os::INFINITE);
        record->idle.store(0);
        if (record->stop.load() != 0) return 0;
    }
}

void CThreadPool::StopThreads() {
    for (uint32_t i = 0; i < m_threadCount; ++i) {
        SThreadRecord& record = m_threads[i];
        record.stop.store(1);
        record.thread->Wake();
        record.thread->Join();
        record.thread->Release();
        record.thread = nullptr;
    }
    m_threadCount = 0;
    if (m_ring != nullptr && m_ring->lock != nullptr) m_ring->lock->Release();
    m_ring = nullptr;
    m_threads = nullptr;
    m_allocator->Free(m_block);
    m_block = nullptr;
}

void CThreadPool::OnFinalRelease() {
    StopThreads();
    IMemoryAllocator* allocator = m_allocator;
    this->~CThreadPool();
    allocator->Free(this);
}

} // namespace jxgl
