// The range-halving split of list-walking frame jobs (see parallel_range_task.h).

#include "engine/scene/frame/node/parallel_range_task.h"

#include "engine/core/task/task.h"
#include "engine/core/task/task_scheduler.h"

namespace quon {

namespace parallel_range_task {

/// A child of a split: one range of the job.
class CParallelRangeTask final : public CTask {
public:
    CParallelRangeTask(const SParallelJob& job, std::uint32_t begin, std::uint32_t end)
        : m_job(job), m_begin(begin), m_end(end) {}

    CTask* Execute() override;

private:
    SParallelJob m_job;
    std::uint32_t m_begin;
    std::uint32_t m_end;
};

// A child of `parent` (running on a worker) over [begin, end), pushed; false when it could
// not be made.
bool PushRange(CTask* parent, const SParallelJob& job, std::uint32_t begin, std::uint32_t end) {
    CTaskWorker* worker = parent->worker;
    CParallelRangeTask* child =
        NewTaskNode<CParallelRangeTask>({parent, &worker->taskPool, kTaskCreateChild}, job, begin, end);
    if (child == nullptr) return false;
    PushReadyTask(worker, child);
    return true;
}

CTask* CParallelRangeTask::Execute() {
    const std::uint32_t size = m_end - m_begin;
    if (size <= m_job.threshold) {
        m_job.step(m_job.context, m_begin, m_end, this);
        return nullptr;
    }
    const std::uint32_t middle = m_begin + size / 2;
    // Own count: one for each half, one for this task's own wait.
    counter.store(3, std::memory_order_release);
    if (!PushRange(this, m_job, m_begin, middle)) {
        counter.fetch_sub(1, std::memory_order_acq_rel);
        m_job.step(m_job.context, m_begin, middle, this);
    }
    if (!PushRange(this, m_job, middle, m_end)) {
        counter.fetch_sub(1, std::memory_order_acq_rel);
        m_job.step(m_job.context, middle, m_end, this);
    }
    CTaskScheduler::WaitCounter(worker, this, false);
    return nullptr;
}

} // namespace parallel_range_task

void RunParallelRange(CTask* task, const SParallelJob& job, std::uint32_t count) {
    if (count == 0 || job.step == nullptr) return;
    if (job.threshold == 0 || job.threshold >= count || task == nullptr || task->worker == nullptr) {
        job.step(job.context, 0, count, task);
        return;
    }
    task->counter.store(2, std::memory_order_release);
    if (!parallel_range_task::PushRange(task, job, 0, count)) {
        task->counter.store(0, std::memory_order_release);
        job.step(job.context, 0, count, task);
        return;
    }
    CTaskScheduler::WaitCounter(task->worker, task, false);
}

void RunParallelRangeSet(CTask* task, const SParallelJob& job, const std::uint32_t* begins, const std::uint32_t* ends,
                         std::uint32_t count) {
    if (count == 0 || job.step == nullptr) return;
    if (task == nullptr || task->worker == nullptr) {
        for (std::uint32_t i = 0; i < count; ++i) job.step(job.context, begins[i], ends[i], task);
        return;
    }
    // One for each range and one for this task's own wait.
    task->counter.store(count + 1, std::memory_order_release);
    for (std::uint32_t i = count; i-- > 0;) {
        if (!parallel_range_task::PushRange(task, job, begins[i], ends[i])) {
            task->counter.fetch_sub(1, std::memory_order_acq_rel);
            job.step(job.context, begins[i], ends[i], task);
        }
    }
    CTaskScheduler::WaitCounter(task->worker, task, false);
}

} // namespace quon
