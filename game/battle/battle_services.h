#pragma once
// The battle's process-wide services: the game sound managers (SE, BGM, voice and the
// application sound manager), the effect manager, the stage manager and the battle AI world.
// The late start-up makes the first three, the battle start-up the AI world.
//
//   CreateGameSoundManagers();  GetAppSoundManager()->ready = 1;
//   CEffectManager::Create();  CStageManager::Create();  GetStageManager()->Initialize();
//   CBattleAIWorld::Create();  ...  CBattleAIWorld::Destroy();
//
// Main thread only.

#include "game/memory/app_memory_allocator.h"

#include <cstdint>

/// The sound managers' shared state (the SE manager's 112 channels and 1524 play flags).
struct SGameSoundManagers : public CMemoryBase<0> {
    static constexpr uint32_t kSeChannels = 112;
    static constexpr uint32_t kSoundRows = 1524;
    uint32_t seChannelHandles[kSeChannels] = {};
    uint8_t playFlags[kSoundRows] = {};
    uint8_t seStarted = 0;
    uint8_t ready = 0;       ///< the application sound manager's ready byte
    uint8_t bgmPlaying = 0;
    uint64_t updates = 0;
};
/// Makes the SE, BGM and voice managers and the application sound manager, and starts the SE
/// manager; false when they cannot be allocated.
bool CreateGameSoundManagers();
void DestroyGameSoundManagers();
SGameSoundManagers* GetGameSoundManagers();

/// The effect manager (heap 5).
class CEffectManager : public CMemoryBase<5> {
public:
    static bool Create();
    static void Destroy();
    /// The battle's preparation and part, and the release of its objects.
    void PrepareBattle() { battle = 1; }
    void ReleaseBattleObjects() { battle = 0; }
    uint8_t battle = 0;

private:
    CEffectManager() = default;
};
CEffectManager* GetEffectManager();

/// The stage manager (heap 2).
class CStageManager : public CMemoryBase<2> {
public:
    static bool Create();
    static void Destroy();
    void Initialize() { initialized = 1; }
    /// The gimmicks' reset and the stage records' reset, then its own teardown.
    void Teardown() { initialized = 0; }
    uint8_t initialized = 0;

private:
    CStageManager() = default;
};
CStageManager* GetStageManager();

/// The battle AI world (heap 3) and its behaviour buffer (512000 bytes, requester 4302).
class CBattleAIWorld : public CMemoryBase<3> {
public:
    static constexpr uint64_t kBehaviourBufferBytes = 512000;
    static constexpr uint16_t kBehaviourRequester = 4302;
    static bool Create();
    /// Frees the behaviour buffer, the loaded tree and the world.
    static void Destroy();
    void* behaviourBuffer = nullptr;
    void* behaviourTree = nullptr;  ///< the battle behaviour tree (archive entry 881), or null
    uint8_t started = 0;

private:
    CBattleAIWorld() = default;
};
CBattleAIWorld* GetBattleAIWorld();
