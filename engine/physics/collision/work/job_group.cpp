// Job groups over the engine thread pool; see job_group.h.

#include "engine/physics/collision/work/job_group.h"

#include "engine/core/thread/thread_pool.h"

namespace jxgl {

struct CThreadPoolJobGroup::Adapter final : IThreadPoolJob {
    ICollisionJob* job = nullptr;
    void Run() override { job->Run(); }
};

CThreadPoolJobGroup::~CThreadPoolJobGroup() { delete[] m_adapters; }

void CThreadPoolJobGroup::Begin(uint32_t count) {
    if (count > m_capacity) {
        delete[] m_adapters;
        m_adapters = new Adapter[count];
        m_capacity = count;
    }
    m_used = 0;
    m_pool->SetJobCount(int32_t(count));
}

void CThreadPoolJobGroup::Submit(ICollisionJob* job) {
    if (m_used == m_capacity) {  // more submits than begun: run it here
        job->Run();
        return;
    }
    Adapter& adapter = m_adapters[m_used++];
    adapter.job = job;
    m_pool->PostJob(&adapter);
}

void CThreadPoolJobGroup::Wait() { m_pool->WaitAll(); }

} // namespace jxgl
