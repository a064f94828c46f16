// The engine's input devices over the headless input system: product layouts, POV angles,
// stick thresholds and triggers, the game-pad family with vibration, the hooks, device loss,
// the 17th device, the mouse's edge clamping, and the keyboard's codes, characters and repeat.

#include "engine/input/input_keyboard.h"
#include "engine/input/input_mouse.h"
#include "engine/input/input_pad.h"

#include "platform/input/headless_input.h"
#include "tests/engine/core/core_services_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace input_devices_test {

namespace {

using platform::input::DeviceKind;
using platform::input::MakeDeviceIdentity;

class InputTest : public ::testing::Test {
protected:
    jxgl::SInputContext Context(bool directInput = true) { return {nullptr, &m_input, 0, directInput}; }
    // Plugs a pad of a product and makes its device object.
    CInputPad* MakePad(uint16_t vendor, uint16_t product, uint64_t* device = nullptr) {
        const uint64_t id = m_input.Plug(MakeDeviceIdentity(DeviceKind::Joystick, m_serial++, vendor, product));
        if (device != nullptr) *device = id;
        return CreateInputPad(Context());
    }
    test::ServicesInBlock m_services;
    platform::input::HeadlessInput m_input;
    uint32_t m_serial = 1;
};

TEST_F(InputTest, PovAnglesPressOneOrTwoDirections) {
    struct Case {
        uint32_t pov;
        bool up, right, down, left;
    } cases[] = {
        {0, true, false, false, false},       {4500, true, true, false, false},   {9000, false, true, false, false},
        {13500, false, true, true, false},    {18000, false, false, true, false}, {22500, false, false, true, true},
        {31500, true, false, false, true},    {36000, true, false, false, false}, {0xFFFFFFFFu, false, false, false, false},
        {0x0001FFFFu, false, false, false, false},
    };
    for (const Case& c : cases) {
        jxgl::SPadState s;
        s.pov[0] = c.pov;
        jxgl::PadDirectionsFromPov(s);
        EXPECT_EQ(s.buttons[jxgl::kPadButtonUp] != 0, c.up) << c.pov;
        EXPECT_EQ(s.buttons[jxgl::kPadButtonRight] != 0, c.right) << c.pov;
        EXPECT_EQ(s.buttons[jxgl::kPadButtonDown] != 0, c.down) << c.pov;
        EXPECT_EQ(s.buttons[jxgl::kPadButtonLeft] != 0, c.left) << c.pov;
    }
}

TEST_F(InputTest, TheDefaultLayoutTakesTheDpadFromTheStickPastItsThresholds) {
    struct Case {
        int32_t x, y;
        int32_t button;
        bool pressed;
    } cases[] = {
        {0, -37, jxgl::kPadButtonUp, false},   {0, -38, jxgl::kPadButtonUp, true},
        {0, 39, jxgl::kPadButtonDown, false},  {0, 40, jxgl::kPadButtonDown, true},
        {38, 0, jxgl::kPadButtonRight, false}, {39, 0, jxgl::kPadButtonRight, true},
        {-38, 0, jxgl::kPadButtonLeft, false}, {-39, 0, jxgl::kPadButtonLeft, true},
    };
    for (const Case& c : cases) {
        jxgl::SPadState s;
        s.x = c.x;
        s.y = c.y;
        jxgl::TranslatePadReport(jxgl::EPadLayout::Default, s);
        EXPECT_EQ(s.buttons[c.button] != 0, c.pressed) << c.x << "," << c.y;
    }
}

TEST_F(InputTest, EachProductLayoutMapsItsRawButtons) {
    struct Case {
        uint16_t vendor, product;
        jxgl::EPadLayout layout;
        int raw;
        int32_t logical;
    } cases[] = {
        {0x054C, 0x0268, jxgl::EPadLayout::DualShock3, 15, jxgl::kPadButtonLeftFace},
        {0x054C, 0x0268, jxgl::EPadLayout::DualShock3, 4, jxgl::kPadButtonUp},
        {0x054C, 0x0268, jxgl::EPadLayout::DualShock3, 0, jxgl::kPadButtonBack},
        {0x045E, 0x028E, jxgl::EPadLayout::Xbox, 0, jxgl::kPadButtonBottomFace},
        {0x045E, 0x02A1, jxgl::EPadLayout::Xbox, 7, jxgl::kPadButtonStart},
        {0x045E, 0x02FF, jxgl::EPadLayout::Xbox, 6, jxgl::kPadButtonBack},
        {0x8888, 0x0308, jxgl::EPadLayout::AdapterA, 4, jxgl::kPadButtonLeftTrigger},
        {0x8888, 0x0308, jxgl::EPadLayout::AdapterA, 0, jxgl::kPadButtonTopFace},
        {0x054C, 0x05C4, jxgl::EPadLayout::DualShock4, 1, jxgl::kPadButtonBottomFace},
        {0x054C, 0x09CC, jxgl::EPadLayout::DualShock4, 8, jxgl::kPadButtonBack},
        {0x0583, 0xA021, jxgl::EPadLayout::AdapterB, 10, jxgl::kPadButtonLeftStick},
        {0x1234, 0x5678, jxgl::EPadLayout::Default, 3, jxgl::kPadButtonRightFace},
    };
    for (const Case& c : cases) {
        uint64_t device = 0;
        CInputPad* pad = MakePad(c.vendor, c.product, &device);
        ASSERT_NE(pad, nullptr);
        EXPECT_EQ(pad->Layout(), c.layout);
        platform::input::JoystickState raw;
        raw.buttons[c.raw] = 0x80;
        m_input.SetJoystickReport(device, raw);
        ASSERT_TRUE(UpdateInputPad(pad));
        EXPECT_NE(pad->State().buttons[c.logical], 0) << c.vendor << ":" << c.product << " raw " << c.raw;
        int pressed = 0;  // logical buttons only: 0..11 and the d-pad
        for (int b = 0; b < 25; ++b) pressed += (b < 12 || b > 20) && pad->State().buttons[b] != 0 ? 1 : 0;
        EXPECT_EQ(pressed, 1) << c.vendor << ":" << c.product << " raw " << c.raw;
        pad->Release();
        m_input.Unplug(device);
    }
}

TEST_F(InputTest, XboxTriggersComeFromTheZAxisAndTheRightStickFromRxRy) {
    uint64_t device = 0;
    CInputPad* pad = MakePad(0x045E, 0x028E, &device);
    ASSERT_NE(pad, nullptr);
    platform::input::JoystickState raw;
    raw.z = 31;
    raw.rx = 100;
    raw.ry = -100;
    m_input.SetJoystickReport(device, raw);
    ASSERT_TRUE(UpdateInputPad(pad));
    EXPECT_NE(pad->State().buttons[jxgl::kPadButtonLeftTrigger], 0);
    EXPECT_EQ(pad->State().buttons[jxgl::kPadButtonRightTrigger], 0);
    EXPECT_EQ(pad->State().z, 100);
    EXPECT_EQ(pad->State().rz, -100);
    EXPECT_EQ(pad->State().rx, 0);
    raw.z = -31;
    m_input.SetJoystickReport(device, raw);
    ASSERT_TRUE(UpdateInputPad(pad));
    EXPECT_EQ(pad->State().buttons[jxgl::kPadButtonLeftTrigger], 0);
    EXPECT_NE(pad->State().buttons[jxgl::kPadButtonRightTrigger], 0);
    pad->Release();
}

TEST_F(InputTest, GamePadsByUserIndexReadButtonsSticksAndTriggersAndVibrate) {
    EXPECT_EQ(CreateInputPad(Context(false)), nullptr) << "no game pad connected";
    platform::input::GamepadState state;
    state.buttons = platform::input::kPadA | platform::input::kPadDpadLeft;
    state.leftTrigger = 31;
    state.rightTrigger = 30;
    state.thumbLX = 32767;
    state.thumbLY = 32767;  // up
    state.thumbRY = -32768; // down
    m_input.SetGamepad(0, &state);
    CInputPad* pad = CreateInputPad(Context(false));
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->UserIndex(), 0);
    pad->SetVibration(1000, 2000);
    ASSERT_TRUE(UpdateInputPad(pad));
    EXPECT_NE(pad->State().buttons[jxgl::kPadButtonBottomFace], 0);
    EXPECT_NE(pad->State().buttons[jxgl::kPadButtonLeft], 0);
    EXPECT_NE(pad->State().buttons[jxgl::kPadButtonLeftTrigger], 0);
    EXPECT_EQ(pad->State().buttons[jxgl::kPadButtonRightTrigger], 0) << "30 is not above 30";
    EXPECT_EQ(pad->State().x, 127);
    EXPECT_EQ(pad->State().y, -128) << "up is negative";
    EXPECT_EQ(pad->State().rz, 127);
    EXPECT_EQ(m_input.GetVibration(0), (std::pair<uint16_t, uint16_t>{1000, 2000}));
    m_input.SetGamepad(0, nullptr);
    EXPECT_FALSE(UpdateInputPad(pad));
    EXPECT_EQ(pad->State().x, 0);
    pad->Release();
}

