// The per-thread fronts of the shared allocator: making a thread's front, handing its blocks
// back when the thread ends, and letting go of every front when the allocator goes away.
// One process-wide lock guards the links between fronts and allocators; it is taken only
// when a thread first uses an allocator, when a thread ends and when an allocator goes away.

#include "engine/core/memory/shared_memory_allocator_front.h"

#include <atomic>
#include <mutex>
#include <new>

namespace quon {

namespace {

std::mutex& FrontRegistryLock() {
    static std::mutex lock;
    return lock;
}

std::atomic<std::uint64_t> g_nextFrontOwnerId{1};

// Set once the calling thread's front list is gone: later requests on the thread (from other
// thread-end code) go straight to the shared pages.
thread_local constinit bool t_frontsEnded = false;

void UnlinkFrontOfOwner(SSmallBlockFront*& head, SSmallBlockFront* front) {
    for (SSmallBlockFront** at = &head; *at != nullptr; at = &(*at)->nextOfOwner) {
        if (*at == front) {
            *at = front->nextOfOwner;
            return;
        }
    }
}

} // namespace

// The calling thread's fronts; its end hands every cached block back.
struct SThreadFrontList {
    SSmallBlockFront* head = nullptr;

    ~SThreadFrontList() {
        t_frontsEnded = true;
        for (auto& slot : CSmallBlockFrontOwner::t_frontSlots) slot = {0, nullptr};
        std::lock_guard<std::mutex> hold(FrontRegistryLock());
        while (head != nullptr) {
            SSmallBlockFront* front = head;
            head = front->nextOfThread;
            if (CSmallBlockFrontOwner* owner = front->owner) {
                owner->ReturnFrontBlocks(*front);
                UnlinkFrontOfOwner(owner->m_fronts, front);
            }
            delete front;
        }
    }
};

namespace {
thread_local SThreadFrontList t_threadFronts;
} // namespace

CSmallBlockFrontOwner::CSmallBlockFrontOwner()
    : m_id(g_nextFrontOwnerId.fetch_add(1, std::memory_order_relaxed)) {}

CSmallBlockFrontOwner::~CSmallBlockFrontOwner() { DetachAllFronts(); }

SSmallBlockFront* CSmallBlockFrontOwner::AttachThreadFront() {
    if (t_frontsEnded) return nullptr;
    SThreadFrontList& list = t_threadFronts;
    SSmallBlockFront* found = nullptr;
    {
        std::lock_guard<std::mutex> hold(FrontRegistryLock());
        // Fronts of allocators that are gone are dropped on the way.
        for (SSmallBlockFront** at = &list.head; *at != nullptr;) {
            SSmallBlockFront* front = *at;
            if (front->owner == nullptr) {
                *at = front->nextOfThread;
                for (auto& slot : t_frontSlots) {
                    if (slot.front == front) slot = {0, nullptr};
                }
                delete front;
                continue;
            }
            if (front->ownerId == m_id) found = front;
            at = &front->nextOfThread;
        }
        if (found == nullptr) {
            found = new (std::nothrow) SSmallBlockFront();
            if (found == nullptr) return nullptr;
            found->owner = this;
            found->ownerId = m_id;
            found->number = m_nextNumber;
            m_nextNumber = m_nextNumber == SSmallBlockFront::kLastNumber ? 1 : m_nextNumber + 1;
            found->nextOfOwner = m_fronts;
            m_fronts = found;
            found->nextOfThread = list.head;
            list.head = found;
        }
    }
    t_frontSlots[m_id % kSlotCount] = {m_id, found};
    return found;
}

void CSmallBlockFrontOwner::FlushThreadFront() {
    if (t_frontsEnded) return;
    const SFrontSlot& slot = t_frontSlots[m_id % kSlotCount];
    SSmallBlockFront* front = slot.id == m_id ? slot.front : nullptr;
    if (front == nullptr) {
        // Not in the table: the thread may still have one further down its list.
        std::lock_guard<std::mutex> hold(FrontRegistryLock());
        for (SSmallBlockFront* at = t_threadFronts.head; at != nullptr; at = at->nextOfThread) {
            if (at->owner == this) front = at;
        }
    }
    if (front != nullptr) ReturnFrontBlocks(*front);
}

void CSmallBlockFrontOwner::DetachAllFronts() {
    std::lock_guard<std::mutex> hold(FrontRegistryLock());
    while (m_fronts != nullptr) {
        SSmallBlockFront* front = m_fronts;
        m_fronts = front->nextOfOwner;
        front->owner = nullptr;
        front->nextOfOwner = nullptr;
    }
}

} // namespace quon
