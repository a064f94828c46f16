// The renderer's deferred release list: a lock-free stack of queued objects and two stages
// of (fence, list) that age one step at a time.

#include "engine/render/deferred_release_list.h"

#include "engine/core/services/resource_base.h"
#include "engine/render/render_value.h"

#include <new>

namespace quon {

CDeferredReleaseList::CDeferredReleaseList(jxgl::IMemoryAllocator* allocator, IDeferredReleaseFence* fence)
    : m_allocator(allocator), m_fence(fence) {}

CDeferredReleaseList::~CDeferredReleaseList() {
    ProcessStep(true);
}

bool CDeferredReleaseList::Queue(jxgl::CResource* object) {
    if (object == nullptr) return true;
    Item* item = m_allocator != nullptr
                     ? static_cast<Item*>(m_allocator->Allocate(sizeof(Item), SAllocTag{kRendererRequester, 0, nullptr}))
                     : static_cast<Item*>(::operator new(sizeof(Item), std::nothrow));
    if (item == nullptr) return false;
    item->object = object;
    item->next = m_head.load(std::memory_order_relaxed);
    while (!m_head.compare_exchange_weak(item->next, item, std::memory_order_release, std::memory_order_relaxed)) {
    }
    m_pending.fetch_add(1, std::memory_order_relaxed);
    return true;
}

std::uint32_t CDeferredReleaseList::ReleaseItems(Item* list) {
    std::uint32_t released = 0;
    while (list != nullptr) {
        Item* next = list->next;
        list->object->Release();
        if (m_allocator != nullptr) {
            m_allocator->Free(list);
        } else {
            ::operator delete(list);
        }
        list = next;
        ++released;
    }
    m_pending.fetch_sub(released, std::memory_order_relaxed);
    return released;
}

std::uint32_t CDeferredReleaseList::OneStep() {
    const Stage oldest = m_stages[0];
    m_stages[0] = m_stages[1];
    Item* taken = m_head.exchange(nullptr, std::memory_order_acquire);
    Stage newest;
    newest.list = taken;
    if (taken != nullptr && m_fence != nullptr) newest.fence = m_fence->InsertFence();
    m_stages[1] = newest;
    if (oldest.list == nullptr) return 0;
    if (m_fence != nullptr && oldest.fence != 0) m_fence->WaitFence(oldest.fence);
    return ReleaseItems(oldest.list);
}

std::uint32_t CDeferredReleaseList::ProcessStep(bool flushAll) {
    std::uint32_t released = 0;
    const int steps = flushAll ? 5 : 1;
    for (int i = 0; i < steps; ++i) released += OneStep();
    return released;
}

} // namespace quon