TEST_F(InputTest, ARecordedFrameReplaysToTheSameState) {
    struct Recorder : jxgl::IPadRecorder {
        void Record(int32_t slot, const jxgl::SPadRecord& r) override {
            lastSlot = slot;
            record = r;
        }
        int32_t lastSlot = -1;
        jxgl::SPadRecord record;
    } recorder;
    struct Source : jxgl::IPadSource {
        uint8_t Supply(int32_t, jxgl::SPadRecord& r) override {
            r = record;
            return 1;
        }
        jxgl::SPadRecord record;
    } source;
    uint64_t device = 0;
    CInputPad* pad = MakePad(0x054C, 0x05C4, &device);
    ASSERT_NE(pad, nullptr);
    platform::input::JoystickState raw;
    raw.x = 100;
    raw.y = -90;
    raw.rz = 60;
    raw.buttons[1] = 0x80;  // bottom face
    raw.pov[0] = 9000;      // right
    m_input.SetJoystickReport(device, raw);
    pad->Recorder().active = &recorder;
    ASSERT_TRUE(UpdateInputPad(pad));
    EXPECT_EQ(recorder.lastSlot, pad->GetSlot());
    EXPECT_EQ(recorder.record.buttons, (1u << 12) | (1u << 3));
    EXPECT_EQ(recorder.record.leftY, 89) << "NOT y";
    const jxgl::SPadState recorded = pad->State();

    source.record = recorder.record;
    pad->Source().active = &source;
    m_input.Unplug(device);  // the source hook replaces the device
    ASSERT_TRUE(UpdateInputPad(pad));
    EXPECT_EQ(pad->State().x, recorded.x);
    EXPECT_EQ(pad->State().y, recorded.y);
    EXPECT_EQ(pad->State().rz, recorded.rz);
    EXPECT_NE(pad->State().buttons[jxgl::kPadButtonBottomFace], 0);
    EXPECT_NE(pad->State().buttons[jxgl::kPadButtonRight], 0);
    pad->Source().active = nullptr;
    pad->Recorder().active = nullptr;
    EXPECT_FALSE(UpdateInputPad(pad)) << "unplugged";
    pad->Release();
}

