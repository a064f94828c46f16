// The background-read queue (back_read_queue.h).

#include "engine/file/game/back_read_queue.h"

#include "engine/core/memory/memory_allocator.h"
#include "engine/core/services/core_services.h"
#include "engine/core/services/lock_object.h"
#include "engine/core/thread/named_thread.h"
#include "engine/file/game/game_services.h"

#include <new>

namespace {

std::atomic<CBackReadQueue*> g_backReadQueue{nullptr};

bool BackReadSlotMatches(const SBackReadSlot& slot, const SBackReadHandle& handle) {
    if (slot.function == nullptr && slot.object == nullptr) return false;
    if (slot.requestId != handle.requestId) return false;
    return (slot.function != nullptr && slot.function == handle.function) ||
           (slot.object != nullptr && slot.object == handle.object);
}

} // namespace

void CBackReadQueue::Enter() {
    if (m_lock != nullptr) {
        m_lock->Enter();
    } else if (jxgl::CCoreServices* services = jxgl::EngineServices()) {
        services->GetGlobalLock().Enter();
    }
}

void CBackReadQueue::Leave() {
    if (m_lock != nullptr) {
        m_lock->Leave();
    } else if (jxgl::CCoreServices* services = jxgl::EngineServices()) {
        services->GetGlobalLock().Leave();
    }
}

int CBackReadQueue::FindSlot(const SBackReadHandle& handle) const {
    for (int i = 0; i < kSlotCount; ++i) {
        if (BackReadSlotMatches(m_slots[i], handle)) return i;
    }
    return -1;
}

void CBackReadQueue::FreeSlot(SBackReadSlot& slot) { slot = SBackReadSlot{}; }

void CBackReadQueue::Reorder() {
    SBackReadSlot ordered[kSlotCount];
    int count = 0;
    auto take = [&](auto&& wanted) {
        for (const SBackReadSlot& slot : m_slots) {
            if (wanted(slot)) ordered[count++] = slot;
        }
    };
    take([](const SBackReadSlot& s) { return s.state == kBackReadRunning; });
    for (uint32_t priority : {32u, 64u, 96u}) {
        take([priority](const SBackReadSlot& s) { return s.state == kBackReadQueued && s.priorityClass == priority; });
    }
    take([](const SBackReadSlot& s) {
        return s.state == kBackReadQueued && s.priorityClass != 32 && s.priorityClass != 64 && s.priorityClass != 96;
    });
    int freeCount = 0;
    for (const SBackReadSlot& slot : m_slots) {
        if (slot.state != kBackReadQueued && slot.state != kBackReadRunning && slot.state != kBackReadDone) ++freeCount;
    }
    for (int i = 0; i < freeCount; ++i) ordered[count++] = SBackReadSlot{};
    take([](const SBackReadSlot& s) { return s.state == kBackReadDone; });
    for (int i = 0; i < kSlotCount; ++i) m_slots[i] = ordered[i];
}

void CBackReadQueue::Notify(SBackReadSlot& slot, uint32_t state) {
    if (slot.callback != nullptr) {
        slot.callback(state, slot.progress);
    } else if (slot.object != nullptr) {
        slot.object->OnBackReadStatus(state, slot.progress);
    }
}

void CBackReadQueue::AddRequest(SBackReadHandle* handle, BackReadFunction function, IBackReadBase* object,
                                BackReadStatusFunction callback) {
    Enter();
    *handle = SBackReadHandle{function, object, 255};
    m_hold = 0;
    m_abort.store(0, std::memory_order_release);
    if (FindSlot(*handle) < 0) {
        for (SBackReadSlot& slot : m_slots) {
            if (slot.state != kBackReadFree) continue;
            slot = SBackReadSlot{kBackReadQueued, function, object, callback, 32, 0, 255};
            break;
        }
    }
    Reorder();
    Leave();
}

void CBackReadQueue::CancelRequest(SBackReadHandle* handle) {
    Enter();
    const int index = FindSlot(*handle);
    if (index >= 0 && m_slots[index].state != kBackReadRunning) FreeSlot(m_slots[index]);
    Reorder();
    *handle = SBackReadHandle{};
    Leave();
}

bool CBackReadQueue::IsRequestPending(const SBackReadHandle* handle) {
    Enter();
    const bool pending = FindSlot(*handle) >= 0;
    Leave();
    return pending;
}

bool CBackReadQueue::IsRequestDone(const SBackReadHandle* handle) {
    Enter();
    const int index = FindSlot(*handle);
    const bool done = index >= 0 && m_slots[index].state == kBackReadDone;
    Leave();
    return done;
}

void CBackReadQueue::CancelAll() {
    Enter();
    if (m_running != 0) {
        m_abort.store(1, std::memory_order_release);
        m_hold = 1;
    }
    m_current = SBackReadHandle{};
    for (SBackReadSlot& slot : m_slots) {
        if (slot.function == nullptr && slot.object == nullptr) continue;
        Notify(slot, kBackReadCancelled);
        FreeSlot(slot);
    }
    Leave();
}

