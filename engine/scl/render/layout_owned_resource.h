#pragma once
// The counted base of the drawing-side objects of the screen-layout system (draw-list rings,
// layout renderers, text drawers, glyph caches and writers, the text converter, the render-job
// queue, views and mask items): each lives in one block of the allocator that made it and
// returns that block when its last reference goes.
//
//   auto* queue = jxgl::scl::CreateOwned<CRenderJobQueue>(heap);   // count 1, or null
//   queue->Release();                                             // destructor, then free

#include "engine/core/memory/memory_allocator.h"
#include "engine/core/services/resource_base.h"
#include "engine/scl/base/allocator_handle.h"

#include <new>
#include <utility>

namespace jxgl::scl {

/// A counted object that frees itself to the allocator it was made in.
class CLayoutOwnedResource : public jxgl::CResource {
public:
    /// Runs the destructor and returns the block to the allocator the object came from.
    void OnFinalRelease() override {
        IMemoryAllocator* home = m_home;
        this->~CLayoutOwnedResource();
        if (home != nullptr) home->Free(this);
    }
    /// The allocator the object lives in.
    IMemoryAllocator* Home() const { return m_home; }

protected:
    CLayoutOwnedResource() = default;
    ~CLayoutOwnedResource() override = default;

private:
    template <class T, class... Args>
    friend T* CreateOwned(IMemoryAllocator* allocator, Args&&... args);
    IMemoryAllocator* m_home = nullptr;
};

/// A new T with one reference, constructed from `args` in a block of `allocator` (tag 40);
/// null when the allocator is missing or refuses.
template <class T, class... Args>
T* CreateOwned(IMemoryAllocator* allocator, Args&&... args) {
    if (allocator == nullptr) return nullptr;
    void* memory = allocator->AllocateAligned(sizeof(T), alignof(T) < 16 ? 16 : alignof(T),
                                              SAllocTag{kLayoutRequester, 0, nullptr});
    if (memory == nullptr) return nullptr;
    T* object = new (memory) T(std::forward<Args>(args)...);
    static_cast<CLayoutOwnedResource*>(object)->m_home = allocator;
    object->IncrementRefCount();
    return object;
}

/// Replaces a counted slot: takes a reference on `value` (when set), releases the old one.
template <class T, class U>
void ReplaceCounted(T*& slot, U* value) {
    if (value != nullptr) value->IncrementRefCount();
    if (slot != nullptr) slot->Release();
    slot = value;
}

/// Releases a counted slot and clears it.
template <class T>
void ReleaseCounted(T*& slot) {
    if (slot != nullptr) slot->Release();
    slot = nullptr;
}

} // namespace jxgl::scl
