// The engine's sound scene (sound_scene_manager.h).

#include "engine/sound/sound_scene_manager.h"

#include <new>

namespace quon::impl_jxgl {

CSoundSceneManager* CSoundSceneManager::Create(jxgl::IMemoryAllocator* allocator, jxgl::IMemoryAllocator* shared) {
    if (allocator == nullptr) return nullptr;
    void* memory = allocator->AllocateAligned(sizeof(CSoundSceneManager), alignof(CSoundSceneManager),
                                              SAllocTag{12393, 0, nullptr});
    return memory != nullptr ? new (memory) CSoundSceneManager(shared) : nullptr;
}

void CSoundSceneManager::Destroy(CSoundSceneManager*& manager, jxgl::IMemoryAllocator* allocator) {
    if (manager == nullptr) return;
    manager->~CSoundSceneManager();
    allocator->Free(manager);
    manager = nullptr;
}

bool CSoundSceneManager::LoadConfiguration(CQuonSystem* system, const void* data, uint64_t bytes) {
    if (data == nullptr || bytes == 0) return false;
    m_system = system;
    m_configuration = data;
    m_configurationBytes = bytes;
    return true;
}

void CSoundSceneManager::Detach() {
    m_system = nullptr;
    m_configuration = nullptr;
    m_configurationBytes = 0;
}

void CSoundSceneManager::OnMainLoopEnded(CQuonSystem* system) {
    (void)system;
    ++m_loopEnds;
}

} // namespace quon::impl_jxgl
