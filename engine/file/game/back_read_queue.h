#pragma once
// CBackReadQueue: loads that must not stall frames run one at a time on the "jxBackRead"
// thread. Requesters register a loader (a function or an IBackReadBase object) in one of 64
// slots; the main thread calls Update once per frame, which starts the next loader when the
// thread is idle, retires the finished one and tells every requester its state and how many
// frame steps it has waited or run.
//
//   SBackReadHandle handle;
//   queue->AddRequest(&handle, nullptr, &levelLoader, nullptr);
//   ... every frame: queue->Update();
//   if (queue->IsRequestDone(&handle)) queue->CancelRequest(&handle);   // frees the slot
//
// Long loads poll IsAborted() (CancelAll sets it) and return early. One queue exists per
// process (BackReadQueue()); the game's start-up makes it with CreateBackReadQueue.

#include "engine/core/thread/worker_slot.h"

#include <atomic>
#include <cstdint>

namespace jxgl {
class CCoreServices;
class CLockObject;
class IMemoryAllocator;
}

class CBackReadQueue;

/// Slot states, also the states reported to requesters (4 = cancelled, reported only).
enum EBackReadState : uint32_t {
    kBackReadFree = 0,
    kBackReadQueued = 1,
    kBackReadRunning = 2,
    kBackReadDone = 3,
    kBackReadCancelled = 4,
};

/// A loader object: does its whole load on the background thread and hears its state every
/// frame on the main thread.
class IBackReadBase {
public:
    virtual ~IBackReadBase() = default;
    /// Runs on "jxBackRead"; should return early once the queue's abort flag is set.
    virtual void ExecuteBackRead() = 0;
    /// Called on the main thread every frame while registered (state, frame steps counted).
    virtual void OnBackReadStatus(uint32_t state, uint32_t progress) = 0;
};

/// A loader function; runs on "jxBackRead" with the queue.
using BackReadFunction = void (*)(CBackReadQueue* queue);
/// A status callback (state, progress); runs on the main thread under the queue lock.
using BackReadStatusFunction = void (*)(uint32_t state, uint32_t progress);

/// What a requester keeps to name its request.
struct SBackReadHandle {
    BackReadFunction function = nullptr;
    IBackReadBase* object = nullptr;
    uint8_t requestId = 255;
};

/// One of the 64 request slots.
struct SBackReadSlot {
    uint32_t state = kBackReadFree;
    BackReadFunction function = nullptr;
    IBackReadBase* object = nullptr;
    BackReadStatusFunction callback = nullptr;
    uint32_t priorityClass = 256;  ///< 32 when registered; 256 when free
    uint32_t progress = 0;         ///< frame steps while queued or running
    uint8_t requestId = 255;
};

/// The background-read queue (see the file comment).
class CBackReadQueue {
public:
    static constexpr int kSlotCount = 64;

    /// Registers a loader unless one matching it already is; fills the handle in any case.
    void AddRequest(SBackReadHandle* handle, BackReadFunction function, IBackReadBase* object,
                    BackReadStatusFunction callback);
    /// Frees the request's slot unless it is running; clears the handle.
    void CancelRequest(SBackReadHandle* handle);
    /// True while a slot matches the handle (any state).
    bool IsRequestPending(const SBackReadHandle* handle);
    /// True when the matching slot has finished.
    bool IsRequestDone(const SBackReadHandle* handle);
    /// Aborts everything: sets the abort and hold flags when a loader runs, notifies every
    /// registered requester with state 4 and frees all slots.
    void CancelAll();
    /// True when no loader runs; with `wait`, first waits for the running one to finish.
    bool WaitIdle(bool wait);
    /// Once per frame on the main thread.
    void Update();

    /// Set by CancelAll; loaders and the archive poll it without the lock.
    bool IsAborted() const { return m_abort.load(std::memory_order_acquire) != 0; }
    /// Sets or clears the abort flag directly (start-up and tests).
    void SetAborted(bool value) { m_abort.store(value ? 1 : 0, std::memory_order_release); }
    /// A copy of slot `index` (0..63), for tests and debug displays.
    SBackReadSlot GetSlot(int index);

    /// The worker record of the "jxBackRead" thread.
    SWorkerSlot& Worker() { return m_worker; }

private:
    friend CBackReadQueue* CreateBackReadQueue(jxgl::CCoreServices* services);
    friend void DestroyBackReadQueue();
    friend void BackReadThreadStep(void* queue);

    void Enter();
    void Leave();
    int FindSlot(const SBackReadHandle& handle) const;  // -1 when no slot matches
    void Reorder();
    void FreeSlot(SBackReadSlot& slot);
    void Notify(SBackReadSlot& slot, uint32_t state);

    SWorkerSlot m_worker;
    jxgl::CLockObject* m_lock = nullptr;
    jxgl::IMemoryAllocator* m_heap = nullptr;  // the heap the queue came from
    SBackReadHandle m_current;
    std::atomic<uint8_t> m_abort{0};
    uint8_t m_running = 0;
    uint8_t m_hold = 0;
    SBackReadSlot m_slots[kSlotCount];
};

/// Makes the queue with its lock object and its "jxBackRead" thread (stack 131072 bytes,
/// priority index 2) and makes it the process's queue; null on failure (nothing left behind).
CBackReadQueue* CreateBackReadQueue(jxgl::CCoreServices* services);
/// Stops the thread (after its running loader returns) and frees the queue.
void DestroyBackReadQueue();
/// The process's queue, or null.
CBackReadQueue* BackReadQueue();
/// Whether the process's queue exists and its abort flag is set.
bool IsBackReadAborted();
/// The thread step: runs the current loader.
void BackReadThreadStep(void* queue);
