// The factory table of the game states: which class each state kind makes.

#include "game/flow/battle_state.h"
#include "game/flow/game_state_manager.h"

void RegisterStateFactories() {
    // Entries already set (by the application's own states, or a test) are kept; kinds whose
    // state class this program does not have keep an empty entry, so a push of them does nothing.
    if (GameStateFactory[kGameStateBattle] == nullptr) GameStateFactory[kGameStateBattle] = &CreateBattleState;
}
