// The input manager object over the headless input system: counts clamped and overridden,
// devices acquired after 60 frames with a missing one (a port beyond the count goes back),
// the pad word (held and new bits) and sticks (dead zone, -128 to 127/128), and the
// keyboard driving pad 0 when no pad is connected.

#include "engine/scene/setting/standard_manager.h"

#include "engine/core/object/object_record.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/input/input_keyboard.h"
#include "engine/input/input_pad.h"
#include "platform/input/headless_input.h"
#include "tests/engine/core/quon_system_fixture.h"

#include <gtest/gtest.h>

namespace standard_manager_test {

using platform::input::DeviceKind;
using platform::input::MakeDeviceIdentity;

class StandardManager : public ::testing::Test {
protected:
    void SetUp() override {
        fixture.Register({&fixture.root, &fixture.object, &userInterfaceFolder, quon::GetStandardManagerTypeInfo()});
        quon::GetStandardManagerTypeInfo()->SetInputContext(&context);
    }
    void TearDown() override {
        for (std::uint32_t i = 0; i < 4; ++i) quon::GetStandardManagerTypeInfo()->SetOverrideCount(i, -1);
        quon::GetStandardManagerTypeInfo()->SetInputContext(nullptr);
    }
    quon::CObjectRecord* Create(std::uint8_t pads, std::uint8_t keyboards, std::uint8_t mice, std::uint8_t touch) {
        const std::uint8_t counts[4] = {pads, keyboards, mice, touch};
        const char* names[4] = {"NumberOfPad", "NumberOfKeyboard", "NumberOfMouse", "NumberOfTouch"};
        quon::PropertyValue values[4];
        for (int i = 0; i < 4; ++i) values[i] = {0x01000001u, quon::TypePathHash(names[i]), names[i], 1, &counts[i]};
        const quon::PropertyValueList list{4, values};
        return fixture.system->CreateObject(nullptr, quon::GetStandardManagerTypeInfo(), &list, 0);
    }
    static quon::CStandardManager* Manager(quon::CObjectRecord* record) {
        return static_cast<quon::CStandardManager*>(record->instance);
    }
    // Runs the frames until the first acquisition.
    static void RunUntilAcquired(quon::CStandardManager* manager) {
        for (std::uint32_t i = 0; i < quon::kStandardManagerRetryFrames; ++i) manager->Update();
    }

    test::TestType userInterfaceFolder{"UserInterface", quon::kUserInterfaceTypeHash, {quon::kObjectTypeHash}};
    test::QuonSystemFixture fixture;  // after the types; its core services serve the devices too
    platform::input::HeadlessInput input;
    jxgl::SInputContext context{nullptr, &input, 0, true};
};

TEST_F(StandardManager, CountsAreClampedAndOverridesReplaceTheValues) {
    quon::CObjectRecord* record = Create(5, 3, 1, 0);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->IsReady());
    quon::CStandardManager* manager = Manager(record);
    EXPECT_EQ(manager->padCount, 2u);
    EXPECT_EQ(manager->keyboardCount, 1u);
    EXPECT_EQ(manager->mouseCount, 1u);
    EXPECT_EQ(manager->touchCount, 0u);
    EXPECT_EQ(manager->GetPad(2), nullptr);
    record->Release(nullptr, fixture.system.get());

    quon::GetStandardManagerTypeInfo()->SetOverrideCount(0, 1);
    quon::GetStandardManagerTypeInfo()->SetOverrideCount(3, 9);
    record = Create(2, 0, 0, 0);
    EXPECT_EQ(Manager(record)->padCount, 1u);
    EXPECT_EQ(Manager(record)->touchCount, 1u);
    record->Release(nullptr, fixture.system.get());

    quon::PropertyDescriptor layout[2];
    ASSERT_EQ(quon::GetStandardManagerTypeInfo()->GetLayoutDescriptors(layout, 2, 0), 2u);
    EXPECT_EQ(layout[0].nameHash, quon::TypePathHash("PadKeys"));
    EXPECT_EQ(layout[0].annotation, 64u);
    EXPECT_EQ(layout[1].nameHash, quon::TypePathHash("PadAnalog_Lhv_Rhv"));
    EXPECT_EQ(layout[1].annotation, 72u);
}