TEST_F(InputTest, ALostDeviceIsReacquiredAndAnUnpluggedOneReportsDisconnected) {
    uint64_t device = 0;
    CInputPad* pad = MakePad(0x1234, 0x0001, &device);
    ASSERT_NE(pad, nullptr);
    ASSERT_TRUE(UpdateInputPad(pad));
    const int acquired = m_input.AcquireCount(device);
    m_input.LoseDevice(device);
    EXPECT_FALSE(UpdateInputPad(pad));
    EXPECT_EQ(m_input.AcquireCount(device), acquired + 1);
    EXPECT_TRUE(UpdateInputPad(pad)) << "back after re-acquiring";
    EXPECT_TRUE(pad->WasConnected() == false);
    m_input.Unplug(device);
    EXPECT_FALSE(UpdateInputPad(pad));
    pad->Release();
}

TEST_F(InputTest, TheSeventeenthDeviceOfAKindCannotBeCreated) {
    std::vector<CInputPad*> pads;
    std::vector<CInputMouse*> mice;
    std::vector<CInputKeyboard*> keyboards;
    for (int i = 0; i < 17; ++i) {
        m_input.Plug(MakeDeviceIdentity(DeviceKind::Joystick, 100 + i, 1, 1));
        m_input.Plug(MakeDeviceIdentity(DeviceKind::Mouse, 200 + i, 0, 0));
        m_input.Plug(MakeDeviceIdentity(DeviceKind::Keyboard, 300 + i, 0, 0));
    }
    for (int i = 0; i < 16; ++i) {
        pads.push_back(CreateInputPad(Context()));
        mice.push_back(CreateInputMouse({0, 0, 10, 10}, Context()));
        keyboards.push_back(CreateInputKeyboard(0, Context()));
        ASSERT_NE(pads.back(), nullptr);
        ASSERT_NE(mice.back(), nullptr);
        ASSERT_NE(keyboards.back(), nullptr);
        EXPECT_EQ(pads.back()->GetSlot(), i);
    }
    EXPECT_EQ(CreateInputPad(Context()), nullptr);
    EXPECT_EQ(CreateInputMouse({0, 0, 10, 10}, Context()), nullptr);
    EXPECT_EQ(CreateInputKeyboard(0, Context()), nullptr);
    // A released slot is taken again by the next device.
    pads[3]->Release();
    CInputPad* again = CreateInputPad(Context());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetSlot(), 3);
    pads[3] = again;
    for (auto* d : pads) d->Release();
    for (auto* d : mice) d->Release();
    for (auto* d : keyboards) d->Release();
    EXPECT_EQ(jxgl::InputPadList().count, 0);
    EXPECT_EQ(jxgl::InputMouseList().slotMask, 0);
}

