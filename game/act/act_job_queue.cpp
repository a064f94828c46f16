// The act-data manager's job workers (act_job_queue.h).

#include "game/act/act_job_queue.h"

#include "engine/core/services/lock_object.h"
#include "engine/core/thread/named_thread.h"
#include "game/memory/app_memory_allocator.h"

bool CActJobQueue::Start(jxgl::CCoreServices* services, uint32_t capacity) {
    if (m_list != nullptr) return true;
    m_list = static_cast<SActJobRecord**>(
        GetAppHeap(0).AllocateZeroed(sizeof(SActJobRecord*) * capacity, SAllocTag{kGameRequester, 0, nullptr}));
    if (m_list == nullptr) return false;
    m_capacity = capacity;
    m_count = 0;
    for (SWorkerSlot& slot : m_slots) {
        slot.step = &CActJobQueue::RunJobs;
        slot.stepArgument = this;
        slot.ready = 1;
        slot.stop.store(0, std::memory_order_relaxed);
        if (services == nullptr) continue;
        slot.lock = jxgl::CreateLockObject(services);
        if (slot.lock == nullptr) continue;
        slot.thread = jxgl::CreateNamedThread(services, &jxgl::WorkerSlotLoop, &slot, 65536, 4, 0,
                                              "Upd-Act PostCol DopeSh PreFr");
        if (slot.thread == nullptr) {
            slot.lock->Release();
            slot.lock = nullptr;
        }
    }
    return true;
}

void CActJobQueue::Stop() {
    Wait();
    for (SWorkerSlot& slot : m_slots) jxgl::StopWorkerThread(slot);
    GetAppHeap(0).Free(m_list);
    m_list = nullptr;
    m_capacity = 0;
    m_count = 0;
}

bool CActJobQueue::Post(SActJobRecord* record) {
    if (m_list == nullptr || m_count >= m_capacity) return false;
    m_list[m_count++] = record;
    return true;
}

void CActJobQueue::Kick(JobFunction body) {
    if (m_list == nullptr || m_count == 0) return;
    m_body = body;
    // The list and body are written before the workers are woken; the wake (event and the
    // slot lock) publishes them. The counter itself only hands out positions.
    m_next.store(0, std::memory_order_relaxed);
    m_kicked = true;
    for (SWorkerSlot& slot : m_slots) jxgl::StartWorkerSlotStep(slot);
}

void CActJobQueue::Wait() {
    if (!m_kicked) {
        m_count = 0;
        return;
    }
    // The waiting thread takes positions too, so the phase does not wait on workers still
    // waking up while jobs are left.
    RunJobs(this);
    for (SWorkerSlot& slot : m_slots) jxgl::WaitWorkerSlotReady(slot);
    m_kicked = false;
    m_count = 0;
}

void CActJobQueue::RunJobs(void* argument) {
    auto* queue = static_cast<CActJobQueue*>(argument);
    for (;;) {
        const uint32_t position = queue->m_next.fetch_add(1, std::memory_order_relaxed);
        if (position >= queue->m_count) return;
        if (SActJobRecord* record = queue->m_list[position]) queue->m_body(record);
    }
}
