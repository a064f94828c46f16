#pragma once
// Test support for the common UI parts: the UI heap and manager with every common part made,
// scripted pads, and a log of the UI sounds played.
//
//   test::CommonParts parts;
//   parts.Press(kUIPadLeft);   // pressed this frame
//   parts.Frame();             // one 1/60 s update of every part; the pads are released

#include "game/ui/common/ui_common_services.h"
#include "game/ui/common/ui_pad.h"
#include "game/ui/common/ui_sound_sink.h"
#include "tests/game/ui/ui_fixture.h"

#include <vector>

namespace test {

inline std::vector<int32_t>& UISounds() {
    static std::vector<int32_t> sounds;
    return sounds;
}

class CommonParts {
public:
    static constexpr float kFrame = 1.0f / 60.0f;
    CommonParts() {
        UIPadInput() = SUIPadInput{};
        UISounds().clear();
        SetUISoundSink([](int32_t id) { UISounds().push_back(id); });
        EXPECT_TRUE(CreateCommonParts());
    }
    ~CommonParts() {
        ReleaseCommonParts();
        SetUISoundSink(nullptr);
        UIPadInput() = SUIPadInput{};
    }
    /// Presses `bits` on player 0's pad for the next frame.
    void Press(uint32_t bits) {
        UIPadInput().players[0].pressed |= bits;
        UIPadInput().players[0].pulse |= bits;
    }
    /// One frame of every common part; the pads are released after it.
    void Frame(float dt = kFrame) {
        UpdateCommonParts(dt);
        UIPadInput().Clear();
    }

private:
    UIHeap m_heap;
};

} // namespace test
