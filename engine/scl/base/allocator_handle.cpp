// Allocator handles and the process-wide fallback handle of the screen-layout runtime.

#include "engine/scl/base/allocator_handle.h"

#include <initializer_list>
#include <new>

namespace jxgl::scl {

namespace {
CAllocatorHandle* g_layoutFallback = nullptr;
constexpr SAllocTag kAllocatorHandleTag{kLayoutRequester, 0, nullptr};
} // namespace

void CAllocatorHandle::OnFinalRelease() {
    IMemoryAllocator* home = m_home;
    this->~CAllocatorHandle();
    home->Free(this);
}

void* CAllocatorHandle::Allocate(uint64_t size) const {
    return m_serving ? m_serving->Allocate(size, kAllocatorHandleTag) : nullptr;
}

void* CAllocatorHandle::Reallocate(void* block, uint64_t size) const {
    return m_serving ? m_serving->Reallocate(block, size, kAllocatorHandleTag) : nullptr;
}

void CAllocatorHandle::Free(void* block) const {
    if (m_serving && block) m_serving->Free(block);
}

CAllocatorHandle* CreateAllocatorHandle(IMemoryAllocator* home, IMemoryAllocator* serving) {
    if (!home || !serving) return nullptr;
    void* memory = home->Allocate(sizeof(CAllocatorHandle), kAllocatorHandleTag);
    if (!memory) return nullptr;
    return new (memory) CAllocatorHandle(home, serving);
}

CAllocatorHandle* RetainAllocatorHandle(CAllocatorHandle* handle) {
    if (handle) handle->IncrementRefCount();
    return handle;
}

void ReleaseAllocatorHandle(CAllocatorHandle* handle) {
    if (handle) handle->Release();
}

void SetLayoutFallbackAllocator(CAllocatorHandle* handle) {
    RetainAllocatorHandle(handle);
    CAllocatorHandle* previous = g_layoutFallback;
    g_layoutFallback = handle;
    ReleaseAllocatorHandle(previous);
}

CAllocatorHandle* LayoutFallbackAllocator() { return g_layoutFallback; }

CAllocatorHandle* PickAllocatorWithRoom(CAllocatorHandle* first, CAllocatorHandle* second, uint64_t size) {
    for (CAllocatorHandle* handle : {first, second}) {
        if (handle && handle->Serving() && handle->Serving()->GetLargestFreeSize() > size) return handle;
    }
    return nullptr;
}

} // namespace jxgl::scl
