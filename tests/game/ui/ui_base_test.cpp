// The UI object base: its life-cycle transitions as one table, the frame step, the input gate
// of the common fade and network message window, placement and the pad mask.

#include "game/ui/ui_base.h"

#include "tests/game/ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace ui_base_test {

using test::RecordingUIObject;

struct ObjectDeleter {
    void operator()(CUIBase* object) const { delete object; }
};
using ObjectPtr = std::unique_ptr<RecordingUIObject, ObjectDeleter>;

class UIBaseTest : public ::testing::Test {
protected:
    ObjectPtr Make() {
        ObjectPtr object(new RecordingUIObject());
        EXPECT_NE(object, nullptr);
        EXPECT_TRUE(object->Init(nullptr));
        object->Take();
        return object;
    }
    test::UIHeap m_heap;
};

enum class Call { Open, Close, SetOpened, SetClosed, Reset, UpdateOpeningDone, UpdateClosingDone, Update };

// Puts an object into a life-cycle state with the input bit as given.
void Enter(RecordingUIObject& o, uint32_t state, bool input) {
    o.ResetState();
    if (state == kUIStateOpening || state == kUIStateClosing) o.Open(false);
    if (state == kUIStateOpen) o.SetOpened();
    if (state == kUIStateClosing) o.Close(false);
    if (state == kUIStateClosed) o.SetClosed();
    o.SetInputEnabled(input);
    o.Take();
}

void Apply(RecordingUIObject& o, Call call) {
    switch (call) {
    case Call::Open: o.Open(false); break;
    case Call::Close: o.Close(false); break;
    case Call::SetOpened: o.SetOpened(); break;
    case Call::SetClosed: o.SetClosed(); break;
    case Call::Reset: o.ResetState(); break;
    case Call::UpdateOpeningDone: o.openingDone = true; o.Update(0.016f); break;
    case Call::UpdateClosingDone: o.closingDone = true; o.Update(0.016f); break;
    case Call::Update: o.Update(0.016f); break;
    }
}

TEST_F(UIBaseTest, TransitionsFollowTheLifeCycleTable) {
    constexpr uint32_t I = kUIStateIdle, G = kUIStateOpening, O = kUIStateOpen, C = kUIStateClosing,
                       D = kUIStateClosed, IN = kUIStateInput;
    struct Case {
        uint32_t from;
        bool input;
        Call call;
        uint32_t to;  // life-cycle bits plus the input bit
        const char* log;
    };
    const Case cases[] = {
        {I, false, Call::Open, G | IN, "open "},
        {G, true, Call::Open, G | IN, ""},
        {O, true, Call::Open, O | IN, ""},
        {C, true, Call::Open, G | IN, "open "},
        {D, false, Call::Open, G | IN, "open "},
        {I, false, Call::Close, I, ""},
        {G, true, Call::Close, C | IN, "close "},
        {O, true, Call::Close, C | IN, "close "},
        {C, true, Call::Close, C | IN, ""},
        {D, false, Call::Close, D, ""},
        {G, true, Call::UpdateOpeningDone, O | IN, "opened update "},
        {G, true, Call::Update, G | IN, "update "},
        {O, true, Call::Update, O | IN, "updateOpen update "},
        {C, true, Call::UpdateClosingDone, D, "closed update "},
        {C, true, Call::Update, C | IN, "update "},
        {I, true, Call::Update, I | IN, ""},
        {D, false, Call::UpdateClosingDone, D, ""},
        {O, true, Call::Reset, I | IN, ""},
        {C, false, Call::SetOpened, O, "opened "},
        {O, true, Call::SetClosed, D, "closed "},
    };
    ObjectPtr o = Make();
    for (const Case& c : cases) {
        Enter(*o, c.from, c.input);
        o->openingDone = o->closingDone = false;
        Apply(*o, c.call);
        EXPECT_EQ(o->GetState() & (kUIStateLifeCycle | IN), c.to) << "from " << c.from << " call " << int(c.call);
        EXPECT_EQ(o->Take(), c.log) << "from " << c.from << " call " << int(c.call);
        EXPECT_TRUE(o->HasState(kUIStateVisible));
    }
}

TEST_F(UIBaseTest, InitSetsIdleVisibleInputOffAndReportsOnCreate) {
    ObjectPtr o(new RecordingUIObject());
    o->SetInputEnabled(true);
    o->SetPlacementXY(5, 6);
    EXPECT_TRUE(o->Init(nullptr));
    EXPECT_EQ(o->GetState(), kUIStateIdle | kUIStateVisible);
    EXPECT_EQ(o->GetPlacement()[0], 0);
    ObjectPtr failing(new RecordingUIObject());
    failing->createResult = false;
    EXPECT_FALSE(failing->Init(nullptr));
}

