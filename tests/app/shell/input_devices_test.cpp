// Tests of the input device layer on the headless input system and the virtual clock:
// keyboard repeat and the keys never read, the Alt shortcuts, joystick hats, axes and codes,
// mouse wheel and smoothing, game-pad thresholds and bindings, vibration, and the bounds that
// keep bad key maps and device counts from reading outside the tables.

#include "app/shell/input_devices.h"

#include "tests/app/input_test_rig.h"

#include <gtest/gtest.h>

#include <vector>

namespace input_devices_test {

using platform::input::GamepadState;
using platform::input::JoystickState;
using platform::input::KeyEvent;
using platform::input::MouseState;

class InputDevicesTest : public ::testing::Test {
protected:
    void Press(uint64_t device, std::initializer_list<uint8_t> keys) {
        std::vector<KeyEvent> events;
        for (uint8_t k : keys) events.push_back({k, 0x80});
        rig.input.QueueKeyEvents(device, events);
    }
    void Release(uint64_t device, std::initializer_list<uint8_t> keys) {
        std::vector<KeyEvent> events;
        for (uint8_t k : keys) events.push_back({k, 0x00});
        rig.input.QueueKeyEvents(device, events);
    }
    CKeyboardDevice& Keyboard() { return *rig.Layer().keyboard; }

