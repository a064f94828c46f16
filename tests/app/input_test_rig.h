#pragma once
// Test support for the input device layer and the pad manager: a headless window and input
// system, the settings record, a virtual clock driving every device timer, and helpers that
// run one 60 Hz frame. Every process-wide value the layer reads is reset on both ends.
//
//   test::InputRig rig;
//   uint64_t keyboard = rig.PlugKeyboard();
//   rig.Start();                                   // CreatePadInput
//   rig.input.QueueKeyEvents(keyboard, {{30, 0x80}});
//   rig.Frame();                                   // UpdatePlayerPads + MapPadFunctions

#include "app/shell/app_globals.h"
#include "app/shell/app_settings.h"
#include "app/application/application.h"
#include "app/shell/input_devices.h"
#include "app/shell/pad_input_manager.h"
#include "app/shell/pc_timer.h"
#include "app/shell/registry_settings.h"
#include "engine/movie/movie_manager.h"
#include "engine/online/steam_achievements.h"
#include "platform/base/virtual_clock.h"
#include "platform/input/headless_input.h"
#include "platform/window/window_headless.h"

namespace test {

inline int64_t InputRigWindowProc(platform::WindowHandle, uint32_t, uint64_t, int64_t) { return 0; }

class InputRig {
public:
    InputRig() {
        Reset();
        SetPCTimerSource(&clock, 1000000000);
        settings = SAppSettings::MakeDefault();
        settings.windowSystem = &ws;
        settings.isActive = 1;
        settings.directInput = &input;
        ws.RegisterClass({u"IRONVALE", &InputRigWindowProc, 101});
        settings.hWnd = ws.CreateWindow(0, u"IRONVALE", u"IRONVALE SAGA", kFullscreenStyle, 0, 0, 1920, 1080);
        ws.SetCursorPos({100, 100});
        g_appSettings = &settings;
    }
    ~InputRig() {
        DestroyPadInput();
        Reset();
        SetPCTimerSource(nullptr, 0);
    }
    InputRig(const InputRig&) = delete;
    InputRig& operator=(const InputRig&) = delete;

    uint64_t PlugKeyboard() {
        return input.Plug(platform::input::MakeDeviceIdentity(platform::input::DeviceKind::Keyboard, 1, 0, 0));
    }
    uint64_t PlugMouse() {
        return input.Plug(platform::input::MakeDeviceIdentity(platform::input::DeviceKind::Mouse, 2, 0, 0));
    }
    uint64_t PlugJoystick(uint32_t serial, const platform::input::JoystickCapabilities& caps = {}) {
        const uint64_t id = input.Plug(
            platform::input::MakeDeviceIdentity(platform::input::DeviceKind::Joystick, serial, 0x1234, 0x5678));
        input.SetJoystickCapabilities(id, caps);
        return id;
    }
    void ConnectPad(int32_t user, const platform::input::GamepadState& state = {}) { input.SetGamepad(user, &state); }

    /// Creates the manager and the layer.
    void Start() { CreatePadInput(); }
    CInputDeviceLayer& Layer() { return *g_inputDeviceLayer; }
    CPadInputManager& Manager() { return *g_padInputManager; }

    /// Advances the clock by one 60 Hz frame and reads the devices only.
    void ReadFrame() {
        clock.AdvanceNanoseconds(16666667);
        UpdateInputDevices(g_inputDeviceLayer);
    }
    /// Advances the clock by `divisor` 60 Hz frames and runs the pad manager's frame.
    void Frame() {
        clock.AdvanceNanoseconds(16666667ull * g_frameRate.divisor[0]);
        UpdatePlayerPads(g_padInputManager);
        MapPadFunctions(g_padInputManager);
    }

    platform::VirtualClock clock{1000000000ull};
    platform::HeadlessWindowSystem ws;
    platform::input::HeadlessInput input;
    SAppSettings settings;

private:
    static void Reset() {
        DestroyPadInput();
        g_appSettings = nullptr;
        g_application.requestFlags = 0;
        g_application.system = nullptr;
        g_frameRate.Set(1);
        g_overlayShown = 0;
        SetMovieManager(nullptr);
        GetRegistrySettings() = SRegistrySettings{};
        XInputDeviceList().clear();
    }
};

} // namespace test
