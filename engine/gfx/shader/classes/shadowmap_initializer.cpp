// Shadow-map initializers (shadowmap_initializer.h).

#include "engine/gfx/shader/classes/shadowmap_initializer.h"

#include "engine/core/services/core_services.h"
#include "engine/gfx/shader/classes/shader_classes.h"

#include <new>

namespace jxgl {

namespace shadowmap_initializer {

constexpr uint64_t RoundUp16(uint64_t n) { return (n + 15u) & ~uint64_t{15}; }

/// One block: the object of `objectBytes`, then its table over `metadata`.
template <class Object, class... Args>
Object* MakeInBlock(IMemoryAllocator* allocator, const ParameterDescriptor* metadata, Args... args) {
    allocator = DefaultShaderAllocator(allocator);
    if (allocator == nullptr) return nullptr;
    const uint32_t rows = metadata != nullptr ? metadata->inheritedCount + metadata->ownCount : 0;
    if (rows > CShaderParameterTable::kMaxRows) return nullptr;
    const uint64_t tableAt = RoundUp16(sizeof(Object));
    const uint64_t size = tableAt + RoundUp16(CShaderParameterTable::SizeFor(rows));
    auto* block = static_cast<uint8_t*>(allocator->AllocateZeroed(size, SAllocTag{6}));
    if (block == nullptr) return nullptr;
    auto* table = reinterpret_cast<CShaderParameterTable*>(block + tableAt);
    table->Init(metadata);
    return new (block) Object(args..., allocator, table);
}

} // namespace shadowmap_initializer

IMemoryAllocator* DefaultShaderAllocator(IMemoryAllocator* allocator) {
    if (allocator == nullptr && EngineServices() != nullptr) allocator = EngineServices()->GetAllocator();
    return allocator;
}

void CShadowmapInitializer::OnFinalRelease() {
    IMemoryAllocator* owner = m_allocator;
    this->~CShadowmapInitializer();
    owner->Free(this);
}

CCubeShadowmapInitializer* CreateCubeShadowmapInitializer(IMemoryAllocator* allocator,
                                                          const ParameterDescriptor* metadata) {
    return shadowmap_initializer::MakeInBlock<CCubeShadowmapInitializer>(allocator, metadata);
}

CShadowmapInitializer* CreateShadowmapInitializer(EShadowmapForm form, IMemoryAllocator* allocator) {
    if (form == EShadowmapForm::Cube) {
        return CreateCubeShadowmapInitializer(allocator, shader_metadata::CubeShadowmapInitializer());
    }
    return shadowmap_initializer::MakeInBlock<CShadowmapInitializer>(allocator, shader_metadata::ShadowmapInitializer(),
                                                                    form);
}

} // namespace jxgl
