// The online manager (online_manager.h).

#include "game/online/online_manager.h"

namespace online_manager {
COnlineManager* g_manager = nullptr;
bool g_networkStatusStarted = false;
bool g_networkStatusDone = false;
}

using namespace online_manager;

COnlineManager* GetOnlineManager() { return g_manager; }

SAchievementProgress*& AchievementProgress() {
    static SAchievementProgress* s_record = nullptr;
    return s_record;
}
bool IsNetworkStatusStarted() { return g_networkStatusStarted; }
void StopNetworkStatus() { g_networkStatusStarted = false; }

bool COnlineManager::Create(uint64_t lobbyId) {
    if (g_manager == nullptr) {
        g_manager = new COnlineManager();
        if (g_manager == nullptr) return false;
        g_manager->lobbyId = lobbyId;
        g_manager->started = 1;
    }
    if (!g_networkStatusDone) {
        g_networkStatusDone = true;
        g_networkStatusStarted = true;
    }
    return true;
}

void COnlineManager::Destroy() {
    delete g_manager;
    g_manager = nullptr;
}
