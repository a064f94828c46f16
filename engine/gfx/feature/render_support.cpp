// The renderer's feature support object (render_support.h).

#include "engine/gfx/feature/render_support.h"

#include <new>

namespace jxgl {

CRenderSupportObject* CRenderSupportObject::Create(IMemoryAllocator* allocator,
                                                   const CMaterialFeatureRegistry* registry) {
    if (allocator == nullptr) return nullptr;
    void* memory = allocator->AllocateAligned(sizeof(CRenderSupportObject), alignof(CRenderSupportObject),
                                              SAllocTag{12393, 0, nullptr});
    return memory != nullptr ? new (memory) CRenderSupportObject(allocator, registry) : nullptr;
}

void CRenderSupportObject::OnFinalRelease() {
    IMemoryAllocator* allocator = m_allocator;
    this->~CRenderSupportObject();
    allocator->Free(this);
}

} // namespace jxgl
