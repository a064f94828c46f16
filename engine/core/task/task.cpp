// CTask: the null task's operations, task allocation by creation mode, and freeing.

#include "engine/core/task/task.h"

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/base/bit_lock.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/task/task_scheduler.h"

#include <cassert>

namespace quon {

void CTask::Destroy(std::uint32_t /*flags*/) {}

CTask* CTask::Execute() { return nullptr; }

void CTask::HelpWhileWaiting(std::uint8_t* wakeOtherWorker, bool strictlyHigher) {
    if (worker == nullptr) {
        YieldThread();
        return;
    }
    CTaskScheduler::HelpWhileWaiting(worker, this, wakeOtherWorker, strictlyHigher);
}

void* AllocateTaskMemory(std::size_t size, const STaskNodeRequest& request) {
    if (request.allocator == nullptr) return nullptr;
    void* memory = request.allocator->AllocateAligned(size, 16, SAllocTag{kTaskAllocRequester, 0, nullptr});
    assert(memory == nullptr || (reinterpret_cast<std::uintptr_t>(memory) & 3) == 0);
    return memory;
}

void InitTaskNode(CTask* task, const STaskNodeRequest& request) {
    task->flags = (request.mode & 0xFu) << kTaskCreationShift;
    task->allocator = request.allocator;
    task->worker = nullptr;
    task->link.store(nullptr, std::memory_order_relaxed);
    const std::int32_t referencePriority = request.reference != nullptr ? request.reference->priority : 0;
    switch (request.mode) {
    case kTaskCreateChild:
        task->parent = request.reference;
        task->priority = referencePriority + 1;
        break;
    case kTaskCreateContinuation:
        // The new task completes in the reference's place: it takes over the parent link.
        task->parent = request.reference != nullptr ? request.reference->parent : nullptr;
        task->priority = referencePriority;
        if (request.reference != nullptr) request.reference->parent = nullptr;
        break;
    default:
        task->parent = nullptr;
        task->priority = referencePriority + 1;
        break;
    }
}

CTask* AllocateTaskNode(std::size_t size, const STaskNodeRequest& request) {
    if (size < sizeof(CTask)) size = sizeof(CTask);
    void* memory = AllocateTaskMemory(size, request);
    if (memory == nullptr) return nullptr;
    CTask* task = ::new (memory) CTask();
    InitTaskNode(task, request);
    return task;
}

void FreeTaskNode(CTask* task) {
    if (task == nullptr) return;
    jxgl::IMemoryAllocator* allocator = task->allocator;
    task->Destroy(1);
    task->~CTask();
    if (allocator != nullptr) allocator->Free(task);
}

} // namespace quon
