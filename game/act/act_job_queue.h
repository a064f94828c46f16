#pragma once
// CActJobQueue: the act-data manager's twelve job workers ("Upd-Act PostCol DopeSh PreFr").
// A phase posts one job record per character, then Kick hands the list to the workers, which
// take positions from one shared counter (atomic increment) until they run past the count;
// Wait takes positions itself while any are left, then polls each worker's done flag. Workers whose thread could not be made run their share
// inline in Kick, so a wait never hangs.
//
//   queue.Start(services);                 // battle initialisation
//   queue.Post(&record); ...               // main thread, between phases
//   queue.Kick(&Body); queue.Wait();
//   queue.Stop();                          // battle termination

#include "engine/core/thread/worker_slot.h"

#include <atomic>
#include <cstdint>

namespace jxgl {
class CCoreServices;
}
class CActDataBase;

/// One character's job.
struct SActJobRecord {
    CActDataBase* character = nullptr;  ///< none while idle
    int32_t jobValue = -1;              ///< -1 while idle
};

/// The twelve workers and the posted list (see the file comment).
class CActJobQueue {
public:
    static constexpr uint32_t kWorkers = 12;
    /// A job body: runs one record on a worker.
    using JobFunction = void (*)(SActJobRecord* record);

    CActJobQueue() = default;
    ~CActJobQueue() { Stop(); }
    CActJobQueue(const CActJobQueue&) = delete;
    CActJobQueue& operator=(const CActJobQueue&) = delete;

    /// Allocates the job list (`capacity` entries) and makes the workers (64 KiB stacks,
    /// priority index 4). False when the list cannot be had: then nothing is ever posted.
    /// Workers that cannot be made are left out (their share runs inline).
    bool Start(jxgl::CCoreServices* services, uint32_t capacity);
    /// Waits for the workers, stops and joins them and frees the list.
    void Stop();
    /// Whether the job list exists.
    bool HasList() const { return m_list != nullptr; }
    /// Appends a record; false without list or when full.
    bool Post(SActJobRecord* record);
    /// Hands the posted list to the workers with `body`. Nothing when no job is posted.
    void Kick(JobFunction body);
    /// Runs jobs left on the calling thread, waits until every worker is done, then empties
    /// the list.
    void Wait();
    /// Jobs posted for the next or current run.
    uint32_t GetCount() const { return m_count; }
    /// Worker slot `i` (its thread is none when it could not be made).
    SWorkerSlot& Worker(uint32_t i) { return m_slots[i]; }

private:
    static void RunJobs(void* queue);

    SWorkerSlot m_slots[kWorkers];
    SActJobRecord** m_list = nullptr;
    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
    JobFunction m_body = nullptr;
    std::atomic<uint32_t> m_next{0};
    bool m_kicked = false;
};
