// The pause background: its loop carries over from one opening to the next, and its picture is
// requested while it is open.

#include "game/ui/common/layers/ui_pause_bg.h"
#include "game/ui/layout/layout_registry.h"
#include "game/ui/ui_manager.h"
#include "tests/game/ui/common/common_parts_fixture.h"

#include <gtest/gtest.h>

namespace ui_pause_bg_test {

TEST(PauseBackground, ReopeningContinuesTheLoopWhereItClosedAndThePictureRequestLastsWhileOpen) {
    test::CommonParts parts;
    CUIPauseBG* background = parts.Make<CUIPauseBG>();
    CUILayoutResourceList& resources = GetUIManager()->layoutResources;
    const auto held = [&] {
        const CUILayoutResourceList::SEntry* entry = resources.FindEntry(CUIPauseBG::kPictureLayout);
        return entry != nullptr ? entry->counters[CUIPauseBG::kLayoutId] : 0;
    };
    const auto frames = [&](int count) {
        for (int i = 0; i < count; ++i) {
            background->Update(test::CommonParts::kFrame);
            parts.Frame();
        }
    };
    background->Open(false);
    resources.ApplyQueued();
    EXPECT_EQ(held(), 1);
    frames(12);
    EXPECT_TRUE(IsAnimationPlaying(background->GetInstance(), CUIPauseBG::kAnimLoop));
    background->Close(false);
    for (int i = 0; i < 120 && background->IsActive(); ++i) frames(1);
    ASSERT_FALSE(background->IsActive());
    EXPECT_GT(background->savedLoopPosition, 0.0f);
    resources.ApplyQueued();
    EXPECT_EQ(held(), 0);

    const float saved = background->savedLoopPosition;
    SetAnimationPaused(background->GetInstance(), CUIPauseBG::kAnimLoop, 0.0f);  // the loop was stopped meanwhile
    background->Open(false);
    // Open steps the layout by one frame (of 30) after placing the loop.
    EXPECT_NEAR(test::AnimationTime(background, CUIPauseBG::kAnimLoop), saved + 1.0f / 30.0f, 1e-3f);
    background->Open(false);  // asked twice: still one request
    resources.ApplyQueued();
    EXPECT_EQ(held(), 1);
    background->Release(false);
    delete background;
    resources.ApplyQueued();
    EXPECT_EQ(held(), 0);
}

} // namespace ui_pause_bg_test
