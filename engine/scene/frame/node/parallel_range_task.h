#pragma once
// The range-halving split that list-walking frame jobs share. A job hands its list length
// N, its split threshold T ("ParallelUnitNum") and a per-range step to RunParallelRange:
// with T = 0 or T >= N the job walks [0, N) itself; otherwise one child task takes [0, N)
// and every child holding more than T entries halves its range (the first half the shorter
// when the size is odd) into two children, so ranges of at most T entries run on whichever
// workers pick them up. The job and every splitting child wait with
// CTaskScheduler::WaitCounter, which keeps the worker busy with other ready tasks.
//
//   struct SWork { CObjectRecord* const* items; float step; };
//   quon::SParallelJob job{[](const void* p, std::uint32_t b, std::uint32_t e, quon::CTask* t) { ... }, &work, threshold};
//   quon::RunParallelRange(task, job, count);        // from a node's Execute
//
// Children carry a copy of the job record; the record's context stays on the job's stack
// and is only read while the job waits. A step must touch only its own items.

#include <cstdint>

namespace quon {

class CTask;

/// What a split job runs over its ranges.
struct SParallelJob {
    /// Processes entries [begin, end) with `context`; `task` is the task running the range
    /// (for waits that run other work), or none when the range runs outside the scheduler.
    void (*step)(const void* context, std::uint32_t begin, std::uint32_t end, CTask* task) = nullptr;
    const void* context = nullptr;
    std::uint32_t threshold = 0;  ///< 0: never split
};

/// Runs `job` over [0, count) from `task` (the running task of the caller; none, or a task
/// not running on a worker, walks the list in place). Child tasks whose memory cannot be
/// had are replaced by walking their range in place.
void RunParallelRange(CTask* task, const SParallelJob& job, std::uint32_t count);

/// Runs `job` over `count` ranges [begins[i], ends[i]) at once: one child task per range,
/// started from the last range to the first, each halving further while it holds more than
/// the threshold; waits (running other tasks) until all are done. Without a running task, or
/// for a child that cannot be made, the range is walked in place.
void RunParallelRangeSet(CTask* task, const SParallelJob& job, const std::uint32_t* begins, const std::uint32_t* ends,
                         std::uint32_t count);

} // namespace quon
