// The battle's process-wide services (battle_services.h).

#include "game/battle/battle_services.h"

#include <cstring>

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

bool UpdateGameSound(float step) {
    SGameSoundManagers* sound = g_sound;
    if (sound == nullptr || sound->ready == 0) return false;
    ++sound->updates;
    sound->lastStep = step;
    for (uint32_t i = 0; i < SGameSoundManagers::kSeChannels; ++i) {
        if (sound->seChannelHandles[i] == 0 || (sound->seVoiceStates[i] & SGameSoundManagers::kSeKeepStates) != 0) {
            continue;
        }
        sound->seChannelHandles[i] = 0;
        sound->seReleaseValues[i] = SGameSoundManagers::kSeReleaseValue;
    }
    std::memset(sound->playFlags, 0, sizeof sound->playFlags);
    ++sound->voiceUpdates;
    if (sound->deviceChanged != 0) {
        sound->deviceChanged = 0;
        ++sound->reinitialisations;
    }
    return true;
}

bool SEffectJobRing::Push(const SEffectJob& job) {
    if (job.object == nullptr || count == kCapacity) return false;
    jobs[(head + count) % kCapacity] = job;
    ++count;
    return true;
}

uint32_t SEffectJobRing::ReleaseAll() {
    const uint32_t released = count;
    for (; count != 0; --count) {
        SEffectJob& job = jobs[head];
        if (job.release != nullptr) job.release(job.object);
        job = SEffectJob{};
        head = (head + 1) % kCapacity;
    }
    head = 0;
    return released;
}

void CEffectManager::ReleaseBattleObjects() {
    for (SEffectJobRing& ring : jobRings) ring.ReleaseAll();
    battle = 0;
}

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
    if (g_ai == nullptr) g_ai = new CBattleAIWorld();
    return g_ai != nullptr;
}
void CBattleAIWorld::Destroy() { Delete(g_ai); }
CBattleAIWorld* GetBattleAIWorld() { return g_ai; }
