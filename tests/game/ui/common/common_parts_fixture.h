#pragma once
// Test support for the common UI parts: a layout world serving the data builder's layouts of
// the registry (so every part binds its real layout), the UI heap and manager with every
// common part made, scripted pads, and a log of the UI sounds played.
//
//   test::CommonParts parts;
//   parts.Press(kUIPadLeft);   // pressed this frame
//   parts.Frame();             // one 1/60 s update of every part and of the layout manager;
//                              // the pads are released

#include "engine/scl/model/pane_kinds/kind_pane.h"
#include "game/ui/common/services/ui_common_services.h"
#include "game/ui/common/base/ui_layout_anim.h"
#include "game/ui/common/base/ui_pad.h"
#include "game/ui/common/base/ui_sound_sink.h"
#include "game/ui/layout/layout_instance.h"
#include "tests/game/ui/layout_fixture.h"

#include <functional>
#include <string>
#include <vector>

namespace test {

inline std::vector<int32_t>& UISounds() {
    static std::vector<int32_t> sounds;
    return sounds;
}

/// The text pane n of an object's layout shows, without the colour prefix ("" for no pane).
inline std::string PaneText(const CUIScreenLayoutBase* object, uint32_t n) {
    CUILayoutInstance* instance = object != nullptr ? object->GetInstance() : nullptr;
    auto* pane = instance != nullptr ? dynamic_cast<jxgl::scl::CKindPane*>(instance->GetPane(n)) : nullptr;
    if (pane == nullptr || pane->Kind() != 2 || pane->Text().text == nullptr) return "";
    std::string out;
    for (uint32_t i = 0; i < pane->Text().length; ++i) {
        const char16_t c = pane->Text().text[i];
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6)), out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12)), out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out.rfind("^00", 0) == 0 ? out.substr(3) : out;
}

/// Where animation `id` of the object's layout stands (0..1).
inline float AnimationTime(const CUIScreenLayoutBase* object, int32_t id) {
    return GetAnimationNormalizedTime(object->GetInstance(), id);
}

class CommonParts {
public:
    static constexpr float kFrame = 1.0f / 60.0f;
    CommonParts() : world(uint64_t{32} << 20) {
        GetUIManager()->SetLayoutManager(&world.manager);
        UIPadInput() = SUIPadInput{};
        UISounds().clear();
        SetUISoundSink([](int32_t id) { UISounds().push_back(id); });
        EXPECT_TRUE(CreateCommonParts());
    }
    ~CommonParts() {
        ReleaseCommonParts();
        SetUISoundSink(nullptr);
        UIPadInput() = SUIPadInput{};
        if (CUIManager* manager = GetUIManager()) manager->SetLayoutManager(nullptr);
    }
    /// Presses `bits` on player 0's pad for the next frame.
    void Press(uint32_t bits) {
        UIPadInput().players[0].pressed |= bits;
        UIPadInput().players[0].pulse |= bits;
    }
    /// One frame of every common part, then the layout manager animates; the pads are
    /// released after it.
    void Frame(float dt = kFrame) {
        UpdateCommonParts(dt);
        world.manager.UpdateFrame(dt);
        UIPadInput().Clear();
    }
    /// Frames until `done` answers true, at most `limit`; answers `done`.
    bool FramesUntil(const std::function<bool()>& done, int limit = 120) {
        for (int i = 0; i < limit && !done(); ++i) Frame();
        return done();
    }
    /// Makes and binds an object of a layout outside the common table (the caller releases
    /// it with Release(false) and deletes it).
    template <class T>
    T* Make() {
        T* object = new T();
        EXPECT_TRUE(object->Init(&world.manager));
        EXPECT_TRUE(object->IsReady());
        return object;
    }

    LayoutWorld world;
};

} // namespace test
