// The worker thread manager and its job rings (work_thread_manager.h).

#include "app/systems/work_thread_manager.h"

#include "engine/core/services/core_services.h"
#include "engine/core/services/lock_object.h"
#include "engine/core/thread/named_thread.h"
#include "engine/file/game/game_services.h"
#include "platform/os/system/time.h"

#include <cstdio>
#include <new>

CWorkThreadManager* g_workThreadManager = nullptr;

namespace work_thread_manager {

const SAllocTag kManagerTag{kGameRequester, 0, nullptr};

// The ring number carried in a slot's argument.
void* RingArgument(uint32_t ring) { return reinterpret_cast<void*>(static_cast<uintptr_t>(ring)); }

class RingLock {
public:
    explicit RingLock(jxgl::CLockObject* lock) : m_lock(lock) {
        if (m_lock != nullptr) m_lock->Enter();
    }
    ~RingLock() {
        if (m_lock != nullptr) m_lock->Leave();
    }
    RingLock(const RingLock&) = delete;
    RingLock& operator=(const RingLock&) = delete;

private:
    jxgl::CLockObject* m_lock;
};

// Counts a post as under way for its whole length (see activePosts).
class PostScope {
public:
    explicit PostScope(CWorkThreadManager& manager) : m_manager(manager) {
        m_manager.activePosts.fetch_add(1, std::memory_order_seq_cst);
    }
    ~PostScope() { m_manager.activePosts.fetch_sub(1, std::memory_order_seq_cst); }
    PostScope(const PostScope&) = delete;
    PostScope& operator=(const PostScope&) = delete;

private:
    CWorkThreadManager& m_manager;
};

// Queues the job and wakes the ring's worker; Finalize waits for a post under way before it
// stops the workers, and refuses the later ones.
bool PostToRing(CWorkThreadManager& manager, uint32_t ring, WorkJobFunction function, const char* label,
                void* userData) {
    PostScope scope(manager);
    // Sequentially consistent with Finalize's clearing and its count read: either Finalize
    // waits for this post, or this post sees the manager closed.
    if (!manager.accepting.load(std::memory_order_seq_cst)) return false;
    RingLock lock(manager.ringLocks[ring]);
    SWorkerSlot& slot = manager.slots[ring];
    // A worker that was never made would leave the job queued for ever.
    if (slot.thread == nullptr) return false;
    SJobRing& jobs = manager.rings[ring];
    if (jobs.count >= jobs.capacity || manager.jobs == nullptr) return false;
    for (uint32_t tries = 0; tries < kWorkJobRecords - 1; ++tries) {
        manager.lastJobIndex = (manager.lastJobIndex + 1) % kWorkJobRecords;
        SWorkJob& record = manager.jobs[manager.lastJobIndex];
        if (record.function != nullptr) continue;
        record = SWorkJob{function, label != nullptr ? label : "", userData};
        jobs.jobs[(jobs.readIndex + jobs.count) % jobs.capacity] = &record;
        ++jobs.count;
        if (jxgl::GetWorkerSlotFlag(slot)) jxgl::SetWorkerSlotFlag(slot, false);
        // Woken even when busy: a worker past its last empty pop runs once more and finds the job.
        slot.thread->Wake();
        return true;
    }
    return false;
}

bool RingHoldsJobs(CWorkThreadManager& manager, uint32_t ring) {
    RingLock lock(manager.ringLocks[ring]);
    return manager.rings[ring].count != 0;
}

} // namespace work_thread_manager

CWorkThreadManager* CreateWorkThreadManager() {
    if (g_workThreadManager != nullptr) return g_workThreadManager;
    g_workThreadManager = new CWorkThreadManager();
    return g_workThreadManager;
}

void DestroyWorkThreadManager() {
    if (g_workThreadManager == nullptr) return;
    g_workThreadManager->Finalize();
    delete g_workThreadManager;
    g_workThreadManager = nullptr;
}

