#pragma once
// The routines with which the battle state builds a battle, switches its scene on and off,
// enters it after loading, restarts it and tears it down, and the battle-world tick. The
// systems of the battle world, AI, stage, views, effects and sound that this program does not
// have yet are skipped; each routine keeps its order for them.
//
//   BuildBattle(entry);               // phase 1, inside CGameStateBattle::StartBattleThreads
//   ... EnterBattleScene(); ...       // leaving phase 12
//   TearDownBattle();                 // the battle state's Exit

#include "game/flow/battle_entry_record.h"

#include <cstdint>

class CGameStateBattle;

/// Whether the entry names a flagged stage: battle type 0 or 1 and scenario 22, 37, 38, 52,
/// 53, 61 or 62.
bool IsFlaggedStageEntry(const SBattleEntryRecord& entry);
/// Makes what a battle needs and does not have yet: the battle mode record (reset, bit 8 set)
/// and the act system.
void BuildBattle(const SBattleEntryRecord& entry);
/// Whether a battle has been built and not torn down.
bool IsBattleBuilt();
/// Frees what BuildBattle made for the battle (the act system stays for the next battle).
void TearDownBattle();
/// Shows (active) or hides the battle scene of stage value 0..127.
void SetBattleSceneActive(int32_t stageValue, bool active);
/// Whether the battle scene is shown.
bool IsBattleSceneActive();
/// Switches the scene on after loading: mode bit 16 cleared, then bits 8 and 18.
void EnterBattleScene();
/// The restart: only with the restart marker at 1 (the marker cleared, the acts reset, mode
/// bits 8 and 14 set, background-read phase 4 started).
void RestartBattle(CGameStateBattle* state);
/// Starts music `id` for the player's voice variant, or stops the music (the fade is the sound
/// manager's); nothing without the game sound managers.
void PlayFlowMusic(int32_t id);
void StopFlowMusic();
/// This machine's player (0 until the online layer reports another).
int32_t SelfPlayerIndex();
/// The player progress' restart marker.
void SetRestartMarker(int32_t value);
int32_t GetRestartMarker();
