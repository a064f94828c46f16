#pragma once
// HeadlessInput: the input system of headless runs and tests. Devices are plugged and
// unplugged by the test, and each device's next report is set by the test before the frame
// that reads it (a scripted per-frame report): joystick states, mouse movement, keyboard
// events and game-pad states. Device loss makes polls fail until the device is acquired again.
//
//   platform::input::HeadlessInput input;
//   auto pad = input.Plug(platform::input::MakeDeviceIdentity(DeviceKind::Joystick, 1, 0x045E, 0x028E));
//   input.SetJoystickReport(pad, state);          // read by the next ReadJoystick
//   input.QueueKeyEvents(keyboard, {{0x1E, 0x80}}); // A pressed
//   input.LoseDevice(pad);                         // polls fail until Acquire
//   input.Unplug(pad);

#include "platform/input/input_system.h"

#include <deque>
#include <map>
#include <mutex>

namespace platform::input {

class HeadlessInput final : public IInputSystem {
public:
    bool HasDeviceInterface() override { return m_deviceInterface; }
    void EnumerateDevices(DeviceKind kind, std::vector<DeviceIdentity>& out) override;
    std::uint64_t OpenDevice(const std::array<std::uint8_t, 16>& instance) override;
    void CloseDevice(std::uint64_t device) override;
    bool Acquire(std::uint64_t device) override;
    void Unacquire(std::uint64_t device) override;
    std::int32_t Poll(std::uint64_t device) override;
    bool ReadJoystick(std::uint64_t device, JoystickState& out) override;
    bool ReadMouse(std::uint64_t device, MouseState& out) override;
    std::int32_t ReadKeyEvents(std::uint64_t device, KeyEvent* out, std::int32_t capacity) override;
    bool GetJoystickCapabilities(std::uint64_t device, JoystickCapabilities& out) override;
    bool SetJoystickForce(std::uint64_t device, const ConstantForce& force) override;
    std::uint32_t GetGamepadState(std::int32_t user, GamepadState& out) override;
    void SetGamepadVibration(std::int32_t user, std::uint16_t left, std::uint16_t right) override;

    // ---- test controls ----
    /// Whether devices by identity exist (true by default).
    void SetDeviceInterface(bool present) { m_deviceInterface = present; }
    /// Attaches a device; answers the id OpenDevice will give it.
    std::uint64_t Plug(const DeviceIdentity& identity);
    /// Detaches a device: every later call on it fails.
    void Unplug(std::uint64_t device);
    /// Makes polls of the device fail (input lost) until it is acquired again.
    void LoseDevice(std::uint64_t device);
    /// The state the next ReadJoystick answers (kept until replaced).
    void SetJoystickReport(std::uint64_t device, const JoystickState& state);
    /// Movement the next ReadMouse answers (then zero); `noEffect` makes the poll answer kPollNoEffect.
    void SetMouseReport(std::uint64_t device, const MouseState& state, bool noEffect = false);
    /// Events for the next ReadKeyEvents calls, in order.
    void QueueKeyEvents(std::uint64_t device, const std::vector<KeyEvent>& events);
    /// Connects (or, with null, disconnects) game pad `user` with a state.
    void SetGamepad(std::int32_t user, const GamepadState* state);
    /// The last vibration sent to game pad `user` (left, right).
    std::pair<std::uint16_t, std::uint16_t> GetVibration(std::int32_t user) const;
    /// The counts GetJoystickCapabilities answers for the device.
    void SetJoystickCapabilities(std::uint64_t device, const JoystickCapabilities& caps);
    /// The forces sent to the device, oldest first.
    std::vector<ConstantForce> GetJoystickForces(std::uint64_t device) const;
    /// How many times the device was acquired.
    int AcquireCount(std::uint64_t device) const;

private:
    struct Device {
        DeviceIdentity identity;
        bool attached = true;
        bool opened = false;
        bool acquired = false;
        bool lost = false;
        bool noEffect = false;
        int acquireCount = 0;
        JoystickState joystick;
        MouseState mouse;
        std::deque<KeyEvent> keys;
        JoystickCapabilities caps;
        std::vector<ConstantForce> forces;
    };
    Device* Find(std::uint64_t device);
    const Device* Find(std::uint64_t device) const;
    Device* Usable(std::uint64_t device);  // attached, opened, acquired and not lost

    mutable std::mutex m_mutex;
    bool m_deviceInterface = true;
    std::map<std::uint64_t, Device> m_devices;
    std::uint64_t m_nextId = 1;
    bool m_padConnected[4] = {};
    GamepadState m_pads[4];
    std::pair<std::uint16_t, std::uint16_t> m_vibration[4] = {};
};

} // namespace platform::input
