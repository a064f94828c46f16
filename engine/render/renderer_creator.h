#pragma once
// The renderer creator: the factory through which the engine set-up makes the game's renderer
// class without knowing it. The set-up hands the creator its construction arguments; the
// creator allocates the renderer from the allocator it is given (requester 12393) and
// constructs it.
//
//   static quon::impl_jxgl::setup_util::CRendererCreator<CGameRenderer> creator;
//   setup.rendererCreator = &creator;
//   CVantorRenderer* renderer = setup.rendererCreator->Create(allocator, arguments);

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/render/vantor_renderer.h"

#include <cstdint>
#include <new>

namespace jxgl {
class CGraphicsDevice;
class CMaterialFeatureRegistry;
class CResource;
}

namespace quon::impl_jxgl::setup_util {

/// Requester number of the renderer's allocation.
inline constexpr uint32_t kRendererRequester = 12393;

/// What the set-up hands the renderer at construction.
struct SRendererArguments {
    jxgl::IMemoryAllocator* servicesAllocator = nullptr;  ///< the core services' allocator
    jxgl::IMemoryAllocator* mainAllocator = nullptr;      ///< the main allocator interface
    jxgl::IMemoryAllocator* rendererAllocator = nullptr;  ///< chosen by the allocator kind
    uint32_t valueA = 20480;
    uint32_t valueB = 1;
    uint8_t flagA = 1;
    uint8_t flagB = 0;
    jxgl::CGraphicsDevice* device = nullptr;
    const uint32_t* recordD = nullptr;   ///< five values
    const uint32_t* recordE = nullptr;   ///< three values (256 each when null)
    const uint8_t* recordH = nullptr;    ///< 40 bytes
    IApplication* application = nullptr;
    jxgl::CMaterialFeatureRegistry* features = nullptr;
    jxgl::CResource* renderSupport = nullptr;  ///< the renderer keeps a reference of its own
};

/// The factory interface.
class IRendererCreator {
public:
    virtual ~IRendererCreator() = default;
    /// A new renderer from `allocator`, or null when the allocation fails.
    virtual CVantorRenderer* Create(jxgl::IMemoryAllocator* allocator, const SRendererArguments& arguments) = 0;
};

/// The creator of renderer class R (constructed from SRendererArguments); the renderer it
/// makes becomes the current renderer.
template <typename R>
class CRendererCreator final : public IRendererCreator {
public:
    CVantorRenderer* Create(jxgl::IMemoryAllocator* allocator, const SRendererArguments& arguments) override {
        if (allocator == nullptr) return nullptr;
        void* memory = allocator->AllocateAligned(sizeof(R), alignof(R), SAllocTag{kRendererRequester, 0, nullptr});
        if (memory == nullptr) return nullptr;
        // The made renderer is the current one: render objects reach its cache and
        // deferred release list through it (its destructor clears it again).
        R* renderer = new (memory) R(arguments);
        SetCurrentRenderer(renderer);
        return renderer;
    }
};

/// Destroys a renderer made by a creator and returns its memory to `allocator`.
inline void DestroyRenderer(CVantorRenderer* renderer, jxgl::IMemoryAllocator* allocator) {
    if (renderer == nullptr) return;
    renderer->~CVantorRenderer();
    if (allocator != nullptr) allocator->Free(renderer);
}

} // namespace quon::impl_jxgl::setup_util
