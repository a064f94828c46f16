// The game views' process-wide objects (view_manager.h).

#include "game/view/view_manager.h"

#include "engine/core/services/lock_object.h"

namespace view_manager {
CViewManager* g_views = nullptr;
CEffectRequestTable* g_effects = nullptr;
}

using namespace view_manager;

void FillGraphicsSettings(SGraphicsSettings& settings) {
    const uint32_t resolution = settings.resolutionIndex;
    settings = SGraphicsSettings{};
    settings.resolutionIndex = resolution;
}

CViewManager::CViewManager() {
    // Player 2's view is not shown until a split screen shows it.
    players[1].viewState = 2;
}

bool CViewManager::Create() {
    if (g_views == nullptr) g_views = new CViewManager();
    return g_views != nullptr;
}

void CViewManager::Destroy() {
    delete g_views;
    g_views = nullptr;
}

CViewManager* GetViewManager() { return g_views; }

CEffectRequestTable::CEffectRequestTable() {
    for (uint32_t& slot : slots) slot = 0xFFFFFFFFu;
}

bool CEffectRequestTable::Create(jxgl::CCoreServices* services) {
    if (g_effects != nullptr) return true;
    auto* table = new CEffectRequestTable();
    if (table == nullptr) return false;
    table->records = static_cast<uint32_t*>(
        GetAppHeap(1).AllocateZeroed(sizeof(uint32_t) * kRecords, SAllocTag{kGameRequester, 0, nullptr}));
    for (jxgl::CLockObject*& lock : table->locks) lock = jxgl::CreateLockObject(services);
    g_effects = table;
    return true;
}

void CEffectRequestTable::Destroy() {
    CEffectRequestTable* table = g_effects;
    if (table == nullptr) return;
    g_effects = nullptr;
    for (jxgl::CLockObject*& lock : table->locks) {
        if (lock != nullptr) lock->Release();
    }
    if (table->records != nullptr) GetAppHeap(1).Free(table->records);
    delete table;
}

CEffectRequestTable* GetEffectRequestTable() { return g_effects; }
