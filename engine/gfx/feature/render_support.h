#pragma once
// CRenderSupportObject: the object the engine set-up makes beside the feature registry and
// hands to the renderer at construction. The set-up holds one reference until the renderer
// has taken its own; the renderer releases its reference when it is destroyed, and the last
// release frees the object.
//
//   CRenderSupportObject* support = CRenderSupportObject::Create(allocator, registry);
//   ... the renderer calls support->IncrementRefCount();
//   support->Release();                          // the set-up's reference

#include "engine/core/memory/memory_allocator.h"
#include "engine/core/services/resource_base.h"

namespace jxgl {

class CMaterialFeatureRegistry;

/// The renderer's feature support (see the file comment).
class CRenderSupportObject final : public CResource {
public:
    /// A support object over `registry` from `allocator` with one reference; null on failure.
    static CRenderSupportObject* Create(IMemoryAllocator* allocator, const CMaterialFeatureRegistry* registry);
    /// Frees the object through its allocator.
    void OnFinalRelease() override;
    /// The registry whose features the renderer supports.
    const CMaterialFeatureRegistry* Registry() const { return m_registry; }

private:
    CRenderSupportObject(IMemoryAllocator* allocator, const CMaterialFeatureRegistry* registry)
        : m_allocator(allocator), m_registry(registry) {
        m_refCount = 1;
    }

    IMemoryAllocator* m_allocator;
    const CMaterialFeatureRegistry* m_registry;
};

} // namespace jxgl