TEST_F(InputTest, TheMouseCursorStopsAtTheEdgesOfItsRectangle) {
    const uint64_t device = m_input.Plug(MakeDeviceIdentity(DeviceKind::Mouse, 1, 0, 0));
    CInputMouse* mouse = CreateInputMouse({100, 50, 200, 100}, Context());
    ASSERT_NE(mouse, nullptr);
    EXPECT_EQ(mouse->CursorX(), 200);
    EXPECT_EQ(mouse->CursorY(), 100);
    platform::input::MouseState move;
    move.dx = 150;
    move.dy = -70;
    m_input.SetMouseReport(device, move);
    ASSERT_TRUE(UpdateInputMouse(mouse));
    EXPECT_EQ(mouse->CursorX(), 300);
    EXPECT_EQ(mouse->State().dx, 100);
    EXPECT_EQ(mouse->CursorY(), 50);
    EXPECT_EQ(mouse->State().dy, -50);
    move.dx = 5;
    move.dy = 0;
    m_input.SetMouseReport(device, move);
    ASSERT_TRUE(UpdateInputMouse(mouse));
    EXPECT_EQ(mouse->CursorX(), 300) << "at the right edge, moving further right";
    EXPECT_EQ(mouse->State().dx, 0);
    // Nothing new after a quiet frame, and quiet again: disconnected.
    move.dx = -10;
    m_input.SetMouseReport(device, move);
    ASSERT_TRUE(UpdateInputMouse(mouse));
    m_input.SetMouseReport(device, {}, true);
    EXPECT_TRUE(UpdateInputMouse(mouse)) << "the previous frame moved";
    EXPECT_FALSE(UpdateInputMouse(mouse));
    mouse->Release();
}

class KeyboardTest : public InputTest {
protected:
    void SetUp() override {
        m_device = m_input.Plug(MakeDeviceIdentity(DeviceKind::Keyboard, 1, 0, 0));
        m_keyboard = CreateInputKeyboard(0, Context());
        ASSERT_NE(m_keyboard, nullptr);
    }
    void TearDown() override { m_keyboard->Release(); }
    // Queues the events, runs a frame and answers the characters typed.
    std::u16string Frame(const std::vector<platform::input::KeyEvent>& events) {
        m_input.QueueKeyEvents(m_device, events);
        UpdateInputKeyboard(m_keyboard);
        std::u16string typed;
        for (uint32_t i = 0; i < m_keyboard->EventCount(); ++i) typed += static_cast<char16_t>(m_keyboard->Character(i));
        return typed;
    }
    static platform::input::KeyEvent Down(uint8_t code) { return {code, 0x80}; }
    static platform::input::KeyEvent Up(uint8_t code) { return {code, 0}; }

