// The save manager (save_manager.h).

#include "game/data/save/save_manager.h"

#include "engine/core/services/lock_object.h"

namespace save_manager {
CSaveManager* g_manager = nullptr;
}

CSaveManager* GetSaveManager() { return save_manager::g_manager; }

bool CSaveManager::Create(jxgl::CLockObject* lock) {
    if (save_manager::g_manager != nullptr) {
        if (lock != nullptr) lock->Release();
        return true;
    }
    auto* manager = new CSaveManager();
    if (manager == nullptr) {
        if (lock != nullptr) lock->Release();
        return false;
    }
    manager->lock = lock;
    save_manager::g_manager = manager;
    return true;
}

void CSaveManager::Destroy() {
    CSaveManager* manager = save_manager::g_manager;
    if (manager == nullptr) return;
    save_manager::g_manager = nullptr;
    if (manager->lock != nullptr) manager->lock->Release();
    delete manager;
}
