#pragma once
// The resource scheduler: the thread "QUONResourceScheduler" that turns the resource manager's
// requests and releases into loads and unloads. It sleeps on its wake event (the manager's
// KickScheduler sets it), then services the rings (CResourceManager::ServiceRings, in
// resource_scheduler.cpp with the loading and unloading code).
//
//   quon::CResourceSchedulerThread thread;
//   if (!thread.Start(&manager, system, 65536, 3)) ...fail
//   ...                                            // the manager's flag bit 25 says it runs
//   manager.RequestSchedulerStop();                // sets bit 24; keep waking until bit 25 clears
//   thread.Stop();                                 // joins
//
// The same service can run on a task-scheduler worker (RunResourceServiceTask); only there may
// a load hand its object creation to a CAsyncResourceLoadTask.

#include "engine/core/task/task.h"

#include <atomic>
#include <cstdint>

namespace jxgl {
class CThread;
}

namespace quon {

class CQuonSystem;
class CResourceManager;
class CTaskContext;
struct CResourceHeader;

/// The scheduler thread record, one per manager.
class CResourceSchedulerThread {
public:
    /// The thread's name.
    static constexpr const char* kThreadName = "QUONResourceScheduler";

    CResourceSchedulerThread() = default;
    ~CResourceSchedulerThread() { Stop(); }
    CResourceSchedulerThread(const CResourceSchedulerThread&) = delete;
    CResourceSchedulerThread& operator=(const CResourceSchedulerThread&) = delete;

    /// Creates the named thread (stack size, priority index 0..6 into the engine's table),
    /// hands its wake event to the manager and lets it run. False, with nothing made, when
    /// there are no core services or the thread cannot be had.
    bool Start(CResourceManager* manager, CQuonSystem* system, std::uint32_t stackSize, std::int32_t priorityIndex);
    /// Waits for the thread to end (the manager's stop bit must be set and the thread kept
    /// awake), then forgets it. Nothing when no thread runs.
    void Stop();
    /// Whether a thread was started and not yet stopped.
    bool IsStarted() const { return m_thread != nullptr; }
    /// The thread (null when none).
    jxgl::CThread* GetThread() const { return m_thread; }

    /// Option word handed through the loading calls.
    std::uint32_t option = 0;

private:
    static std::uint32_t Entry(jxgl::CThread* thread, void* self);
    void Run();

    CResourceManager* m_manager = nullptr;
    CQuonSystem* m_system = nullptr;
    jxgl::CThread* m_thread = nullptr;
};

/// Creates one resource object on a task-scheduler worker from a record read whole into
/// memory. The busy bit of its entry stays set until the task has run.
class CAsyncResourceLoadTask final : public CTask {
public:
    /// `buffer` holds the bytes after the record header (`bytes` of them, extension first)
    /// and was allocated from `bufferAllocator`; the task frees it.
    CAsyncResourceLoadTask(CResourceManager* manager, CQuonSystem* system, CResourceHeader* entry,
                           const void* recordHeader, std::uint8_t* buffer, std::uint64_t bytes,
                           jxgl::IMemoryAllocator* bufferAllocator);
    CTask* Execute() override;
    void Destroy(std::uint32_t flags) override;

private:
    CResourceManager* m_manager;
    CQuonSystem* m_system;
    CResourceHeader* m_entry;
    std::uint8_t m_header[96];  // the SResourceRecordHeader, copied
    std::uint8_t* m_buffer;
    std::uint64_t m_bytes;
    jxgl::IMemoryAllocator* m_bufferAllocator;
};

/// The body of the resource service task on a worker: services the rings with `context`
/// (a running task). Answers false when another servicer was active or nothing was pending;
/// then it lets the worker run one other task of priority 1 or more.
bool RunResourceServiceTask(CTaskContext* context, CQuonSystem* system);

} // namespace quon
