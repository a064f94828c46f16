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
    /// Voice state bits that keep an SE channel: 0x01, 0x02 and 0x20 (starting, playing, held).
    static constexpr uint32_t kSeKeepStates = 0x23;
    /// The value a finished SE channel is released with.
    static constexpr float kSeReleaseValue = 0.5f;

    uint32_t seChannelHandles[kSeChannels] = {};  ///< 0: the channel is free
    uint32_t seVoiceStates[kSeChannels] = {};     ///< the channel's voice state bits
    float seReleaseValues[kSeChannels] = {};      ///< the value the channel was last released with
    uint8_t playFlags[kSoundRows] = {};
    uint8_t seStarted = 0;
    uint8_t ready = 0;       ///< the application sound manager's ready byte
    uint8_t bgmPlaying = 0;
    uint8_t deviceChanged = 0;  ///< set by the sound library when the output device changed
    uint8_t deviceUsable = 1;   ///< the sound device can be used
    uint64_t updates = 0;       ///< BGM updates
    float lastStep = 0.0f;      ///< the frame step of the last BGM update
    uint64_t voiceUpdates = 0;
    uint32_t reinitialisations = 0;  ///< reinitialisations after a device change

    // The BGM manager: the music playing (by the player's voice variant 0 or 1), its pause.
    int32_t bgmIds[2] = {-1, -1};
    uint8_t voiceVariant = 0;
    uint8_t bgmPaused = 0;
    uint32_t bgmStops = 0;
    /// Stops the music at once (no fade).
    void StopBgmNow() {
        bgmPlaying = 0;
        bgmPaused = 0;
        ++bgmStops;
    }
    // The voice manager: stops, and the position each of the two movie voices restarted at.
    uint32_t voiceStops = 0;
    float voiceRestartAt[2] = {};
    /// Stops voice `id`.
    void StopVoice(int32_t /*id*/) { ++voiceStops; }
    /// Restarts movie voice `id` (0 or 1) at `seconds`.
    void RestartVoice(int32_t id, float seconds) {
        if (id == 0 || id == 1) voiceRestartAt[id] = seconds;
    }
};
/// One frame of the game's sound, when the managers exist and are ready: the BGM update with
/// `step`; every SE channel with a sound handle whose voice state has none of the bits 0x23
/// is released with 0.5; the 1524 play flags are cleared; the voice manager's update; after
/// a device change the sound library is reinitialised. False when nothing ran.
bool UpdateGameSound(float step);
/// Makes the SE, BGM and voice managers and the application sound manager, and starts the SE
/// manager; false when they cannot be allocated.
bool CreateGameSoundManagers();
void DestroyGameSoundManagers();
SGameSoundManagers* GetGameSoundManagers();

/// One queued effect job: the object it works on and how that object is released.
struct SEffectJob {
    void* object = nullptr;
    void (*release)(void* object) = nullptr;
};

/// A ring of queued effect jobs (the effect manager has two).
struct SEffectJobRing {
    static constexpr uint32_t kCapacity = 256;
    SEffectJob jobs[kCapacity] = {};
    uint32_t head = 0;   ///< the oldest queued job
    uint32_t count = 0;
    /// Queues a job; false when the ring is full or the job has no object.
    bool Push(const SEffectJob& job);
    /// Releases every queued object, oldest first, and empties the ring; answers how many.
    uint32_t ReleaseAll();
};

/// The effect manager (heap 5).
class CEffectManager : public CMemoryBase<5> {
public:
    static bool Create();
    static void Destroy();
    /// The battle's preparation and part, and the release of its objects: the two job rings
    /// release every queued object first.
    void PrepareBattle() { battle = 1; }
    void ReleaseBattleObjects();
    uint8_t battle = 0;
    SEffectJobRing jobRings[2];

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

/// The battle AI world (heap 3). Its behaviour trees are the behaviour manager's
/// (alg_behavior_manager.h).
class CBattleAIWorld : public CMemoryBase<3> {
public:
    /// What the world holds when it is freed: navigator agents, groups, units and officers.
    static constexpr uint32_t kGroups = 200;
    static constexpr uint32_t kUnits = 1200;
    static constexpr uint32_t kOfficers = 454;
    static bool Create();
    /// Destroys the navigator agents, the groups, units and officers, then frees the world.
    static void Destroy();
    uint8_t started = 0;

private:
    CBattleAIWorld() = default;
};
CBattleAIWorld* GetBattleAIWorld();