    uint64_t m_device = 0;
    CInputKeyboard* m_keyboard = nullptr;
};

TEST_F(KeyboardTest, CapsLockAndShiftExchangeTheCase) {
    EXPECT_EQ(Frame({Down(0x1E), Up(0x1E)}), u"a");
    EXPECT_EQ(Frame({Down(0x2A), Down(0x1E), Up(0x1E)}), u"A");
    EXPECT_EQ(Frame({Up(0x2A), Down(0x3A), Up(0x3A), Down(0x1E), Up(0x1E)}), std::u16string(u"\0A", 2));
    EXPECT_EQ(m_keyboard->LockBits() & jxgl::kKeyLockCaps, jxgl::kKeyLockCaps);
    EXPECT_EQ(Frame({Down(0x36), Down(0x1E), Up(0x1E)}), u"a") << "caps lock and shift";
    EXPECT_EQ(Frame({Down(0x03), Down(0x1C), Down(0x01)}), std::u16string(u"@\n\0", 3));
}

TEST_F(KeyboardTest, NumLockTurnsKeypadDigitsIntoKeysWithoutCharacters) {
    EXPECT_EQ(Frame({Down(0x47), Up(0x47)}), u"7");
    EXPECT_EQ(m_keyboard->KeyCode(0), 0x5F);
    Frame({Down(0x45), Up(0x45)});
    EXPECT_EQ(Frame({Down(0x47), Up(0x47)}), std::u16string(1, u'\0'));
    EXPECT_EQ(m_keyboard->KeyCode(0), 0x805F);
    EXPECT_EQ(Frame({Down(0xB5)}), u"/") << "keypad / never changes";
}

TEST_F(KeyboardTest, AHeldKeyRepeatsOnItsTenthFrameThenEverySecondFrame) {
    Frame({Down(0x1E)});
    std::vector<int> repeats;
    for (int frame = 1; frame <= 16; ++frame) {
        if (UpdateInputKeyboard(m_keyboard)) {
            EXPECT_EQ(m_keyboard->KeyCode(0), 0x04);
            repeats.push_back(frame);
        }
    }
    EXPECT_EQ(repeats, (std::vector<int>{10, 12, 14, 16}));
    Frame({Up(0x1E)});
    for (int frame = 0; frame < 12; ++frame) EXPECT_FALSE(UpdateInputKeyboard(m_keyboard)) << "released";
}

TEST(KeyCodes, JapaneseKeyboardsHaveTheirOwnCodesAndCharacters) {
    EXPECT_EQ(jxgl::KeyCodeOfScanCode(0x0B, 0, true), 0x8027);
    EXPECT_EQ(jxgl::KeyCodeOfScanCode(0x0B, 0, false), 0x27);
    EXPECT_EQ(jxgl::KeyCodeOfScanCode(0x1A, 0, true), 0x30);
    EXPECT_EQ(jxgl::KeyCodeOfScanCode(0x1A, 0, false), 0x2F);
    EXPECT_EQ(jxgl::KeyCodeOfScanCode(0x2B, 0, true), 0x87);
    EXPECT_EQ(jxgl::KeyCodeOfScanCode(0x94, 0, false), 0x8035) << "Kanji on any keyboard";
    EXPECT_EQ(jxgl::KeyCodeOfScanCode(0xC8, 0, false), 0x8052) << "arrow up";
    EXPECT_EQ(jxgl::KeyCodeOfScanCode(0x1D, 0, false), 0) << "modifiers queue nothing";
    const uint32_t shift = jxgl::kKeyModLeftShift;
    EXPECT_EQ(jxgl::KeyUsageToChar(0x1F, shift, 0, true), u'"');
    EXPECT_EQ(jxgl::KeyUsageToChar(0x1F, shift, 0, false), u'@');
    EXPECT_EQ(jxgl::KeyUsageToChar(0x2F, 0, 0, true), u'@');
    EXPECT_EQ(jxgl::KeyUsageToChar(0x87, shift, 0, true), u'|');
    EXPECT_EQ(jxgl::KeyUsageToChar(0x87, 0, 0, false), 0);
    EXPECT_EQ(jxgl::KeyUsageToChar(0x35, shift, 0, false), u'~');
}

} // namespace

}  // namespace input_devices_test
