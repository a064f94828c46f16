#pragma once
// CWorkThreadManager: six long-lived worker threads "jxWORKTHREADMGR::0" .. "::5", each
// serving a ring of posted jobs. Only the worker of kind 4 receives jobs (PostWorkJob); the
// save storage posts its main routines there through the poster InstallWorkJobPoster puts
// into the file layer's services.
//
//   CreateWorkThreadManager();                          // global systems start-up
//   g_workThreadManager->Initialize();
//   PostWorkJob(nullptr, &Save, "CStorageProcessSave::ProceedMain", &request);
//   ...
//   DestroyWorkThreadManager();                         // Finalize and free
//
// A job posted while its worker is finishing a run is never lost: the worker's wake event is
// set whatever its idle byte says, so the worker runs once more and finds it. Posts are
// refused from the moment Finalize begins; every job accepted before runs before the
// workers stop.

#include "engine/core/memory/memory_allocator.h"
#include "engine/core/thread/worker_slot.h"
#include "game/memory/app_memory_allocator.h"

#include <atomic>
#include <cstdint>

namespace jxgl {
class CLockObject;
}
struct SGameServices;

/// Workers of the manager, slots of a ring and job records.
inline constexpr uint32_t kWorkThreadCount = 6;
inline constexpr uint32_t kWorkRingCapacity = 16;
inline constexpr uint32_t kWorkJobRecords = 96;
/// The worker kind that receives posted jobs.
inline constexpr uint32_t kPostedJobWorkerKind = 4;
/// Bytes of the block under the private heap.
inline constexpr uint64_t kWorkThreadHeapSize = 262144;
/// Stack and priority index of the manager's workers.
inline constexpr uint32_t kWorkThreadStack = 0x20000;
inline constexpr int32_t kWorkThreadPriority = 4;

/// A job's function.
using WorkJobFunction = void (*)(void* userData);

/// A posted job; free while `function` is null.
struct SWorkJob {
    WorkJobFunction function = nullptr;
    const char* label = "";
    void* userData = nullptr;
};

/// A worker's ring of job pointers.
struct SJobRing {
    SWorkJob** jobs = nullptr;
    uint32_t capacity = 0;   ///< 0 when no array could be had (the ring counts as full)
    uint32_t count = 0;
    uint32_t readIndex = 0;
    uint8_t fallback = 0;    ///< 1 when the array came from heap 1
};

class CWorkThreadManager : public CMemoryBase<0> {
public:
    /// Finalizes first, then makes the ring locks, the private heap over 256 KiB of heap 0,
    /// the 96 job records, the six rings and the six workers. False when the block or the
    /// records cannot be had (rings and workers are then not made).
    bool Initialize();
    /// Refuses further posts, lets the workers run the jobs already queued, stops them, frees
    /// the rings, the records and the block, releases the locks. Harmless when repeated.
    void Finalize();
    /// Takes the oldest job of ring `ring`; null for an empty ring or a ring number above 5.
    SWorkJob* PopJob(uint32_t ring);

    SJobRing rings[kWorkThreadCount];
    SWorkerSlot slots[kWorkThreadCount];
    jxgl::CLockObject* ringLocks[kWorkThreadCount] = {};
    jxgl::CMemoryAllocator heap;          ///< the private heap
    void* block = nullptr;                 ///< the 256 KiB under it (heap 0)
    SWorkJob* jobs = nullptr;              ///< the 96 records (private heap)
    uint32_t lastJobIndex = 0;             ///< the record handed out last
    /// Set at the end of Initialize, cleared when Finalize begins.
    std::atomic<bool> accepting{false};
    /// Posts under way; Finalize waits for them after clearing `accepting`, so a post either
    /// ends (its job queued, its worker woken) before the workers stop or is refused without
    /// touching a ring, a lock or a thread.
    std::atomic<uint32_t> activePosts{0};
};

/// The manager; null before CreateWorkThreadManager and when it could not be allocated.
extern CWorkThreadManager* g_workThreadManager;

/// Allocates and publishes the manager (nothing when one exists); null when heap 0 is full.
CWorkThreadManager* CreateWorkThreadManager();
/// Finalizes and frees the published manager and clears the pointer.
void DestroyWorkThreadManager();
/// Queues `function` on the worker of kind 4; false (nothing queued) without a manager, a
/// function or that worker's thread, once Finalize has begun, with its ring full or no free
/// job record.
bool PostWorkJob(void* ignored, WorkJobFunction function, const char* label, void* userData);
/// The body of manager worker `ring` (passed as the slot argument: the ring number).
void RunWorkerJobs(void* ring);
/// Makes the file layer's storage jobs go to PostWorkJob.
void InstallWorkJobPoster(SGameServices& services);
