#pragma once
// The scenario events: CScenarioEventPlayer, which plays the event scenes of a scenario, and
// CEventManager, which runs the event in hand. The global systems start-up makes both; the
// battle teardown stops an event that still runs. Scene numbers below 325 are event scenes.
//
//   CScenarioEventPlayer::Create();  CEventManager::Create();
//   if (IsEventSceneRunning() || GetEventManager()->IsStopping()) GetEventManager()->Stop();
//   CEventManager::Destroy();  CScenarioEventPlayer::Destroy();
//
// Main thread only.

#include "game/memory/app_memory_allocator.h"

#include <cstdint>

/// The event scene player.
class CScenarioEventPlayer : public CMemoryBase<0> {
public:
    /// Scene numbers below this are event scenes.
    static constexpr int32_t kEventSceneLimit = 325;
    static constexpr uint32_t kEntryCapacity = 16;

    /// Makes the process-wide player (its entries empty); false when it cannot be allocated.
    static bool Create();
    static void Destroy();

    int32_t entries[kEntryCapacity] = {};
    uint32_t entryCount = 0;
    int32_t currentScene = -1;  ///< -1: none
    uint8_t voiceFlag = 0;

private:
    CScenarioEventPlayer() = default;
};

/// The event runner.
class CEventManager : public CMemoryBase<0> {
public:
    static bool Create();
    static void Destroy();

    /// States 4..8 are the running ones the battle teardown stops.
    bool IsRunning() const { return state >= 4 && state <= 8; }
    /// Stops the event in hand (state 0).
    void Stop() {
        state = 0;
        ++stops;
    }

    int32_t state = 0;
    uint32_t stops = 0;

private:
    CEventManager() = default;
};

/// The process-wide objects, or null.
CScenarioEventPlayer* GetScenarioEventPlayer();
CEventManager* GetEventManager();
/// Whether the player's current scene is an event scene.
bool IsEventSceneRunning();
