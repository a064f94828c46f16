#pragma once
// IInputSystem: the players' devices as the engine reads them. Two families, as the engine
// expects them:
//   - devices by identity (joysticks, mice, keyboards): enumerate, open, acquire, poll, read
//     an absolute joystick state, relative mouse movement, or buffered keyboard events;
//   - game pads by user index 0..3: a state of buttons, triggers and sticks, and vibration.
// Numbers keep the values engine data depends on: joystick axes are -128..127 (up negative),
// POV hats hundredths of a degree clockwise from up (0xFFFFFFFF centred), keyboard events
// carry DirectInput scan codes, game-pad buttons the XInput masks, and a missing game pad
// answers error 1167 (ERROR_DEVICE_NOT_CONNECTED).
//
//   std::unique_ptr<platform::input::IInputSystem> input = platform::input::CreateHeadlessInput();
//   std::vector<platform::input::DeviceIdentity> pads;
//   input->EnumerateDevices(platform::input::DeviceKind::Joystick, pads);
//   uint64_t pad = input->OpenDevice(pads[0].instance);
//   input->Acquire(pad);
//   if (input->Poll(pad) >= 0 && input->ReadJoystick(pad, state)) ...
//
// Backends: HeadlessInput (headless_input.h), driven by scripted per-frame reports, and the
// SDL2 backend (CreateSdlInput).

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform::input {

/// Kinds of devices found by identity.
enum class DeviceKind : std::uint8_t { Joystick, Mouse, Keyboard };

/// A device's identity: the instance (this device) and the product (its model). The first
/// 32-bit word of the product holds the vendor id in its low and the product id in its high
/// 16 bits.
struct DeviceIdentity {
    std::array<std::uint8_t, 16> instance{};
    std::array<std::uint8_t, 16> product{};
    DeviceKind kind = DeviceKind::Joystick;
    std::int32_t subtype = 0;  ///< keyboards: 10 = Japanese 106-key; else 0
};

/// Makes a product identity from vendor and product ids.
DeviceIdentity MakeDeviceIdentity(DeviceKind kind, std::uint32_t serial, std::uint16_t vendorId, std::uint16_t productId);

/// A joystick's absolute state.
struct JoystickState {
    std::int32_t x = 0, y = 0, z = 0, rx = 0, ry = 0, rz = 0;  ///< -128..127, up negative
    std::int32_t sliders[2] = {0, 0};
    std::uint32_t pov[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    std::uint8_t buttons[128] = {};  ///< 0x80 pressed
};

/// What a joystick reports of itself: its button and hat counts and the axes a constant force
/// acts on (0: no force feedback).
struct JoystickCapabilities {
    std::int32_t buttons = 32;
    std::int32_t hats = 1;
    std::int32_t forceFeedbackAxes = 0;
};

/// A constant force: magnitude 0..10000 along a direction of up to two axes, for a duration.
struct ConstantForce {
    std::int32_t magnitude = 0;
    std::int32_t direction[2] = {0, 0};
    std::uint32_t durationMicroseconds = 0;
};

/// A mouse's movement since the last read.
struct MouseState {
    std::int32_t dx = 0, dy = 0, dz = 0;
    std::uint8_t buttons[4] = {};  ///< 0x80 pressed
};

/// One buffered keyboard event.
struct KeyEvent {
    std::uint8_t scanCode = 0;  ///< DirectInput key code
    std::uint8_t data = 0;      ///< bit 7: pressed
};

/// XInput button masks of GamepadState::buttons.
inline constexpr std::uint16_t kPadDpadUp = 0x0001, kPadDpadDown = 0x0002, kPadDpadLeft = 0x0004,
                               kPadDpadRight = 0x0008, kPadStart = 0x0010, kPadBack = 0x0020,
                               kPadLeftThumb = 0x0040, kPadRightThumb = 0x0080, kPadLeftShoulder = 0x0100,
                               kPadRightShoulder = 0x0200, kPadA = 0x1000, kPadB = 0x2000, kPadX = 0x4000,
                               kPadY = 0x8000;
/// A game pad's state (XInput layout).
struct GamepadState {
    std::uint16_t buttons = 0;
    std::uint8_t leftTrigger = 0, rightTrigger = 0;
    std::int16_t thumbLX = 0, thumbLY = 0, thumbRX = 0, thumbRY = 0;  ///< up positive
};

/// Poll results: 0 success, 1 success with no new data (the "no effect" answer), negative failures.
inline constexpr std::int32_t kPollOk = 0;
inline constexpr std::int32_t kPollNoEffect = 1;
inline constexpr std::int32_t kPollInputLost = -1;
inline constexpr std::int32_t kPollNotAcquired = -2;
/// Error of GetGamepadState for a missing pad.
inline constexpr std::uint32_t kErrorDeviceNotConnected = 1167;

/// The input system (see the file comment). Methods run on the thread that polls devices.
class IInputSystem {
public:
    virtual ~IInputSystem() = default;

    /// Whether devices by identity exist at all (false: pads use the game-pad family only).
    virtual bool HasDeviceInterface() = 0;
    /// Appends the attached devices of `kind`.
    virtual void EnumerateDevices(DeviceKind kind, std::vector<DeviceIdentity>& out) = 0;
    /// Opens a device by its instance identity; 0 when it is not attached.
    virtual std::uint64_t OpenDevice(const std::array<std::uint8_t, 16>& instance) = 0;
    /// Closes an opened device.
    virtual void CloseDevice(std::uint64_t device) = 0;
    /// Starts delivering input; false when the device is gone.
    virtual bool Acquire(std::uint64_t device) = 0;
    /// Stops delivering input.
    virtual void Unacquire(std::uint64_t device) = 0;
    /// Polls the device (kPoll*).
    virtual std::int32_t Poll(std::uint64_t device) = 0;
    /// Reads a joystick's state; false on failure.
    virtual bool ReadJoystick(std::uint64_t device, JoystickState& out) = 0;
    /// Reads a mouse's movement since the last read; false on failure.
    virtual bool ReadMouse(std::uint64_t device, MouseState& out) = 0;
    /// Takes up to `capacity` buffered keyboard events; their count, or -1 on failure.
    virtual std::int32_t ReadKeyEvents(std::uint64_t device, KeyEvent* out, std::int32_t capacity) = 0;

    /// A joystick's counts; false when the device is unknown (defaults: 32 buttons, one hat,
    /// no force feedback).
    virtual bool GetJoystickCapabilities(std::uint64_t device, JoystickCapabilities& out) {
        (void)device;
        out = JoystickCapabilities{};
        return true;
    }
    /// Starts (or with magnitude 0 and duration 0 stops) a constant force on a joystick with
    /// force feedback; false when it has none.
    virtual bool SetJoystickForce(std::uint64_t device, const ConstantForce& force) {
        (void)device;
        (void)force;
        return false;
    }

    /// The state of game pad `user` (0..3): 0, or kErrorDeviceNotConnected.
    virtual std::uint32_t GetGamepadState(std::int32_t user, GamepadState& out) = 0;
    /// Sets game pad `user`'s motor speeds (0..65535).
    virtual void SetGamepadVibration(std::int32_t user, std::uint16_t left, std::uint16_t right) = 0;
};

/// The headless backend (headless_input.h).
std::unique_ptr<IInputSystem> CreateHeadlessInput();
/// The SDL2 backend; null when SDL's joystick and controller subsystems cannot start.
std::unique_ptr<IInputSystem> CreateSdlInput();

} // namespace platform::input