bool CWorkThreadManager::Initialize() {
    Finalize();
    jxgl::CCoreServices* services = jxgl::EngineServices();
    for (jxgl::CLockObject*& lock : ringLocks) lock = jxgl::CreateLockObject(services);
    block = GetAppHeap(0).Allocate(kWorkThreadHeapSize, work_thread_manager::kManagerTag);
    if (block == nullptr || !heap.Initialize(block, kWorkThreadHeapSize, 4, 4, 16)) {
        Finalize();
        return false;
    }
    jobs = static_cast<SWorkJob*>(heap.Allocate(sizeof(SWorkJob) * kWorkJobRecords, work_thread_manager::kManagerTag));
    if (jobs == nullptr) {
        Finalize();
        return false;
    }
    for (uint32_t i = 0; i < kWorkJobRecords; ++i) new (&jobs[i]) SWorkJob();
    for (SJobRing& ring : rings) {
        ring = SJobRing{};
        const uint64_t bytes = sizeof(SWorkJob*) * kWorkRingCapacity;
        ring.jobs = static_cast<SWorkJob**>(heap.Allocate(bytes, work_thread_manager::kManagerTag));
        if (ring.jobs == nullptr) {
            ring.jobs = static_cast<SWorkJob**>(GetAppHeap(1).Allocate(bytes, work_thread_manager::kManagerTag));
            ring.fallback = ring.jobs != nullptr ? 1 : 0;
        }
        if (ring.jobs != nullptr) ring.capacity = kWorkRingCapacity;
    }
    for (uint32_t i = 0; i < kWorkThreadCount; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "jxWORKTHREADMGR::%u", static_cast<unsigned>(i));
        SWorkerSlot& slot = slots[i];
        slot.step = &RunWorkerJobs;
        slot.stepArgument = work_thread_manager::RingArgument(i);
        slot.ready = 1;
        slot.stop.store(0, std::memory_order_relaxed);
        slot.thread = jxgl::CreateNamedThread(services, &jxgl::WorkerSlotLoop, &slot, kWorkThreadStack,
                                              kWorkThreadPriority, 0, name);
        slot.lock = jxgl::CreateLockObject(services);
    }
    lastJobIndex = 0;
    accepting.store(true, std::memory_order_seq_cst);
    return true;
}

void CWorkThreadManager::Finalize() {
    // No post is accepted from here on; one that got in first finishes its wake.
    accepting.store(false, std::memory_order_seq_cst);
    while (activePosts.load(std::memory_order_seq_cst) != 0) platform::os::Sleep(0);
    for (uint32_t i = 0; i < kWorkThreadCount; ++i) {
        SWorkerSlot& slot = slots[i];
        // The jobs still queued run on their worker before it stops.
        while (slot.thread != nullptr && work_thread_manager::RingHoldsJobs(*this, i)) {
            jxgl::StartWorkerSlotStep(slot);
            jxgl::WaitWorkerSlotReady(slot);
        }
        jxgl::StopWorkerThread(slot);
        if (slot.lock != nullptr) {
            slot.lock->Release();
            slot.lock = nullptr;
        }
    }
    for (SJobRing& ring : rings) {
        if (ring.jobs != nullptr) {
            if (ring.fallback != 0) {
                GetAppHeap(1).Free(ring.jobs);
            } else {
                heap.Free(ring.jobs);
            }
        }
        ring = SJobRing{};
    }
    if (jobs != nullptr) {
        heap.Free(jobs);
        jobs = nullptr;
    }
    if (heap.IsInitialized()) heap.Detach();
    if (block != nullptr) {
        GetAppHeap(0).Free(block);
        block = nullptr;
    }
    for (jxgl::CLockObject*& lock : ringLocks) {
        if (lock != nullptr) {
            lock->Release();
            lock = nullptr;
        }
    }
}

SWorkJob* CWorkThreadManager::PopJob(uint32_t ring) {
    if (ring >= kWorkThreadCount) return nullptr;
    work_thread_manager::RingLock lock(ringLocks[ring]);
    SJobRing& jobs = rings[ring];
    if (jobs.count == 0 || jobs.capacity == 0) return nullptr;
    SWorkJob* job = jobs.jobs[jobs.readIndex];
    jobs.readIndex = (jobs.readIndex + 1) % jobs.capacity;
    --jobs.count;
    return job;
}

bool PostWorkJob(void* /*ignored*/, WorkJobFunction function, const char* label, void* userData) {
    CWorkThreadManager* manager = g_workThreadManager;
    if (manager == nullptr || function == nullptr) return false;
    return work_thread_manager::PostToRing(*manager, kPostedJobWorkerKind, function, label, userData);
}

void RunWorkerJobs(void* ringArgument) {
    CWorkThreadManager* manager = g_workThreadManager;
    if (manager == nullptr) return;
    const auto ring = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(ringArgument));
    while (SWorkJob* job = manager->PopJob(ring)) {
        if (job->function != nullptr) job->function(job->userData);
        work_thread_manager::RingLock lock(manager->ringLocks[ring]);
        *job = SWorkJob{};
    }
}

namespace work_thread_manager {
bool PostStorageJobToManager(GameJobFunction function, const char* name, void* argument) {
    return PostWorkJob(nullptr, function, name, argument);
}
} // namespace work_thread_manager

void InstallWorkJobPoster(SGameServices& services) {
    services.postStorageJob = &work_thread_manager::PostStorageJobToManager;
}
