// Tests of the pad input manager: device assignment, the stick dead zone, hold and repeat
// pulses at 60 and 30 frames per second, menu-mode direction bits, function mapping with
// the swap, the confirm button and vibration on connection.

#include "app/shell/pad_input_manager.h"

#include "tests/app/input_test_rig.h"

#include <gtest/gtest.h>

#include <vector>

namespace pad_input_manager_test {

using platform::input::GamepadState;

class PadInputManagerTest : public ::testing::Test {
protected:
    SPlayerPad& Player(int p) { return rig.Manager().players[p]; }
    test::InputRig rig;
};

TEST_F(PadInputManagerTest, AssignmentOfTheTwoPlayers) {
    struct Case {
        const char* name;
        bool pad0, pad1, joystick, keyboard, mouse;
        int32_t kind0, kind1;
        uint8_t capability1;
    };
    const Case cases[] = {
        {"two pads", true, true, false, true, false, kDeviceXInput0, kDeviceXInput1, 1},
        {"pad and joystick", true, false, true, true, false, kDeviceXInput0, kDeviceJoystick0, 1},
        {"none: keyboard", false, false, false, true, true, kDeviceKeyboard, kDeviceNone, 0},
        {"none: mouse", false, false, false, false, true, kDeviceMouse, kDeviceNone, 0},
        {"pad on user 1 only", false, true, false, true, false, kDeviceKeyboard, kDeviceNone, 0},
    };
    for (const Case& c : cases) {
        test::InputRig local;
        if (c.pad0) local.ConnectPad(0);
        if (c.pad1) local.ConnectPad(1);
        if (c.joystick) local.PlugJoystick(3, {16, 1, 2});
        const uint64_t keyboard = c.keyboard ? local.PlugKeyboard() : 0;
        if (c.mouse) local.PlugMouse();
        local.Start();
        if (keyboard != 0) local.input.QueueKeyEvents(keyboard, {{30, 0x80}});
        local.Frame();
        const SPadAssignment& a = local.Layer().assignment;
        EXPECT_EQ(a.kind[0], c.kind0) << c.name;
        EXPECT_EQ(a.kind[1], c.kind1) << c.name;
        EXPECT_EQ(a.present[1], c.kind1 != kDeviceNone ? 1 : 0) << c.name;
        EXPECT_EQ(a.capability[1], c.capability1) << c.name;
        EXPECT_EQ(local.Manager().players[1].active, c.kind1 != kDeviceNone ? 1 : 0) << c.name;
    }
}

TEST_F(PadInputManagerTest, StickDeadZone) {
    struct Case {
        int32_t x, y;
        bool centred;
    };
    for (const Case c : {Case{140, 120, true}, Case{127, 190, true}, Case{127, 191, false}, Case{63, 127, false}}) {
        int32_t x = c.x, y = c.y;
        ApplyStickDeadZone(x, y);
        EXPECT_EQ(x == 127 && y == 127, c.centred) << c.x << "," << c.y;
        if (!c.centred) {
            EXPECT_EQ(x, c.x);
        }
    }
}

TEST_F(PadInputManagerTest, HeldButtonPulsesAt60And30FramesPerSecond) {
    struct Case {
        uint32_t divisor;
        int updates;
        std::vector<int> pulses;
    };
    const Case cases[] = {{1, 20, {1, 16, 20}}, {2, 12, {1, 8, 10, 12}}};
    for (const Case& c : cases) {
        test::InputRig local;
        GamepadState state;
        state.buttons = platform::input::kPadA;
        local.ConnectPad(0, state);
        local.Start();
        g_frameRate.Set(c.divisor);
        std::vector<int> pulses;
        for (int update = 1; update <= c.updates; ++update) {
            local.Frame();
            if ((local.Manager().players[0].pulse & kPadBitA) != 0) pulses.push_back(update);
        }
        EXPECT_EQ(pulses, c.pulses) << "divisor " << c.divisor;
        EXPECT_EQ(local.Manager().players[0].held, kPadBitA);
    }
}

TEST_F(PadInputManagerTest, EdgesAndMenuModeDirectionBits) {
    GamepadState state;
    state.thumbLX = static_cast<int16_t>(40 * 256 - 32768);  // stick byte 40
    rig.ConnectPad(0, state);
    rig.Start();
    rig.Frame();
    EXPECT_EQ(Player(0).stick[2], 40);
    EXPECT_EQ(Player(0).stick[3], 127);
    EXPECT_EQ(Player(0).pressed, kPadBitLeft);
    rig.Manager().menuMode = 0;
    rig.Frame();
    EXPECT_EQ(Player(0).held, 0u) << "outside menu mode the stick sets no direction bit";
    EXPECT_EQ(Player(0).released, kPadBitLeft);
}

TEST_F(PadInputManagerTest, FunctionMappingWithTheSwapAndUnboundEntries) {
    static SPadConfig config;
    for (int32_t& f : config.functions) f = -1;
    config.functions[0] = 5;    // BACK: the swap function
    config.functions[12] = 20;  // Y
    config.functions[14] = 3;   // A
    rig.Start();
    rig.Manager().keyMapping = 1;
    rig.Manager().sources.saveDataExists = [] { return true; };
    rig.Manager().sources.padConfig = [](int32_t) -> const SPadConfig* { return &config; };

    GamepadState state;
    state.buttons = platform::input::kPadY | platform::input::kPadA;
    rig.ConnectPad(0, state);
    rig.Frame();
    EXPECT_EQ(Player(0).functions, (uint64_t{1} << 20) | (uint64_t{1} << 3) | (uint64_t{1} << 52) | (uint64_t{1} << 35));

    // BACK held: Y reports function 13, A function 15.
    state.buttons = platform::input::kPadBack;
    rig.ConnectPad(0, state);
    rig.Frame();
    state.buttons = platform::input::kPadBack | platform::input::kPadY;
    rig.ConnectPad(0, state);
    rig.Frame();
    EXPECT_NE(Player(0).functions & (uint64_t{1} << 13), 0u);
    EXPECT_EQ(Player(0).functions & (uint64_t{1} << 20), 0u);

    // An unbound entry (X, -1) reports nothing.
    state.buttons = platform::input::kPadX;
    rig.ConnectPad(0, state);
    rig.Frame();
    EXPECT_EQ(Player(0).functions, 0u);
    EXPECT_EQ(Player(0).pressed, kPadBitX);
}

TEST_F(PadInputManagerTest, AnalogOutputsFollowTheInversionOptions) {
    static SPadConfig config{};
    config.bytes[1] = 1;  // byte 65: invert right Y
    rig.Start();
    rig.Manager().sources.saveDataExists = [] { return true; };
    rig.Manager().sources.padConfig = [](int32_t) -> const SPadConfig* { return &config; };
    GamepadState state;
    state.thumbRY = 32767;  // up: stick byte 0
    rig.ConnectPad(0, state);
    rig.Frame();
    EXPECT_EQ(Player(0).stick[1], 0);
    EXPECT_EQ(Player(0).analog[1], 254);
    EXPECT_EQ(Player(0).analog[0], 128) << "a centred axis reads 128 and is not inverted";
}

TEST_F(PadInputManagerTest, ConfirmButtonFollowsTheRegistrySetting) {
    for (uint32_t setting : {0u, 1u}) {
        test::InputRig local;
        GetRegistrySettings().DecideBt = setting;
        local.Start();
        EXPECT_EQ(local.Manager().confirmButton, setting == 0 ? kPadBitA : kPadBitB);
        EXPECT_EQ(local.Manager().cancelButton, setting == 0 ? kPadBitB : kPadBitA);
    }
}

TEST_F(PadInputManagerTest, VibrationStartsSilentAndCountsDown) {
    rig.Start();
    Player(0).vibrationTimer[0] = 30;
    Player(0).vibrationStrength[0] = 1;
    Player(0).vibrationStrength[1] = 200;
    Player(0).vibrationTimer[1] = 2;
    rig.ConnectPad(0);
    rig.Frame();
    EXPECT_EQ(Player(0).connected, 1);
    EXPECT_EQ(Player(0).vibrationTimer[0], 0u) << "a newly connected pad starts silent";
    EXPECT_EQ(rig.input.GetVibration(0), (std::pair<uint16_t, uint16_t>{0, 0}));

    Player(0).vibrationTimer[0] = 3;
    Player(0).vibrationStrength[0] = 1;
    Player(0).vibrationTimer[1] = 1;
    Player(0).vibrationStrength[1] = 255;
    rig.Frame();
    EXPECT_EQ(rig.input.GetVibration(0), (std::pair<uint16_t, uint16_t>{65535, 65535}));
    EXPECT_EQ(Player(0).vibrationTimer[0], 2u);
    EXPECT_EQ(Player(0).vibrationTimer[1], 0u);
    rig.Frame();
    EXPECT_EQ(rig.input.GetVibration(0), (std::pair<uint16_t, uint16_t>{0, 65535}));

    // The stop condition silences both players for the frame.
    rig.Manager().sources.vibrationStopCondition = [] { return true; };
    rig.Frame();
    EXPECT_EQ(Player(0).vibrationTimer[0], 0u);
    EXPECT_EQ(rig.Manager().stopRequest, 1);
}

TEST_F(PadInputManagerTest, PlayerWithoutDeviceIsResetEveryFrame) {
    rig.Start();
    Player(1).held = kPadBitA;
    Player(1).stick[0] = 3;
    rig.Frame();
    EXPECT_EQ(Player(1).active, 0);
    EXPECT_EQ(Player(1).held, 0u);
    EXPECT_EQ(Player(1).stick[0], 127);
}

} // namespace pad_input_manager_test
