#pragma once
// Animation calls of the common parts on their layout instance, by registry animation id:
// paused at a normalized time, played from the start (also when it was playing), asked
// whether it plays or where it stands. Each does nothing, or answers false / 0, without an
// instance, a bound layout or such an animation, so a part whose layout never loaded still
// runs its life cycle.
//
//   SetAnimationPaused(GetInstance(), kAnimIn, 0.5f);        // half way, held there
//   PlayAnimationWatched(GetInstance(), m_watchedIds, kAnimDecide);
//   if (!IsAnimationPlaying(GetInstance(), kAnimDecide)) ...

#include "game/ui/ui_screen_layout_base.h"

#include <cstdint>

class CUILayoutInstance;

/// Stops the animation and sets it to start + clamp(t, 0, 1) x range, applied at once.
void SetAnimationPaused(CUILayoutInstance* instance, int32_t id, float t);
/// Rewinds and plays once (mode 0) or looping (mode 1).
void PlayAnimationFromStart(CUILayoutInstance* instance, int32_t id, int32_t mode);
/// Plays once from the start and end-watches it (once in the list).
void PlayAnimationWatched(CUILayoutInstance* instance, SUIAnimationIdList& watched, int32_t id);
bool IsAnimationPlaying(const CUILayoutInstance* instance, int32_t id);
/// Stops the animation when it plays.
void StopAnimationIfPlaying(CUILayoutInstance* instance, int32_t id);
/// (frame - start) / (end - start) clamped to 0..1; 0 without the animation or a range.
float GetAnimationNormalizedTime(const CUILayoutInstance* instance, int32_t id);
/// The 16-bit size of pane n; false (zeros) when it does not resolve.
bool GetPaneSize(const CUILayoutInstance* instance, int32_t n, int32_t* width, int32_t* height);
