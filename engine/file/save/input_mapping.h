#pragma once
// The players' key-binding buffers as the save storage keeps them: 162 bytes, six groups of
// 27 one-byte codes (group g at bytes 27 x (g - 1) .. 27 x g - 1; entry j of every group
// belongs to slot j; 255 = unbound). Group 1 holds action numbers, group 2 game-pad control
// numbers, groups 3 and 4 keyboard scan codes (200/208/203/205 the arrows, 28 Enter,
// 1 Escape, 57 Space), groups 5 and 6 further controls.
//
//   uint8_t buffer[kInputMapBufferSize];
//   SetDefaultInputMapping(buffer, 0);

#include "engine/file/game/game_services.h"

#include <cstdint>

/// Codes per group, and groups per buffer.
inline constexpr uint32_t kInputMapGroupSize = 27;
inline constexpr uint32_t kInputMapGroupCount = 6;

/// Writes the defaults of `player` (0 or 1; player 1's group 4 is all unbound).
void SetDefaultInputMapping(uint8_t* buffer, int32_t player);
