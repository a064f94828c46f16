#pragma once
// The UI's sound effects by id. The game's sound managers are not part of this program yet:
// a sink installed by the shell (or a test) hears every id; without one nothing plays.
//
//   SetUISoundSink([](int32_t id) { ... });
//   PlayUISe(531);

#include <cstdint>

using UISoundSink = void (*)(int32_t id);
/// Installs the sink (null: sounds are dropped).
void SetUISoundSink(UISoundSink sink);
/// Plays UI sound effect `id`.
void PlayUISe(int32_t id);
