#pragma once
// COnlineManager: the game side of online play, made by the global systems start-up and
// stepped once per frame by the game flow. The lobby named at start-up (g_connectLobbyId, 0
// for none) is read when the manager starts; sessions, pools and packets grow here.
//
//   COnlineManager::Create();                 // and the network status once per process
//   GetOnlineManager()->FrameUpdate(step);
//   COnlineManager::Destroy();
//
// Main thread only.

#include "game/memory/app_memory_allocator.h"

#include <cstdint>

/// The online manager (see the file comment).
class COnlineManager : public CMemoryBase<0> {
public:
    /// Makes and starts the process-wide manager; false when it cannot be allocated. The first
    /// call in the process also resets the network status block.
    static bool Create(uint64_t lobbyId);
    static void Destroy();

    /// One frame of online play.
    void FrameUpdate(float step) {
        (void)step;
        ++frames;
    }

    uint64_t lobbyId = 0;  ///< the lobby to join at start-up (0: none)
    uint8_t started = 0;
    uint64_t frames = 0;

private:
    COnlineManager() = default;
};

/// The process-wide manager, or null.
COnlineManager* GetOnlineManager();

/// The achievement progress record (two pointers, a value and a flag), stepped every frame.
struct SAchievementProgress : public CMemoryBase<0> {
    void* first = nullptr;
    void* second = nullptr;
    uint32_t value = 0;
    uint8_t flag = 1;
    uint64_t steps = 0;
    void Step() { ++steps; }
};
/// The process-wide record (null when none); the late start-up makes it.
SAchievementProgress*& AchievementProgress();
/// Whether the network status block was reset (once per process, by the first Create).
bool IsNetworkStatusStarted();
/// Stops the network status block (shutdown; a later Create does not start it again).
void StopNetworkStatus();
