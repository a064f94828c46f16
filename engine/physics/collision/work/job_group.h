#pragma once
// The job group a collision world step may spread its work over: begin(n), submit each job,
// wait for all of them. CThreadPoolJobGroup puts the jobs on an engine thread pool; a null
// group means "run here".
//
//   jxgl::CThreadPoolJobGroup jobs(pool);
//   world->Step(jxgl::kStepDefault | jxgl::kStepParallelStream0, &jobs, nullptr, 0, false);

#include <cstdint>

namespace jxgl {

class IThreadPool;

/// One unit of work of a job group.
class ICollisionJob {
public:
    virtual ~ICollisionJob() = default;
    /// The job's work, on some worker thread.
    virtual void Run() = 0;
};

/// A batch of jobs: Begin, Submit each, Wait.
class JobGroup {
public:
    virtual ~JobGroup() = default;
    /// Starts a batch of `count` jobs.
    virtual void Begin(uint32_t count) = 0;
    /// Queues one job of the batch; it stays alive until Wait returns.
    virtual void Submit(ICollisionJob* job) = 0;
    /// Returns once every job of the batch has run.
    virtual void Wait() = 0;
};

/// A job group over an engine thread pool.
class CThreadPoolJobGroup final : public JobGroup {
public:
    explicit CThreadPoolJobGroup(IThreadPool* pool) : m_pool(pool) {}
    ~CThreadPoolJobGroup() override;
    CThreadPoolJobGroup(const CThreadPoolJobGroup&) = delete;
    CThreadPoolJobGroup& operator=(const CThreadPoolJobGroup&) = delete;
    void Begin(uint32_t count) override;
    void Submit(ICollisionJob* job) override;
    void Wait() override;

private:
    IThreadPool* m_pool;
    struct Adapter;
    Adapter* m_adapters = nullptr;
    uint32_t m_capacity = 0;
    uint32_t m_used = 0;
};

} // namespace jxgl