TEST_F(UIBaseTest, OpenResetsTheStepWordAndTheFirstOpenFrameRunsAfterSetOpened) {
    ObjectPtr o = Make();
    o->SetStepWord(9);
    o->Open(false);
    EXPECT_EQ(o->GetStepWord(), 0u);
    o->SetStepWord(3);
    o->Open(false);  // already opening
    EXPECT_EQ(o->GetStepWord(), 3u);
    o->openingDone = true;
    o->Take();
    o->Update(0.016f);
    EXPECT_EQ(o->Take(), "opened update ");
    o->Update(0.016f);
    EXPECT_EQ(o->Take(), "updateOpen update ");
}

TEST_F(UIBaseTest, TheCommonFadeAndNetworkWindowGateEveryObjectsInput) {
    ObjectPtr o = Make();
    ObjectPtr fade = Make();
    ObjectPtr window = Make();
    o->Open(false);
    EXPECT_FALSE(o->CanAcceptInput()) << "still opening";
    o->SetOpened();
    EXPECT_TRUE(o->CanAcceptInput());
    o->SetInputEnabled(false);
    EXPECT_FALSE(o->CanAcceptInput());
    o->SetInputEnabled(true);

    CUIManager* manager = GetUIManager();
    manager->commonParts[CUIManager::kCommonFade] = fade.get();
    manager->commonParts[CUIManager::kCommonNetworkMessage] = window.get();
    EXPECT_TRUE(o->CanAcceptInput()) << "an idle fade does not block";
    fade->Open(false);
    EXPECT_FALSE(o->CanAcceptInput()) << "the fade is opening with input";
    fade->SetOpened();
    EXPECT_FALSE(fade->CanAcceptInput()) << "it blocks itself too";
    fade->SetInputEnabled(false);
    EXPECT_TRUE(o->CanAcceptInput());
    window->shownFlag = 1;
    EXPECT_FALSE(o->CanAcceptInput());
    window->shownFlag = 0;
    o->ResetState();
    EXPECT_TRUE(o->HasState(kUIStateInput));
    EXPECT_FALSE(o->CanAcceptInput()) << "idle with input";
    manager->commonParts[CUIManager::kCommonFade] = nullptr;
    manager->commonParts[CUIManager::kCommonNetworkMessage] = nullptr;
}

TEST_F(UIBaseTest, PlacementMovesThroughSetPlacement) {
    struct Moves : RecordingUIObject {
        void SetPlacement(const int32_t values[4]) override {
            ++calls;
            RecordingUIObject::SetPlacement(values);
        }
        int calls = 0;
    };
    std::unique_ptr<Moves, ObjectDeleter> o(new Moves());
    const int32_t values[4] = {1, 2, 300, 40};
    o->SetPlacement(values);
    o->SetPlacementXY(10, 20);
    const int32_t* p = o->GetPlacement();
    EXPECT_EQ(p[0], 10);
    EXPECT_EQ(p[1], 20);
    EXPECT_EQ(p[2], 300);
    EXPECT_EQ(p[3], 40);
    EXPECT_EQ(o->calls, 2);
}

TEST_F(UIBaseTest, PadMaskFollowsTheSecondPlayerFlagAndPadOwnerMode) {
    ObjectPtr o = Make();
    struct Case {
        uint8_t slot;
        bool ownerMode;
        uint8_t pads;
        uint8_t flag;
        uint32_t mask;
    };
    for (const Case c : {Case{1, false, 0, 1, 2}, Case{1, false, 0, 0, 1}, Case{0, false, 0, 1, 1},
                         Case{7, false, 0, 1, 2}, Case{1, true, 2, 1, 2}, Case{1, true, 2, 0, 3}}) {
        o->SetPlayerSlot(c.slot);
        if (c.ownerMode) o->SetPadOwner(c.pads);
        UISecondPlayerPadFlag() = c.flag;
        EXPECT_EQ(o->GetPadMask(), c.mask) << int(c.slot) << " " << c.ownerMode << " " << int(c.flag);
        EXPECT_EQ(o->IsSecondSlotFlagged(), c.flag != 0 && c.slot != 0);
    }
}

} // namespace ui_base_test
