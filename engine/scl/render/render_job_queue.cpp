// The render-job queue: posting, cancelling, moving and running jobs.

#include "engine/scl/render/render_job_queue.h"

#include "engine/core/services/core_services.h"
#include "engine/core/services/lock_object.h"

namespace jxgl::scl {

CRenderJobQueue* CreateRenderJobQueue(IMemoryAllocator* heap) {
    CRenderJobQueue* queue = CreateOwned<CRenderJobQueue>(heap);
    if (queue != nullptr && !queue->Init(heap, 512, 512)) {
        queue->Release();
        return nullptr;
    }
    return queue;
}

CRenderJobQueue::~CRenderJobQueue() {
    for (CLayoutArray<IRenderJob*>& list : m_lists) {
        for (uint32_t i = 0; i < list.Count(); ++i) list[i]->Destroy();
        list.SetCount(0);
    }
    if (m_lock != nullptr) m_lock->Release();
}

bool CRenderJobQueue::Init(IMemoryAllocator* heap, uint32_t posting, uint32_t working) {
    CAllocatorHandle* handle = CreateAllocatorHandle(heap, heap);
    if (handle == nullptr) return false;
    const uint32_t reserve[kListCount] = {posting, working, (posting + working) / 2};
    bool reserved = true;
    for (uint32_t i = 0; i < kListCount; ++i) {
        m_lists[i].BindAllocator(handle);
        reserved = m_lists[i].Reserve(reserve[i]) && reserved;
    }
    ReleaseAllocatorHandle(handle);
    if (EngineServices() != nullptr) m_lock = CreateLockObject(EngineServices());
    return reserved;
}

void CRenderJobQueue::Lock() {
    if (m_lock != nullptr) m_lock->Enter();
}

void CRenderJobQueue::Unlock() {
    if (m_lock != nullptr) m_lock->Leave();
}

bool CRenderJobQueue::Post(IRenderJob* job) {
    if (job == nullptr) return false;
    Lock();
    const bool posted = m_lists[kPosting].Push(job);
    Unlock();
    if (!posted) job->Destroy();
    return posted;
}

uint32_t CRenderJobQueue::Cancel(int32_t kind, E_List which) {
    if (which == kPosting) Lock();
    CLayoutArray<IRenderJob*>& list = m_lists[which];
    uint32_t kept = 0;
    const uint32_t count = list.Count();
    for (uint32_t i = 0; i < count; ++i) {
        IRenderJob* job = list[i];
        if (job->Kind() == kind) {
            job->Destroy();
        } else {
            list[kept++] = job;
        }
    }
    list.SetCount(kept);
    if (which == kPosting) Unlock();
    return count - kept;
}

void CRenderJobQueue::TakePosted() {
    Lock();
    CLayoutArray<IRenderJob*>& posting = m_lists[kPosting];
    CLayoutArray<IRenderJob*>& working = m_lists[kWorking];
    uint32_t left = 0;
    for (uint32_t i = 0; i < posting.Count(); ++i) {
        IRenderJob* job = posting[i];
        if (!working.Push(job)) {
            posting[left++] = job;   // stays posted until there is room
            continue;
        }
        // Insertion by priority, after every job of the same or a higher priority.
        for (uint32_t j = working.Count() - 1; j > 0 && working[j - 1]->Priority() < job->Priority(); --j) {
            working.Swap(j - 1, j);
        }
    }
    posting.SetCount(left);
    Unlock();
}

void CRenderJobQueue::RunWorking(CLayoutRenderer* renderer, int32_t rendererId) {
    CLayoutArray<IRenderJob*>& working = m_lists[kWorking];
    uint32_t kept = 0;
    for (uint32_t i = 0; i < working.Count(); ++i) {
        IRenderJob* job = working[i];
        const int32_t target = job->TargetRenderer();
        if ((target != -1 && target != rendererId) || job->Execute(renderer) == kJobRunAgain ||
            !m_lists[kFinished].Push(job)) {
            working[kept++] = job;
        }
    }
    working.SetCount(kept);
}

void CRenderJobQueue::DestroyFinished() {
    CLayoutArray<IRenderJob*>& finished = m_lists[kFinished];
    for (uint32_t i = 0; i < finished.Count(); ++i) finished[i]->Destroy();
    finished.SetCount(0);
}

} // namespace jxgl::scl