TEST_F(StandardManager, PadWordAndSticksFollowTheDevice) {
    const std::uint64_t device = input.Plug(MakeDeviceIdentity(DeviceKind::Joystick, 1, 0x1234, 0x0001));
    quon::CObjectRecord* record = Create(1, 0, 0, 0);
    quon::CStandardManager* manager = Manager(record);
    manager->Update();
    EXPECT_EQ(manager->GetPad(0), nullptr) << "nothing before the 60th frame with a missing pad";
    RunUntilAcquired(manager);
    ASSERT_NE(manager->GetPad(0), nullptr);

    struct Case {
        std::int32_t x, y, z, rz;
        float lh, lv, rh, rv;
    } cases[] = {
        {38, -37, -38, 39, 0, 0, 0, 0},                                  // inside the dead zones
        {39, -128, -39, 127, 39 / 128.0f, 127 / 128.0f, -39 / 128.0f, -1.0f},
        {127, 40, -128, -38, 127 / 128.0f, -41 / 128.0f, -1.0f, 37 / 128.0f},
    };
    for (const Case& c : cases) {
        platform::input::JoystickState state;
        state.x = c.x, state.y = c.y, state.z = c.z, state.rz = c.rz;
        input.SetJoystickReport(device, state);
        manager->Update();
        EXPECT_FLOAT_EQ(manager->padAnalog[0], c.lh) << c.x;
        EXPECT_FLOAT_EQ(manager->padAnalog[1], c.lv) << c.y;
        EXPECT_FLOAT_EQ(manager->padAnalog[2], c.rh) << c.z;
        EXPECT_FLOAT_EQ(manager->padAnalog[3], c.rv) << c.rz;
    }

    platform::input::JoystickState state;
    state.buttons[jxgl::kPadButtonStart] = 0x80;  // bit 1
    input.SetJoystickReport(device, state);
    manager->Update();
    EXPECT_EQ(manager->padKeys[0], (1u << 1) | (1u << 17)) << "held and new";
    manager->Update();
    EXPECT_EQ(manager->padKeys[0], 1u << 1) << "held only";
    input.Unplug(device);
    manager->Update();
    EXPECT_EQ(manager->padKeys[0], 0u) << "a pad that is not connected reads zero";
    record->Release(nullptr, fixture.system.get());
}

TEST_F(StandardManager, KeyboardDrivesPadZeroWhenNoPadIsConnected) {
    const std::uint64_t keyboardDevice = input.Plug(MakeDeviceIdentity(DeviceKind::Keyboard, 7, 0, 0));
    quon::CObjectRecord* record = Create(1, 1, 0, 0);
    quon::CStandardManager* manager = Manager(record);
    RunUntilAcquired(manager);
    ASSERT_NE(manager->GetKeyboard(0), nullptr);

    // Right and left arrows both down (left, later in the table, wins), up arrow, Home, End,
    // Page Up and Page Down (scan codes).
    input.QueueKeyEvents(keyboardDevice,
                         {{0xCD, 0x80}, {0xCB, 0x80}, {0xC8, 0x80}, {0xC7, 0x80}, {0xCF, 0x80}, {0xC9, 0x80}, {0xD1, 0x80}});
    manager->Update();
    EXPECT_FLOAT_EQ(manager->padAnalog[0], -1.0f);
    EXPECT_FLOAT_EQ(manager->padAnalog[1], 1.0f);
    EXPECT_EQ(manager->padKeys[0], (1u << 8) | (1u << 6) | (1u << 9) | (1u << 7));
    input.QueueKeyEvents(keyboardDevice, {{0xCD, 0x00}, {0xCB, 0x00}, {0xC8, 0x00}, {0xC7, 0x00}, {0xCF, 0x00},
                                          {0xC9, 0x00}, {0xD1, 0x00}});
    manager->Update();
    EXPECT_FLOAT_EQ(manager->padAnalog[0], 0.0f);
    EXPECT_EQ(manager->padKeys[0], 0u);
    record->Release(nullptr, fixture.system.get());
}

TEST_F(StandardManager, ADeviceBeyondThePadCountGoesBackAtOnce) {
    input.Plug(MakeDeviceIdentity(DeviceKind::Joystick, 1, 0x1234, 0x0001));
    jxgl::CInputPad* held = jxgl::CreateInputPad(context);  // takes port 0
    ASSERT_NE(held, nullptr);
    input.Plug(MakeDeviceIdentity(DeviceKind::Joystick, 2, 0x1234, 0x0001));
    quon::CObjectRecord* record = Create(1, 0, 0, 0);
    RunUntilAcquired(Manager(record));
    EXPECT_EQ(Manager(record)->GetPad(0), nullptr) << "port 1 is beyond one pad";
    EXPECT_EQ(jxgl::InputPadList().count, 1) << "and went back";
    record->Release(nullptr, fixture.system.get());
    held->Release();
}

} // namespace standard_manager_test
