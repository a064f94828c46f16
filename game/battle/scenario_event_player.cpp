// The scenario event player and the event manager (scenario_event_player.h).

#include "game/battle/scenario_event_player.h"

namespace scenario_event_player {
CScenarioEventPlayer* g_player = nullptr;
CEventManager* g_events = nullptr;
}

using namespace scenario_event_player;

CScenarioEventPlayer* GetScenarioEventPlayer() { return g_player; }
CEventManager* GetEventManager() { return g_events; }

bool IsEventSceneRunning() {
    return g_player != nullptr && g_player->currentScene >= 0 &&
           g_player->currentScene < CScenarioEventPlayer::kEventSceneLimit;
}

bool CScenarioEventPlayer::Create() {
    if (g_player == nullptr) g_player = new CScenarioEventPlayer();
    return g_player != nullptr;
}

void CScenarioEventPlayer::Destroy() {
    delete g_player;
    g_player = nullptr;
}

bool CEventManager::Create() {
    if (g_events == nullptr) g_events = new CEventManager();
    return g_events != nullptr;
}

void CEventManager::Destroy() {
    delete g_events;
    g_events = nullptr;
}