    test::InputRig rig;
};

TEST_F(InputDevicesTest, HeldKeyPulsesOnFirstFrameAtFirstDelayThenEveryInterval) {
    const uint64_t keyboard = rig.PlugKeyboard();
    rig.Start();
    Press(keyboard, {30});
    std::vector<int> pulses;
    for (int frame = 1; frame <= 30; ++frame) {
        rig.ReadFrame();
        ASSERT_EQ(Keyboard().valid, 1);
        EXPECT_EQ(Keyboard().pressed[30], frame == 1 ? 1 : 0);
        if (Keyboard().repeat[30] != 0) pulses.push_back(frame);
    }
    // 16/60 s reaches 0.26666 s; then every 4/60 s (0.06666 s).
    EXPECT_EQ(pulses, (std::vector<int>{1, 16, 20, 24, 28}));
    Release(keyboard, {30});
    rig.ReadFrame();
    EXPECT_EQ(Keyboard().released[30], 1);
    EXPECT_EQ(Keyboard().repeat[30], 0);
    EXPECT_EQ(Keyboard().holdTime[30], 0.0);
}

TEST_F(InputDevicesTest, LockAndSystemKeysNeverReachTheStateAndF11IsNotOffered) {
    const uint64_t keyboard = rig.PlugKeyboard();
    rig.Start();
    struct Case {
        uint8_t key;
        bool inState;
        bool offered;
    };
    const Case cases[] = {{58, false, false},  {219, false, false}, {220, false, false}, {197, false, false},
                          {69, false, false},  {87, true, false},   {88, true, false},   {30, true, true}};
    for (const Case& c : cases) {
        Press(keyboard, {c.key});
        rig.ReadFrame();
        EXPECT_EQ((Keyboard().current[c.key] & 0x80) != 0, c.inState) << int(c.key);
        uint8_t x = 0, j = 0, k = 0, m = 0;
        FindFirstPressedInput(&rig.Layer(), &x, &j, &k, &m);
        EXPECT_EQ(k, c.offered ? c.key : kUnbound) << int(c.key);
        Release(keyboard, {c.key});
        rig.ReadFrame();
    }
}

TEST_F(InputDevicesTest, AltEnterTogglesWindowModeWithLockoutAndAltF4AsksToClose) {
    const uint64_t keyboard = rig.PlugKeyboard();
    rig.Start();
    int engineStandIn = 0;
    g_application.system = reinterpret_cast<quon::CQuonSystem*>(&engineStandIn);
    GetRegistrySettings().WindowMode = 2;

    Press(keyboard, {56, 28});
    rig.ReadFrame();
    EXPECT_EQ(GetRegistrySettings().WindowMode, 0u);
    EXPECT_TRUE(g_application.TakeRequest(kRequestDisplayReset));
    EXPECT_EQ(Keyboard().current[56], 0) << "the shortcut clears the keyboard";
    EXPECT_FLOAT_EQ(rig.Layer().altLockout, 0.5f);

    // Pressed again inside the lock-out (0.5 s): the keyboard is ignored and nothing toggles.
    Press(keyboard, {56, 28});
    for (int frame = 0; frame < 29; ++frame) {
        rig.ReadFrame();
        EXPECT_EQ(Keyboard().valid, 0) << frame;
    }
    EXPECT_EQ(GetRegistrySettings().WindowMode, 0u);
    for (int frame = 0; frame < 2; ++frame) rig.ReadFrame();
    Press(keyboard, {56, 28});
    rig.ReadFrame();
    EXPECT_EQ(GetRegistrySettings().WindowMode, 2u);
    EXPECT_TRUE(g_application.TakeRequest(kRequestDisplayReset));
    // Without an engine system the mode still toggles but no reset is asked for.
    g_application.system = nullptr;
    for (int frame = 0; frame < 31; ++frame) rig.ReadFrame();
    Press(keyboard, {56, 28});
    rig.ReadFrame();
    EXPECT_EQ(GetRegistrySettings().WindowMode, 0u);
    EXPECT_FALSE(g_application.TakeRequest(kRequestDisplayReset));

    for (int frame = 0; frame < 31; ++frame) rig.ReadFrame();
    platform::Message message;
    while (rig.ws.PeekMessage(message, true)) {
    }
    Press(keyboard, {184, 62});  // right Alt + F4
    rig.ReadFrame();
    bool closeSeen = false;
    while (rig.ws.PeekMessage(message, true)) {
        if (message.message == platform::WM_CLOSE) closeSeen = message.wParam == 0;
    }
    EXPECT_TRUE(closeSeen);
    EXPECT_FLOAT_EQ(rig.Layer().altLockout, 0.5f);
}

TEST_F(InputDevicesTest, AltEnterDuringBlockingMovieChangesNothing) {
    const uint64_t keyboard = rig.PlugKeyboard();
    rig.Start();
    CMovieManager movies;
    movies.phase = EMoviePhase::Play;
    movies.blocking = 1;
    SetMovieManager(&movies);
    GetRegistrySettings().WindowMode = 2;
    Press(keyboard, {56, 28});
    rig.ReadFrame();
    EXPECT_EQ(GetRegistrySettings().WindowMode, 2u);
    EXPECT_EQ(rig.Layer().altLockout, 0.0f);
    EXPECT_EQ(Keyboard().current[28] & 0x80, 0x80) << "the keyboard is not cleared";
    SetMovieManager(nullptr);
}

TEST_F(InputDevicesTest, JoystickHatKeepsBothBitsUntilCentredAndAxesRepeat) {
    const uint64_t stick = rig.PlugJoystick(7, {16, 1, 0});
    rig.Start();
    CJoystickDevice& j = rig.Layer().joysticks->entries[0];
    ASSERT_EQ(j.ready, 1);
    JoystickState state;
    state.pov[0] = 0;  // up
    rig.input.SetJoystickReport(stick, state);
    rig.ReadFrame();
    EXPECT_EQ(j.hat, 1);
    EXPECT_EQ(FirstPressedJoystickInput(&j), 128);
    state.pov[0] = 9000;  // right, without passing the centre
    rig.input.SetJoystickReport(stick, state);
    rig.ReadFrame();
    EXPECT_EQ(j.hat, 1 | 8);
    state.pov[0] = 0xFFFFFFFFu;
    rig.input.SetJoystickReport(stick, state);
    rig.ReadFrame();
    EXPECT_EQ(j.hat, 0);

    // X pushed right: repeat +1 on the first frame, after 0.27 s, then every 0.07 s.
    state.x = 127;
    rig.input.SetJoystickReport(stick, state);
    std::vector<int> pulses;
    for (int frame = 1; frame <= 25; ++frame) {
        rig.ReadFrame();
        if (frame == 1) {
            EXPECT_EQ(FirstPressedJoystickInput(&j), 132);
        }
        if (j.repeatAxis[0] == 1.0f) pulses.push_back(frame);
    }
    EXPECT_EQ(pulses, (std::vector<int>{1, 17, 21}));
    EXPECT_TRUE(IsJoystickAxisPushed(&j, 0, 0));
    EXPECT_FALSE(IsJoystickAxisPushed(&j, 0, 1));
    EXPECT_TRUE(IsJoystickAxisPushed(&j, 0, 2));
    EXPECT_FALSE(IsJoystickAxisPushed(&j, 8, 2));
    state.x = 30;  // 0.236: inside the dead zone
    rig.input.SetJoystickReport(stick, state);
    rig.ReadFrame();
    EXPECT_FALSE(IsJoystickAxisPushed(&j, 0, 2));
    EXPECT_EQ(j.positiveHold[0], 0.0);
}

TEST_F(InputDevicesTest, JoystickCodesOutsideTheDeviceAreIgnored) {
    const uint64_t stick = rig.PlugJoystick(7, {16, 0, 0});  // 16 buttons, no hat
    rig.Start();
    g_padInputManager->menuMode = 0;  // battle bindings
    SKeyMap& map = *rig.Layer().keyMaps[0];
    std::fill(std::begin(map.tables[kKeyMapJoystickBattle]), std::end(map.tables[kKeyMapJoystickBattle]), kUnbound);
    map.tables[kKeyMapJoystickBattle][10] = 20;   // button 20 of a 16-button stick
    map.tables[kKeyMapJoystickBattle][11] = 128;  // hat up on a stick without a hat
    map.tables[kKeyMapJoystickBattle][12] = 3;    // a real button
    JoystickState state;
    state.buttons[3] = state.buttons[20] = 0x80;
    state.pov[0] = 0;
    rig.input.SetJoystickReport(stick, state);
    rig.ReadFrame();
    SPadSample sample{};
    ASSERT_TRUE(ApplyJoystickToPad(&rig.Layer(), 0, 0, &sample));
    EXPECT_EQ(sample.buttons, 0x4000) << "only button 3 (virtual X) applies";
}

TEST_F(InputDevicesTest, JoystickWithMoreButtonsThanTheStateHoldsIsReadSafely) {
    const uint64_t stick = rig.PlugJoystick(7, {200, 1, 0});
    rig.Start();
    CJoystickDevice& j = rig.Layer().joysticks->entries[0];
    EXPECT_EQ(j.buttonCount, 128);
    JoystickState state;
    state.buttons[127] = 0x80;
    rig.input.SetJoystickReport(stick, state);
    rig.ReadFrame();
    EXPECT_EQ(j.pressed[127], 1);
}

TEST_F(InputDevicesTest, MouseWheelNotchIsPressedForOneFrameAndMotionIsSmoothed) {
    const uint64_t mouse = rig.PlugMouse();
    rig.Start();
    CMouseDevice& m = *rig.Layer().mouse;
    MouseState report;
    report.dz = 120;
    rig.input.SetMouseReport(mouse, report);
    rig.ReadFrame();
    EXPECT_EQ(m.state[8], 0x80u);
    EXPECT_EQ(m.pressed[8], 1);
    rig.ReadFrame();
    EXPECT_EQ(m.state[8], 0u);
    EXPECT_EQ(m.pressed[8], 0);

    struct Case {
        int32_t dx;
        float first;
        float second;
    };
    for (const Case c : {Case{3, 3.0f, 0.0f}, Case{-3, -3.0f, -1.0f}}) {
        rig.ReadFrame();
        rig.ReadFrame();  // history empty again
        MouseState move;
        move.dx = c.dx;
        rig.input.SetMouseReport(mouse, move);
        rig.ReadFrame();
        EXPECT_FLOAT_EQ(m.smoothedX, c.first) << c.dx;
        rig.ReadFrame();
        EXPECT_FLOAT_EQ(m.smoothedX, c.second) << c.dx;
    }
}

TEST_F(InputDevicesTest, GamePadStickCountsAboveThresholdOnly) {
    rig.Start();
    struct Case {
        int16_t x;
        int16_t expected;
    };
    for (const Case c : {Case{7864, 0}, Case{7865, 7865}, Case{-32768, -32767}}) {
        GamepadState state;
        state.thumbLX = c.x;
        rig.ConnectPad(0, state);
        SPadSample sample{};
        ASSERT_TRUE(ApplyXInputToPad(&rig.Layer(), 0, &sample));
        EXPECT_EQ(sample.leftX, c.expected) << c.x;
        EXPECT_EQ(sample.valid, 1);
    }
    rig.settings.isActive = 0;
    SPadSample sample{};
    EXPECT_FALSE(ApplyXInputToPad(&rig.Layer(), 0, &sample));
}

TEST_F(InputDevicesTest, SecondPlayerOnPadOneUsesKeyMapOneInBattleMode) {
    rig.Start();
    g_padInputManager->menuMode = 0;
    rig.Layer().keyMaps[1]->tables[kKeyMapXInputBattle][10] = 11;   // A drives B
    rig.Layer().keyMaps[1]->tables[kKeyMapXInputBattle][11] = 200;  // B drives a target outside the pad
    GamepadState state;
    state.buttons = platform::input::kPadA | platform::input::kPadB;
    rig.ConnectPad(1, state);
    SPadSample sample{};
    ASSERT_TRUE(ApplyXInputToPad(&rig.Layer(), 1, &sample));
    EXPECT_EQ(sample.buttons, platform::input::kPadB);
    // Menu mode takes the pad unmapped.
    g_padInputManager->menuMode = 1;
    sample = SPadSample{};
    ASSERT_TRUE(ApplyXInputToPad(&rig.Layer(), 1, &sample));
    EXPECT_EQ(sample.buttons, platform::input::kPadA | platform::input::kPadB);
}

TEST_F(InputDevicesTest, MouseBindingsAboveNineAreIgnoredAndMotionDrivesTheRightStick) {
    const uint64_t mouse = rig.PlugMouse();
    rig.Start();
    SKeyMap& map = *rig.Layer().keyMaps[0];
    std::fill(std::begin(map.tables[kKeyMapMouseMenu]), std::end(map.tables[kKeyMapMouseMenu]), kUnbound);
    map.tables[kKeyMapMouseMenu][10] = 0;   // left button drives A
    map.tables[kKeyMapMouseMenu][11] = 12;  // no such input
    map.tables[kKeyMapMouseMenu][12] = 200;
    MouseState report;
    report.buttons[0] = 0x80;
    report.dx = 5;
    rig.input.SetMouseReport(mouse, report);
    rig.ReadFrame();
    SPadSample sample{};
    ASSERT_TRUE(ApplyMouseToPad(&rig.Layer(), 0, &sample));
    // The button was down at the first look: it is not armed yet.
    EXPECT_EQ(sample.buttons, 0);
    EXPECT_EQ(sample.rightX, 32767);
    EXPECT_EQ(rig.Layer().mouseMoved, 1);
    report = MouseState{};
    rig.input.SetMouseReport(mouse, report);
    rig.ReadFrame();
    ApplyMouseToPad(&rig.Layer(), 0, &sample);  // released: armed
    report.buttons[0] = 0x80;
    rig.input.SetMouseReport(mouse, report);
    rig.ReadFrame();
    sample = SPadSample{};
    ASSERT_TRUE(ApplyMouseToPad(&rig.Layer(), 0, &sample));
    EXPECT_EQ(sample.buttons, platform::input::kPadA);
}

TEST_F(InputDevicesTest, MouseOutsideTheClientIsMadeAgain) {
    const uint64_t mouse = rig.PlugMouse();
    rig.Start();
    rig.ReadFrame();
    rig.ws.SetCursorPos({5000, 5000});
    SPadSample sample{};
    EXPECT_FALSE(ApplyMouseToPad(&rig.Layer(), 0, &sample));
    EXPECT_EQ(rig.input.AcquireCount(mouse), 2) << "closed, opened and acquired again";
    EXPECT_NE(rig.Layer().mouse->device, 0u);
}

TEST_F(InputDevicesTest, VibrationDrivesPadsAndForceFeedbackJoysticks) {
    const uint64_t forceStick = rig.PlugJoystick(7, {16, 1, 2});
    rig.Start();
    rig.ConnectPad(0);
    rig.Layer().assignment.kind[0] = kDeviceXInput0;
    SVibrationRequest request{5, 255};
    ASSERT_TRUE(SetVibration(&rig.Layer(), 0, &request));
    EXPECT_EQ(request.on, 1) << "the on value is cut to 1 and written back";
    EXPECT_EQ(rig.input.GetVibration(0), (std::pair<uint16_t, uint16_t>{65535, 65535}));
    request = SVibrationRequest{0, 0};
    ASSERT_TRUE(SetVibration(&rig.Layer(), 0, &request));
    EXPECT_EQ(rig.input.GetVibration(0), (std::pair<uint16_t, uint16_t>{0, 0}));

    rig.Layer().assignment.kind[1] = kDeviceJoystick0;
    request = SVibrationRequest{1, 40};
    ASSERT_TRUE(SetVibration(&rig.Layer(), 1, &request));
    const auto forces = rig.input.GetJoystickForces(forceStick);
    ASSERT_EQ(forces.size(), 2u);
    EXPECT_EQ(forces[0].direction[0], 10000);
    EXPECT_EQ(forces[1].direction[1], 10000);
    EXPECT_EQ(forces[1].durationMicroseconds, 33334u);

    EXPECT_FALSE(SetVibration(&rig.Layer(), 2, &request));
    EXPECT_FALSE(SetVibration(&rig.Layer(), 0, nullptr));
    rig.Layer().assignment.kind[0] = kDeviceKeyboard;
    EXPECT_FALSE(SetVibration(&rig.Layer(), 0, &request));
}

TEST_F(InputDevicesTest, InactiveGameReadsEverythingAsReleased) {
    const uint64_t keyboard = rig.PlugKeyboard();
    rig.Start();
    Press(keyboard, {30});
    rig.ReadFrame();
    EXPECT_EQ(Keyboard().current[30], 0x80);
    rig.settings.isActive = 0;
    rig.ReadFrame();
    EXPECT_EQ(Keyboard().current[30], 0);
    EXPECT_EQ(Keyboard().valid, 0);
}

TEST_F(InputDevicesTest, LostKeyboardReadsAsReleasedAndIsAcquiredAgain) {
    const uint64_t keyboard = rig.PlugKeyboard();
    rig.Start();
    Press(keyboard, {30});
    rig.ReadFrame();
    rig.input.LoseDevice(keyboard);
    rig.ReadFrame();
    EXPECT_EQ(Keyboard().valid, 0);
    EXPECT_EQ(Keyboard().current[30], 0);
    EXPECT_EQ(Keyboard().previous[30], 0x80);
    EXPECT_EQ(rig.input.AcquireCount(keyboard), 2);
}

} // namespace input_devices_test
