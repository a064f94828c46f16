#pragma once
// CRenderJobQueue: carries render jobs from the layout update thread, which posts them, to the
// layout renderers, which run them. Three queues of job pointers: the posting list (guarded by
// the queue's lock object), the working list and the finished list. The queue owns the jobs it
// holds and destroys what is left when it goes.
//
//   CRenderJobQueue* queue = CreateRenderJobQueue(heap);   // count 1
//   queue->Post(registry.Issue(kind, context));            // null jobs are not posted
//   queue->Cancel(kTextDrawJob, CRenderJobQueue::kPosting);

#include "engine/scl/base/layout_array.h"
#include "engine/scl/render/layout_owned_resource.h"
#include "engine/scl/render/render_job.h"

#include <cstdint>

namespace jxgl {
class CLockObject;
}

namespace jxgl::scl {

/// The render-job queue.
class CRenderJobQueue final : public CLayoutOwnedResource {
public:
    /// The three lists.
    enum E_List : uint32_t { kPosting, kWorking, kFinished, kListCount };

    CRenderJobQueue() = default;
    ~CRenderJobQueue() override;

    /// Binds the lists to a handle over `heap` and reserves `posting`, `working` and their mean
    /// for the finished list; takes a lock object when the engine services exist.
    bool Init(IMemoryAllocator* heap, uint32_t posting, uint32_t working);
    /// Appends a job to the posting list under the lock; false (the job destroyed) when the
    /// list refuses it; false for a null job.
    bool Post(IRenderJob* job);
    /// Removes and destroys every job of `kind` from `list`; the number removed.
    uint32_t Cancel(int32_t kind, E_List list);
    /// Moves the posted jobs to the working list, highest priority first, keeping the order of
    /// equal priorities.
    void TakePosted();
    /// Runs every working job meant for `rendererId` (or for any): a finished or idle job moves
    /// to the finished list, one that asks to run again stays.
    void RunWorking(CLayoutRenderer* renderer, int32_t rendererId);
    /// Destroys every job of the finished list.
    void DestroyFinished();

    /// The jobs of one list, in order.
    const CLayoutArray<IRenderJob*>& List(E_List list) const { return m_lists[list]; }
    uint32_t Count(E_List list) const { return m_lists[list].Count(); }

private:
    void Lock();
    void Unlock();

    CLockObject* m_lock = nullptr;
    CLayoutArray<IRenderJob*> m_lists[kListCount];
};

/// A queue with 512 posting and 512 working entries, made in `heap`; null when it cannot be made.
CRenderJobQueue* CreateRenderJobQueue(IMemoryAllocator* heap);

} // namespace jxgl::scl
