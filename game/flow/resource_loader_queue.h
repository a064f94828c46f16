#pragma once
// CResourceLoaderQueue: runs resource loaders on the "ResourceAsyncProcessor" worker so the
// caller is not blocked while their objects load. A caller pushes its loaders while the
// worker is idle, kicks it, and waits for it before touching the loaders again:
//
//   queue.PushLoader(&loader);           // false when the worker is busy or the list is full
//   queue.Kick();
//   ... keep the loading screen alive ...
//   queue.WaitLoaderQueue();
//   loader.FindLoaded(id);
//
// Without a worker thread (never made, or stopped) a kick runs the loaders on the caller's
// thread, so a wait never hangs.

#include "engine/core/thread/worker_slot.h"

#include <cstdint>

namespace jxgl {
class CCoreServices;
}
class IResourceLoaderBase;

/// The queue of loaders and its worker (see the file comment).
class CResourceLoaderQueue {
public:
    /// Loaders one run takes.
    static constexpr uint32_t kCapacity = 32;

    CResourceLoaderQueue() = default;
    ~CResourceLoaderQueue() { Stop(); }
    CResourceLoaderQueue(const CResourceLoaderQueue&) = delete;
    CResourceLoaderQueue& operator=(const CResourceLoaderQueue&) = delete;

    /// Makes the worker's lock and thread ("ResourceAsyncProcessor", 128 KiB stack, priority
    /// index 3). False when either cannot be made (the queue then runs inline). Nothing more
    /// when the thread exists.
    bool Start(jxgl::CCoreServices* services);
    /// Waits for the worker to finish its run, stops and joins it.
    void Stop();

    /// Appends `loader` when the worker is idle and the list has room; false otherwise
    /// (the loader is then not run).
    bool PushLoader(IResourceLoaderBase* loader);
    /// Hands the worker the list: clears its done byte and wakes it.
    void Kick();
    /// Polls the done byte (Sleep(0) between polls) until the worker is idle; true.
    bool WaitLoaderQueue();
    /// Whether the worker reports idle.
    bool IsIdle() { return jxgl::GetWorkerSlotFlag(m_slot); }
    /// Loaders waiting for the next run.
    uint32_t GetCount() const { return m_count; }
    /// The worker record (its thread is none before Start and after Stop).
    SWorkerSlot& Worker() { return m_slot; }

private:
    static void RunLoaders(void* queue);

    IResourceLoaderBase* m_loaders[kCapacity] = {};
    uint32_t m_count = 0;
    SWorkerSlot m_slot{};
    bool m_slotReady = false;
};
