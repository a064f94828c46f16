// The battle's process-wide services (battle_services.h).

#include "game/battle/battle_services.h"

namespace battle_services {
SGameSoundManagers* g_sound = nullptr;
CEffectManager* g_effects = nullptr;
CStageManager* g_stage = nullptr;
CBattleAIWorld* g_ai = nullptr;

template <class T>
void Delete(T*& object) {
    delete object;
    object = nullptr;
}
} // namespace battle_services

using namespace battle_services;

bool CreateGameSoundManagers() {
    if (g_sound == nullptr) g_sound = new SGameSoundManagers();
    if (g_sound == nullptr) return false;
    g_sound->seStarted = 1;
    return true;
}
void DestroyGameSoundManagers() { Delete(g_sound); }
SGameSoundManagers* GetGameSoundManagers() { return g_sound; }

bool CEffectManager::Create() {
    if (g_effects == nullptr) g_effects = new CEffectManager();
    return g_effects != nullptr;
}
void CEffectManager::Destroy() { Delete(g_effects); }
CEffectManager* GetEffectManager() { return g_effects; }

bool CStageManager::Create() {
    if (g_stage == nullptr) g_stage = new CStageManager();
    return g_stage != nullptr;
}
void CStageManager::Destroy() { Delete(g_stage); }
CStageManager* GetStageManager() { return g_stage; }

bool CBattleAIWorld::Create() {
    if (g_ai != nullptr) return true;
    g_ai = new CBattleAIWorld();
    if (g_ai == nullptr) return false;
    g_ai->behaviourBuffer =
        GetAppHeap(3).Allocate(kBehaviourBufferBytes, SAllocTag{kBehaviourRequester, 0, nullptr});
    return true;
}
void CBattleAIWorld::Destroy() {
    if (g_ai == nullptr) return;
    if (g_ai->behaviourBuffer != nullptr) GetAppHeap(3).Free(g_ai->behaviourBuffer);
    Delete(g_ai);
}
CBattleAIWorld* GetBattleAIWorld() { return g_ai; }
