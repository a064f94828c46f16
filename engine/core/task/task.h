#pragma once
// CTask: the head of every piece of work the task scheduler runs. A task is a small record
// with an execute operation, a priority and a counter; the scheduler pops it from a
// worker's ready lists, runs Execute and then completes it by the mode in its flags:
//
//   mode 0 one-shot  - destroyed and freed; its parent's counter is lowered (pushed at 0);
//   mode 1 re-arm    - its own counter is lowered, and it is pushed again when that hits 0;
//   mode 2 hand back - its parent's counter is lowered as in mode 0; the task stays alive.
//
// Fork and join, as engine code does it (from inside a running task):
//
//   self->counter.store(n + 1);
//   for (i < n) {
//       // The worker's pool (task_pool.h) is the cheapest memory; any arena allocator works.
//       CChildTask* child = quon::NewTaskNode<CChildTask>({self, &self->worker->taskPool, kTaskCreateChild}, ...);
//       quon::PushReadyTask(self->worker, child);       // other workers steal from here
//   }
//   quon::CTaskScheduler::WaitCounter(self->worker, self, false);   // runs other work meanwhile
//
// A task is also the task context of the code it runs (CTaskContext): waits that get it run
// other ready tasks of at least the task's priority instead of blocking the worker.
//
// Priorities are 1 and up; priority p runs at level min(p - 1, 127) of a worker's 128 ready
// lists, higher levels first. A task may come from any allocator; the engine makes them from
// its arena or a worker's pool.

#include "engine/core/base/task_context.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace jxgl {
class IMemoryAllocator;
}

namespace quon {

class CTaskWorker;

/// Levels of a worker's ready lists.
inline constexpr std::uint32_t kTaskLevelCount = 128;
/// Completion modes (flags bits 0..3).
inline constexpr std::uint32_t kTaskCompleteOneShot = 0;
inline constexpr std::uint32_t kTaskCompleteRearm = 1;
inline constexpr std::uint32_t kTaskCompleteHandBack = 2;
inline constexpr std::uint32_t kTaskCompletionMask = 0xFu;
/// Creation modes given to AllocateTaskNode (stored in flags bits 4..7).
inline constexpr std::uint32_t kTaskCreateDetached = 0;
inline constexpr std::uint32_t kTaskCreateChild = 1;
inline constexpr std::uint32_t kTaskCreateContinuation = 2;
inline constexpr std::uint32_t kTaskCreationShift = 4;
/// Flags bit of the tasks that stand for task-graph nodes.
inline constexpr std::uint32_t kTaskFlagGraphTask = 0x80000000u;
/// Requester number of every task and scheduler allocation.
inline constexpr std::uint32_t kTaskAllocRequester = 12393;

/// The ready-list level of a priority: priority - 1, capped at 127 (0 for priorities below 1).
constexpr std::uint32_t TaskLevelOfPriority(std::int32_t priority) {
    if (priority <= 1) return 0;
    const std::uint32_t level = static_cast<std::uint32_t>(priority - 1);
    return level < kTaskLevelCount ? level : kTaskLevelCount - 1;
}

/// The head of every schedulable task; as a plain object it is the null task (destroy does
/// nothing, execute returns none), used as an anchor or join task that only carries a counter.
class CTask : public CTaskContext {
public:
    CTask() = default;
    CTask(const CTask&) = delete;
    CTask& operator=(const CTask&) = delete;
    /// Runs last when the task's memory goes back; the null task holds nothing.
    virtual ~CTask() = default;

    /// Releases what the task holds, never its memory (flag 1: the task is being freed).
    virtual void Destroy(std::uint32_t flags);
    /// Does the work; returns a task to push onto the executing worker, or none.
    virtual CTask* Execute();

    /// A helping turn for this task while it waits (see CTaskScheduler::HelpWhileWaiting).
    /// A task that is not running on a worker only yields.
    void HelpWhileWaiting(std::uint8_t* wakeOtherWorker, bool strictlyHigher) override;

    /// The completion mode in force (flags bits 0..3).
    std::uint32_t CompletionMode() const { return flags & kTaskCompletionMask; }
    /// Replaces the completion mode, keeping the other flag bits.
    void SetCompletionMode(std::uint32_t mode) { flags = (flags & ~kTaskCompletionMask) | (mode & kTaskCompletionMask); }

    /// The executing worker while Execute runs, else none. Written and read by the executing
    /// thread only.
    CTaskWorker* worker = nullptr;
    /// The task whose counter this task's completion lowers (modes 0 and 2), or none.
    CTask* parent = nullptr;
    /// Where the task's memory returns in mode 0.
    jxgl::IMemoryAllocator* allocator = nullptr;
    /// 1 and up; see TaskLevelOfPriority.
    std::int32_t priority = 1;
    /// Bits 0..3 completion mode, 4..7 creation mode, 31 graph task, others the owner's.
    std::uint32_t flags = 0;
    /// Next task in a ready list, or none. Owned by the ready lists.
    std::atomic<CTask*> link{nullptr};
    /// The owner's countdown; completion lowers it. Acquire/release on every change, so what
    /// a completing task wrote is visible to the task its count releases.
    std::atomic<std::int32_t> counter{0};
};

/// What AllocateTaskNode makes a task from.
struct STaskNodeRequest {
    CTask* reference = nullptr;                 ///< the task the new one relates to
    jxgl::IMemoryAllocator* allocator = nullptr;
    std::uint32_t mode = kTaskCreateDetached;   ///< kTaskCreate...
};

/// Allocates `size` bytes (tag 12393) from the request's allocator; null when that fails.
void* AllocateTaskMemory(std::size_t size, const STaskNodeRequest& request);
/// Fills a new task's head from the request: flags = mode << 4, the allocator; detached:
/// no parent, priority reference + 1; child: parent = the reference, priority reference + 1;
/// continuation: the reference's parent moves to the new task, same priority.
void InitTaskNode(CTask* task, const STaskNodeRequest& request);
/// A null task of `size` bytes (at least sizeof(CTask)) made as above, or null.
CTask* AllocateTaskNode(std::size_t size, const STaskNodeRequest& request);
/// Destroys a task (Destroy(1), then its destructor) and returns its memory to its allocator.
void FreeTaskNode(CTask* task);

/// A task of type T (derived from CTask) made from the request with T's constructor
/// arguments; null when the memory cannot be had.
template <typename T, typename... Args>
T* NewTaskNode(const STaskNodeRequest& request, Args&&... args) {
    void* memory = AllocateTaskMemory(sizeof(T), request);
    if (memory == nullptr) return nullptr;
    T* task = ::new (memory) T(std::forward<Args>(args)...);
    InitTaskNode(task, request);
    return task;
}

} // namespace quon
