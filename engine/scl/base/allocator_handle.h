#pragma once
// The counted allocator handle of the screen-layout runtime.
//
// Every container, layout and draw list reaches its allocator through a CAllocatorHandle:
// the handle lives in one allocator (its home) and forwards requests to another (the
// serving allocator), so many owners share one allocator and let go of it by counting.
//
//   CAllocatorHandle* h = jxgl::scl::CreateAllocatorHandle(&home, &heap);   // count 1
//   h->IncrementRefCount();   // a second owner
//   h->Release();             // each owner releases once; the last frees h to `home`
//
// One process-wide fallback handle serves containers whose own allocator cannot grow them;
// the screen-layout system installs it at creation and clears it at teardown.

#include "engine/core/memory/memory_allocator.h"
#include "engine/core/services/resource_base.h"

#include <cstdint>

namespace jxgl::scl {

/// Requester code of every screen-layout allocation.
inline constexpr uint32_t kLayoutRequester = 40;

/// A counted pointer to an allocator, itself allocated from another allocator.
class CAllocatorHandle final : public jxgl::CResource {
public:
    /// Clears the serving allocator.
    ~CAllocatorHandle() override { m_serving = nullptr; }

    /// Runs the destructor and returns the handle's memory to the allocator it lives in.
    void OnFinalRelease() override;

    /// The allocator requests go to.
    IMemoryAllocator* Serving() const { return m_serving; }
    /// The allocator the handle itself was allocated from.
    IMemoryAllocator* Home() const { return m_home; }

    /// Allocates `size` bytes with the screen-layout requester tag; null on failure.
    void* Allocate(uint64_t size) const;
    /// Reallocates with the screen-layout requester tag; null (old block kept) on failure.
    void* Reallocate(void* block, uint64_t size) const;
    /// Frees a block of the serving allocator.
    void Free(void* block) const;

private:
    friend CAllocatorHandle* CreateAllocatorHandle(IMemoryAllocator*, IMemoryAllocator*);
    CAllocatorHandle(IMemoryAllocator* home, IMemoryAllocator* serving)
        : m_home(home), m_serving(serving) {
        m_refCount = 1;
    }

    IMemoryAllocator* m_home;
    IMemoryAllocator* m_serving;
};

/// A handle with reference count 1 that lives in `home` and serves from `serving`, or null
/// when `home` cannot hold it or either allocator is missing.
CAllocatorHandle* CreateAllocatorHandle(IMemoryAllocator* home, IMemoryAllocator* serving);

/// Adds a reference to `handle` (null is ignored) and answers it.
CAllocatorHandle* RetainAllocatorHandle(CAllocatorHandle* handle);
/// Drops a reference on `handle` (null is ignored).
void ReleaseAllocatorHandle(CAllocatorHandle* handle);

/// Installs the process-wide fallback: releases the previous one and adds a reference to
/// `handle` (null clears it).
void SetLayoutFallbackAllocator(CAllocatorHandle* handle);
/// The process-wide fallback handle, or null.
CAllocatorHandle* LayoutFallbackAllocator();

/// `first` when its serving allocator's largest free block is larger than `size`, else
/// `second` under the same test, else null (a largest block of exactly `size` does not count).
CAllocatorHandle* PickAllocatorWithRoom(CAllocatorHandle* first, CAllocatorHandle* second, uint64_t size);

} // namespace jxgl::scl
