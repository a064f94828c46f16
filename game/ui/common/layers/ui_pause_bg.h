#pragma once
// CUIPauseBG (factory id 153, layout 50, draw layer 0): the full-screen background of the
// pause menu, the menus that share its frame and the officer loading screen. It shows the
// shared background picture (layout 770) in pane 2 under a looping animation and carries the
// loop's position from one opening to the next.
//
//   SetUIObjectCreator(CUIPauseBG::kFactoryId, [] () -> CUIBase* { return new CUIPauseBG(); });
//
// UI thread only.

#include "game/ui/ui_screen_layout_base.h"

#include <cstdint>

class CUIPauseBG : public CUIScreenLayoutBase {
public:
    static constexpr int32_t kFactoryId = 153;
    static constexpr uint32_t kLayoutId = 50;
    static constexpr uint32_t kPictureLayout = 770;
    static constexpr int32_t kPanePicture = 2;
    static constexpr int32_t kAnimLoop = 4;

    uint32_t GetLayoutId() override { return kLayoutId; }
    uint32_t GetLayoutVariant() override { return 0; }
    uint32_t GetExtraTextureSlotCount() override { return 1; }
    /// Opening animations 0 and 3, closing 2 and 5.
    bool OnCreate() override;
    void OnRelease() override;
    /// Requests the picture, starts the loop unless it plays and moves it to the saved position.
    void OnOpen(bool flag) override;
    /// Binds the picture to pane 2 once it is loaded.
    void OnUpdate(float dt) override;
    void OnUpdateOpen(float dt) override { (void)dt; }
    /// Saves the loop's position and gives the picture request back.
    void OnClosed() override;

    uint8_t pictureBound = 0;
    float savedLoopPosition = 0.0f;

private:
    bool m_pictureRequested = false;
};
