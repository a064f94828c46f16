#pragma once
// The game's state block: 2076 32-bit words that start every run from one constant template
// (86 words of 255, 3 of 0, 1072 of 255, then 915 of 0). The block is filled before the process
// entry runs; game code reads and writes it from then on and can put it back with
// ResetGameStateBlock.
//
//   if (g_gameStateBlock[90] == 255) ...

#include <cstdint>

/// Words of the state block.
inline constexpr uint32_t kGameStateBlockWords = 2076;

/// The block (filled from the template before the process entry runs).
extern uint32_t g_gameStateBlock[kGameStateBlockWords];

/// Word `index` of the template (0 past the block).
uint32_t GameStateTemplateWord(uint32_t index);
/// Copies the template into the block.
void ResetGameStateBlock();