bool CBackReadQueue::WaitIdle(bool wait) {
    if (m_running == 0) return true;
    if (wait) {
        jxgl::WaitWorkerSlotReady(m_worker);
    } else if (!jxgl::GetWorkerSlotFlag(m_worker)) {
        return false;
    }
    m_abort.store(0, std::memory_order_release);
    m_running = 0;
    return true;
}

void CBackReadQueue::Update() {
    Enter();
    bool advance = true;
    if (m_running != 0) {
        if (jxgl::GetWorkerSlotFlag(m_worker)) {
            m_abort.store(0, std::memory_order_release);
            m_running = 0;
        } else {
            advance = false;
        }
    }
    if (advance && m_hold == 0) {
        if (m_current.function != nullptr || m_current.object != nullptr) {
            const int index = FindSlot(m_current);
            if (index >= 0) m_slots[index].state = kBackReadDone;
            Reorder();
            m_current = SBackReadHandle{};
        }
        SBackReadSlot& next = m_slots[0];
        if (next.state == kBackReadQueued && m_running == 0) {
            m_abort.store(0, std::memory_order_release);
            m_running = 1;
            m_hold = 0;
            m_current = SBackReadHandle{next.function, next.object, next.requestId};
            next.state = kBackReadRunning;
            next.progress = 0;
            jxgl::StartWorkerSlotStep(m_worker);
        }
    }
    const uint32_t step = GameServices().frameStep;
    for (SBackReadSlot& slot : m_slots) {
        if (slot.function == nullptr && slot.object == nullptr) continue;
        if (slot.state == kBackReadQueued || slot.state == kBackReadRunning) slot.progress += step;
        Notify(slot, slot.state);
    }
    Leave();
}

SBackReadSlot CBackReadQueue::GetSlot(int index) {
    Enter();
    const SBackReadSlot slot = (index >= 0 && index < kSlotCount) ? m_slots[index] : SBackReadSlot{};
    Leave();
    return slot;
}

void BackReadThreadStep(void* data) {
    auto* queue = static_cast<CBackReadQueue*>(data);
    // The current request is written by Update before it wakes the thread and not changed
    // again until the thread has set its ready flag, except by CancelAll, which clears it:
    // read it under the lock once.
    queue->Enter();
    const SBackReadHandle current = queue->m_current;
    queue->Leave();
    if (current.function != nullptr) {
        current.function(queue);
    } else if (current.object != nullptr) {
        current.object->ExecuteBackRead();
    }
}

CBackReadQueue* CreateBackReadQueue(jxgl::CCoreServices* services) {
    jxgl::IMemoryAllocator* heap = GameGeneralHeap();
    if (services == nullptr || heap == nullptr || g_backReadQueue.load() != nullptr) return nullptr;
    void* memory = heap->Allocate(sizeof(CBackReadQueue), kGameAllocTag);
    if (memory == nullptr) return nullptr;
    auto* queue = new (memory) CBackReadQueue();
    queue->m_heap = heap;
    queue->m_lock = jxgl::CreateLockObject(services);
    queue->m_worker.lock = jxgl::CreateLockObject(services);
    queue->m_worker.step = &BackReadThreadStep;
    queue->m_worker.stepArgument = queue;
    queue->m_worker.ready = 1;
    queue->m_worker.thread =
        jxgl::CreateNamedThread(services, &jxgl::WorkerSlotLoop, &queue->m_worker, 131072, 2, 0, "jxBackRead");
    if (queue->m_lock == nullptr || queue->m_worker.lock == nullptr || queue->m_worker.thread == nullptr) {
        if (queue->m_worker.thread != nullptr) jxgl::StopWorkerThread(queue->m_worker);
        if (queue->m_worker.lock != nullptr) queue->m_worker.lock->Release();
        if (queue->m_lock != nullptr) queue->m_lock->Release();
        queue->~CBackReadQueue();
        heap->Free(memory);
        return nullptr;
    }
    g_backReadQueue.store(queue, std::memory_order_release);
    return queue;
}

void DestroyBackReadQueue() {
    CBackReadQueue* queue = g_backReadQueue.exchange(nullptr, std::memory_order_acq_rel);
    if (queue == nullptr) return;
    jxgl::StopWorkerThread(queue->m_worker);
    if (queue->m_lock != nullptr) queue->m_lock->Release();
    jxgl::IMemoryAllocator* heap = queue->m_heap;
    queue->~CBackReadQueue();
    heap->Free(queue);
}

CBackReadQueue* BackReadQueue() { return g_backReadQueue.load(std::memory_order_acquire); }

bool IsBackReadAborted() {
    CBackReadQueue* queue = BackReadQueue();
    return queue != nullptr && queue->IsAborted();
}
