// The material feature registry (material_feature_registry.h).

#include "engine/gfx/feature/material_feature_registry.h"

#include <new>

namespace jxgl {

CMaterialFeatureRegistry* CMaterialFeatureRegistry::Create(IMemoryAllocator* allocator) {
    if (allocator == nullptr) return nullptr;
    void* memory = allocator->AllocateAligned(sizeof(CMaterialFeatureRegistry), alignof(CMaterialFeatureRegistry),
                                              SAllocTag{12393, 0, nullptr});
    return memory != nullptr ? new (memory) CMaterialFeatureRegistry(allocator) : nullptr;
}

void CMaterialFeatureRegistry::Destroy() {
    IMemoryAllocator* allocator = m_allocator;
    this->~CMaterialFeatureRegistry();
    allocator->Free(this);
}

bool CMaterialFeatureRegistry::Register(std::string_view name) {
    if (name.empty() || m_count >= kCapacity || Find(name) >= 0) return false;
    m_names[m_count++] = name;
    return true;
}

int32_t CMaterialFeatureRegistry::Find(std::string_view name) const {
    for (uint32_t i = 0; i < m_count; ++i) {
        if (m_names[i] == name) return static_cast<int32_t>(i);
    }
    return -1;
}

} // namespace jxgl
