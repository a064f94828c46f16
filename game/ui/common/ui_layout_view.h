#pragma once
// SUILayoutView: what a common UI part keeps of its screen layout until it is bound to a
// layout instance: per animation a normalized time (0 start .. 1 end), a length in frames
// and its play bits; per pane the shown bit, alpha, offset from the rest position, 16-bit
// size, text and text scale; the end-watch list. Animations advance by Step at 60 frames per
// second. The opening, looping and closing lists are the layout object's (ui_layout_object.h).
//
//   SUILayoutView view(kAnimationCount, kPaneCount);
//   view.PlayOnce(kAnimIn);          // rewound, played once, end-watched
//   view.Step(dt);                   // every frame while the object is active
//   if (!view.IsPlaying(kAnimIn)) ...
//
// Ids are indices into the layout's animation and pane lists; an id outside the list (or
// negative) is ignored by setters and reads as stopped, hidden and zero. Main thread only.

#include "game/ui/ui_screen_layout_base.h"

#include <cstdint>
#include <string>
#include <vector>

struct SUILayoutView {
    /// Play bits of an animation.
    enum : uint8_t { kPlayOnce = 1, kPlayLoop = 2 };

    struct SAnimation {
        float time = 0.0f;          ///< normalized 0..1
        float frames = 10.0f;       ///< length in 1/60 s frames
        uint8_t play = 0;           ///< kPlayOnce or kPlayLoop, 0 stopped
        uint32_t starts = 0;        ///< times played from the start
    };
    struct SPane {
        uint8_t shown = 1;
        uint8_t alpha = 255;
        int32_t offsetX = 0;        ///< offset from the rest position (layout units)
        int32_t offsetY = 0;
        uint16_t width = 0;
        uint16_t height = 0;
        float textScale = 1.0f;
        std::string text;
    };
    SUILayoutView(uint32_t animations, uint32_t panes);

    SAnimation* Animation(int32_t id);
    SPane* Pane(int32_t id);
    const SPane* Pane(int32_t id) const;

    /// Sets the animation to start + clamp(t, 0, 1) x range and pauses it there.
    void SetNormalizedTime(int32_t id, float t);
    float GetNormalizedTime(int32_t id) const;
    /// Rewinds and plays once, watched for its end.
    void PlayOnce(int32_t id);
    /// Rewinds and plays in loop mode.
    void PlayLoop(int32_t id);
    /// Stops the animation and takes it off the end-watch list.
    void Stop(int32_t id);
    bool IsPlaying(int32_t id) const;
    /// Advances the playing animations by `seconds`; a play-once animation stops at its end.
    void Step(float seconds);

    void SetPaneVisible(int32_t pane, bool shown);
    bool IsPaneShown(int32_t pane) const;
    /// Offset from the rest position, y growing downwards as the callers give it.
    void MovePaneBy(int32_t pane, int32_t dx, int32_t dy);
    void SetPaneText(int32_t pane, const char* text, float scale = -1.0f);
    const char* GetPaneText(int32_t pane) const;

    std::vector<SAnimation> animations;
    std::vector<SPane> panes;
    SUIAnimationIdList watched{32};
};
