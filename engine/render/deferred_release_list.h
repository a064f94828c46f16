#pragma once
// quon::CDeferredReleaseList: GPU objects that recorded work may still use are not released
// at once but queued here, from any thread, and released by the renderer's processing steps
// two steps after the step that took them, once the GPU has passed the fence that step
// inserted.
//
//   list.Queue(texture);           // any thread; the list now owns that reference
//   list.ProcessStep(false);       // renderer thread: takes the queue, inserts a fence
//   list.ProcessStep(false);
//   list.ProcessStep(false);       // waits for the first fence, releases the texture
//   list.ProcessStep(true);        // five steps at once: releases everything queued before
//
// Without a fence source (a headless renderer) steps are only counted, not waited on.

#include "engine/core/memory/memory_allocator.h"

#include <atomic>
#include <cstdint>

namespace jxgl {
class CResource;
}

namespace quon {

/// What the release list needs of the GPU: fences that say when recorded work is done.
class IDeferredReleaseFence {
public:
    virtual ~IDeferredReleaseFence() = default;
    /// Inserts a fence behind the work recorded so far; 0 means none.
    virtual std::uint64_t InsertFence() = 0;
    /// Waits until the GPU has passed `fence` (0 has always passed).
    virtual void WaitFence(std::uint64_t fence) = 0;
};

class CDeferredReleaseList {
public:
    /// Items come from `allocator` (the C++ heap when null).
    explicit CDeferredReleaseList(jxgl::IMemoryAllocator* allocator = nullptr, IDeferredReleaseFence* fence = nullptr);
    /// Releases everything still queued or staged (as five steps would).
    ~CDeferredReleaseList();
    CDeferredReleaseList(const CDeferredReleaseList&) = delete;
    CDeferredReleaseList& operator=(const CDeferredReleaseList&) = delete;

    /// Takes over one reference of `object` (null is ignored). Lock-free; any thread. False
    /// (the object left alone, its reference still the caller's) when no item can be had.
    bool Queue(jxgl::CResource* object);
    /// One step of the pipeline (five when `flushAll`); renderer thread only. Answers the
    /// number of objects released.
    std::uint32_t ProcessStep(bool flushAll);
    /// Sets the fence source (null: none).
    void SetFence(IDeferredReleaseFence* fence) { m_fence = fence; }
    /// Objects queued and not yet released (for diagnostics; racy while others queue).
    std::uint32_t PendingCount() const { return m_pending.load(std::memory_order_relaxed); }

private:
    struct Item {
        jxgl::CResource* object;
        Item* next;
    };
    struct Stage {
        std::uint64_t fence = 0;
        Item* list = nullptr;
    };
    std::uint32_t OneStep();
    std::uint32_t ReleaseItems(Item* list);

    jxgl::IMemoryAllocator* m_allocator;
    IDeferredReleaseFence* m_fence;
    std::atomic<Item*> m_head{nullptr};
    Stage m_stages[2];  ///< [0] the oldest
    std::atomic<std::uint32_t> m_pending{0};
};

} // namespace quon
