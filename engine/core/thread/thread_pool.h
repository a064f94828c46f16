#pragma once
// A small pool of worker threads over a bounded job ring, for batches of independent jobs.
// For each batch the owner sets the job count, posts that many jobs and waits for all of
// them; jobs stay alive until WaitAll returns. Posting never allocates: a full ring makes the
// poster yield until a worker takes an entry.
//
//   jxgl::SThreadPoolSettings settings{4, 3, 65536, 0, nullptr};   // priority 4, 3 workers
//   jxgl::CThreadPool* pool = jxgl::CreateThreadPool(nullptr, 64, settings);
//   pool->SetJobCount(jobCount);
//   for (auto& job : jobs) pool->PostJob(&job);
//   pool->WaitAll();
//   pool->Release();                                               // stops the workers
//
// A pool whose workers could not be started (GetStartedThreadCount() == 0) runs each job on
// the posting thread instead, so its batches still finish.

#include "engine/core/services/resource_base.h"

#include <atomic>
#include <cstdint>

namespace jxgl {

class CLockObject;
class CThread;
class IMemoryAllocator;

/// Base of the jobs posted to a thread pool.
class IThreadPoolJob {
public:
    virtual ~IThreadPoolJob() = default;
    /// The job's work, on a worker thread. The base does nothing.
    virtual void Run() {}
};

/// The pool interface; the base versions do nothing.
class IThreadPool {
public:
    virtual ~IThreadPool() = default;
    /// Starts a batch of `count` jobs; answers the previous jobs-still-to-post value.
    virtual int32_t SetJobCount(int32_t count) { (void)count; return 0; }
    /// Queues one job and wakes one idle worker.
    virtual void PostJob(IThreadPoolJob* job) { (void)job; }
    /// Returns once the batch is done; answers the jobs-still-to-finish value (0 or less).
    virtual int32_t WaitAll() { return 0; }
};

/// How a pool's workers are made.
struct SThreadPoolSettings {
    int32_t priorityIndex = 3;            ///< 0..6, as CreateNamedThread
    uint32_t threadCount = 1;             ///< workers to start
    uint32_t stackSize = 65536;           ///< bytes per worker
    int32_t firstProcessor = 0;           ///< processor of worker 0 (no effect)
    const int32_t* processors = nullptr;  ///< per-worker processors, or null (no effect)
};

/// The thread pool. Reference-counted as a plain CResource (one owner); its final release
/// stops the workers and returns the pool's memory to its allocator.
class CThreadPool final : public IThreadPool, public CResource {
public:
    int32_t SetJobCount(int32_t count) override;
    void PostJob(IThreadPoolJob* job) override;
    int32_t WaitAll() override;

    /// Workers actually running; a pool that started none runs jobs on the poster.
    uint32_t GetStartedThreadCount() const { return m_threadCount; }
    /// Capacity of the job ring.
    uint32_t GetCapacity() const;

    /// Stops and joins the workers, then frees the pool.
    void OnFinalRelease() override;

private:
    friend CThreadPool* CreateThreadPool(IMemoryAllocator*, uint32_t, const SThreadPoolSettings&);
    struct SThreadRecord;
    struct SJobEntry;
    struct SJobRing;

    explicit CThreadPool(IMemoryAllocator* allocator) : m_allocator(allocator) {}
    ~CThreadPool() override = default;

    bool Initialize(uint32_t capacity, const SThreadPoolSettings& settings);
    void StartThreads(const SThreadPoolSettings& settings, uint32_t requested);
    void StopThreads();
    static uint32_t ThreadPoolWorker(CThread* thread, void* record);

    IMemoryAllocator* m_allocator;
    SJobRing* m_ring = nullptr;
    void* m_block = nullptr;  // one allocation: thread records, ring header, ring entries
    uint32_t m_threadCount = 0;
    // All counters sequentially consistent: they are few, touched once per job, and the
    // wait in WaitAll reads several of them together.
    std::atomic<uint32_t> m_roundRobin{0};
    std::atomic<int32_t> m_busy{0};        // workers draining the ring
    std::atomic<int32_t> m_toPost{0};      // jobs of the batch not yet posted
    std::atomic<int32_t> m_toFinish{0};    // jobs of the batch not yet finished
    SThreadRecord* m_threads = nullptr;
};

/// A started pool whose memory comes from `allocator` (null: the core services'), with a
/// job ring of `capacity` entries; null when the capacity is 0 or memory or the ring's lock
/// cannot be had. Check GetStartedThreadCount: threads that cannot be made are skipped.
CThreadPool* CreateThreadPool(IMemoryAllocator* allocator, uint32_t capacity, const SThreadPoolSettings& settings);

} // namespace jxgl
