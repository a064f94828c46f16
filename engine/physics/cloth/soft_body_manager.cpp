// The soft-body manager (soft_body_manager.h).

#include "engine/physics/cloth/soft_body_manager.h"

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"

#include <new>

namespace jxgl {

namespace soft_body_manager {
constexpr SAllocTag kManagerTag{0x3069, 0, nullptr};
} // namespace soft_body_manager

void CSoftBodyManager::SetJointMatrices(const S_FLOAT_MATRIX44* currentMatrices, const S_FLOAT_MATRIX44* restMatrices,
                                        bool reset) {
    current = currentMatrices;
    rest = restMatrices;
    if (reset) ++resets;
}

void CSoftBodyManager::Solve() {
    for (std::uint32_t i = 0; i < m_entityCount; ++i) ++m_entities[i].solves;
}

CSoftBodyManager* CreateSoftBodyManager(IMemoryAllocator* allocator, std::uint32_t entities) {
    if (allocator == nullptr) return nullptr;
    void* memory = allocator->AllocateZeroed(sizeof(CSoftBodyManager), soft_body_manager::kManagerTag);
    if (memory == nullptr) return nullptr;
    auto* manager = new (memory) CSoftBodyManager();
    manager->m_allocator = allocator;
    if (entities > 0) {
        void* block = allocator->AllocateZeroed(sizeof(SSoftBodyEntity) * std::uint64_t{entities}, soft_body_manager::kManagerTag);
        if (block == nullptr) {
            DestroySoftBodyManager(manager);
            return nullptr;
        }
        manager->m_entities = static_cast<SSoftBodyEntity*>(block);
        for (std::uint32_t i = 0; i < entities; ++i) new (&manager->m_entities[i]) SSoftBodyEntity();
        manager->m_entityCount = entities;
    }
    return manager;
}

void DestroySoftBodyManager(CSoftBodyManager* manager) {
    if (manager == nullptr) return;
    IMemoryAllocator* allocator = manager->m_allocator;
    if (manager->m_entities != nullptr) allocator->Free(manager->m_entities);
    manager->~CSoftBodyManager();
    allocator->Free(manager);
}

} // namespace jxgl
