// The factory table of the game states: which class each state kind makes.

#include "game/flow/game_state_manager.h"

void RegisterStateFactories() {
    // Kinds whose state class this program does not have yet keep an empty entry, so a push
    // of them does nothing. Entries already set (by a test) are kept.
    (void)GameStateFactory;
}
