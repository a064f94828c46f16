#pragma once
// CInputDeviceLayer: the keyboard, the joysticks, the mouse and the game pads presented to
// the game as one pad model. A frame's reading of a player is an SPadSample in the layout of
// a game pad; key bindings come from the two players' SKeyMap records. The layer reads its
// devices with press and release edges and repeat pulses, handles the Alt+F4 and Alt+Enter
// shortcuts, converts each device into a pad sample, finds the first input pressed for the
// key assignment screens and drives vibration. The pad code (pad_input_manager.h) creates it,
// publishes it through g_inputDeviceLayer and drives it once per frame:
//
//   InitInputDevices(layer);                          // once
//   UpdateInputDevices(layer);                        // every frame
//   SPadSample sample{};
//   ApplyXInputToPad(layer, 0, &sample);              // or ApplyJoystickToPad ...
//   ApplyKeyboardToPad(layer, 0, &sample);
//   ShutdownInputDevices(layer);                      // at the end
//
// Devices come from the platform input system that SAppSettings::directInput points at; its
// devices-by-identity family stands for keyboards, mice and joysticks, its game-pad family
// for the pads. The backend keeps pads out of its joystick list, so a pad is never opened
// twice. The window procedure makes the keyboard again after a full-screen cancel:
//
//   ReleaseKeyboardDevice(layer->keyboard);
//   CreateKeyboardDevice(layer->keyboard, settings.hWnd, settings.directInput);
//
// Main thread only. Key codes are DirectInput key codes, pad buttons the game-pad masks.

#include "app/shell/pc_timer.h"
#include "platform/input/input_system.h"
#include "platform/window/window_system.h"

#include <array>
#include <cstdint>
#include <vector>

/// Inputs of the pad model (virtual buttons 0..26; 24..26 are spare and never active).
inline constexpr uint32_t kVirtualButtonCount = 27;
/// Unbound entry of a key map, and "nothing found" of FindFirstPressedInput.
inline constexpr uint8_t kUnbound = 255;
/// Stick magnitude an input must pass to count (7864 does not, 7865 does).
inline constexpr int32_t kStickThreshold = 7864;

/// Device kinds of a player.
inline constexpr int32_t kDeviceXInput0 = 0, kDeviceXInput1 = 1, kDeviceJoystick0 = 2, kDeviceJoystick1 = 3,
                         kDeviceKeyboard = 4, kDeviceMouse = 5, kDeviceNone = -1;

/// A frame's reading of a player in the layout of a game pad (13 bytes when packed).
struct SPadSample {
    uint16_t buttons = 0;       ///< game-pad masks
    uint8_t leftTrigger = 0;
    uint8_t rightTrigger = 0;
    int16_t leftX = 0;
    int16_t leftY = 0;
    int16_t rightX = 0;
    int16_t rightY = 0;
    uint8_t valid = 0;          ///< 1 once any source filled it
};

/// Key-map tables.
enum EKeyMapTable : uint32_t {
    kKeyMapXInputBattle = 0,    ///< entry i: the virtual button XInput input i drives
    kKeyMapJoystickBattle = 1,  ///< entry i: the joystick code that drives virtual button i
    kKeyMapKeyboardMenu = 2,    ///< entry i: the key that drives virtual button i
    kKeyMapKeyboardBattle = 3,
    kKeyMapMouseMenu = 4,       ///< entry i: the mouse input 0..9 that drives virtual button i
    kKeyMapMouseBattle = 5,
};

/// One player's bindings: six tables of 27 bytes (162 bytes, the save storage's layout).
struct SKeyMap {
    uint8_t tables[6][kVirtualButtonCount];
};
static_assert(sizeof(SKeyMap) == 162, "the key map keeps the stored 162-byte layout");

/// Joystick codes of the menu mode, by virtual button (the Y axes inverted).
inline constexpr uint8_t kDefaultJoystickMap[kVirtualButtonCount] = {
    128, 129, 130, 131, 9, 8, 10, 11, 4, 5, 1, 2, 0, 3, 6, 7, 132, 133, 135, 134, 136, 137, 139, 138, 255, 255, 255};

/// Which device each player uses (chosen by the pad code).
struct SPadAssignment {
    uint8_t reserved = 0;
    uint8_t present[2] = {0, 0};
    uint8_t capability[2] = {0, 0};  ///< 1 for a pad or a joystick with force feedback
    int32_t kind[2] = {kDeviceNone, kDeviceNone};
};

/// The keyboard.
struct CKeyboardDevice {
    uint8_t valid = 0;             ///< 1 after a successful read this frame
    uint8_t current[256] = {};     ///< bit 7 = down
    uint8_t pressed[256] = {};
    uint8_t released[256] = {};
    uint8_t repeat[256] = {};
    uint8_t previous[256] = {};
    double holdTime[256] = {};
    PCTimer timer{};
    platform::input::IInputSystem* system = nullptr;  ///< the input system the device came from
    uint64_t device = 0;                              ///< the system's device; 0 for none
    // Shell bookkeeping.
    bool hasDevice = false;                  ///< CreateKeyboardDevice succeeded and not released since
    platform::WindowHandle window = nullptr; ///< window the device is bound to
    void* directInput = nullptr;             ///< input system it was created with
    uint32_t creations = 0;                  ///< successful CreateKeyboardDevice calls
};

/// A joystick opened through the device family.
struct CJoystickDevice {
    uint64_t device = 0;
    std::array<uint8_t, 16> instance{};
    float axis[8] = {};            ///< X, Y, Z, Rz, Ry, Rx, slider 0, slider 1; -1..1
    float previousAxis[8] = {};
    float repeatAxis[8] = {};      ///< +1 / -1 on a repeat pulse
    double positiveHold[8] = {};
    double negativeHold[8] = {};
    uint8_t hat = 0;               ///< 1 up, 2 down, 4 left, 8 right
    uint8_t previousHat = 0;
    uint32_t lastPov = 0xFFFFFFFFu;
    int32_t buttonCount = 0;       ///< 0..128
    std::vector<uint8_t> current, pressed, released, previous, repeat;
    std::vector<double> holdTime;
    std::vector<uint8_t> lastRaw;  ///< raw button states of the last read (edge detection)
    int32_t hatCount = 0;
    float deadZone = 0.24f;
    int32_t forceFeedbackAxes = 0;
    PCTimer timer{};
    uint8_t hasForceFeedback = 0;
    uint8_t ready = 0;
    uint8_t readThisFrame = 0;
};

/// The joysticks (at most two).
struct CJoystickSet {
    platform::WindowHandle window = nullptr;
    platform::input::IInputSystem* system = nullptr;
    CJoystickDevice entries[2];
    int32_t count = 0;
};

/// The mouse: inputs 0..7 buttons, 8 wheel forward, 9 wheel backward.
struct CMouseDevice {
    uint8_t valid = 0;
    uint32_t state[10] = {};       ///< bit 7 = down
    uint8_t pressed[10] = {};
    uint8_t released[10] = {};
    uint8_t repeat[10] = {};
    uint32_t previous[10] = {};
    double holdTime[10] = {};
    PCTimer timer{};
    platform::input::IInputSystem* system = nullptr;
    uint64_t device = 0;
    int32_t motionX[3] = {};       ///< this frame, one frame ago, two frames ago
    int32_t motionY[3] = {};
    float smoothedX = 0, smoothedY = 0;
    float normalisedX = 0, normalisedY = 0;
};

/// The layer.
struct CInputDeviceLayer {
    CKeyboardDevice* keyboard = nullptr;  ///< owned; null before InitInputDevices
    CJoystickSet* joysticks = nullptr;
    CMouseDevice* mouse = nullptr;
    SKeyMap* keyMaps[2] = {nullptr, nullptr};
    SPadAssignment assignment;
    platform::input::IInputSystem* system = nullptr;  ///< the game pads are read through it
    float altLockout = 0;         ///< seconds the keyboard stays ignored after a shortcut
    uint8_t mouseMoved = 0;
    uint8_t mouseArmed[10] = {};
    uint8_t defaultMapping = 0;   ///< set by option screens: menu rules while they are open
    uint8_t carryOverPlayer = 0;  ///< carry-over request of the pad code
    uint8_t carryOverPending = 0;
};

/// The process-wide input device layer; null before the pad code created it.
extern CInputDeviceLayer* g_inputDeviceLayer;

/// Product words ((product << 16) | vendor) of pads read as game pads; joysticks with one of
/// these are not opened. The backend classifies pads itself, so the list normally stays empty.
std::vector<uint32_t>& XInputDeviceList();

/// Creates the devices, the key maps with their defaults; false when the joystick set cannot
/// be made.
bool InitInputDevices(CInputDeviceLayer* layer);
/// Frees the key maps and every device; true.
bool ShutdownInputDevices(CInputDeviceLayer* layer);
/// One frame of reading (everything reads as released while the game is inactive or the
/// store overlay is shown).
void UpdateInputDevices(CInputDeviceLayer* layer);

/// Adds game pad `user` (0..1) to the sample; false when inactive or the pad is missing.
bool ApplyXInputToPad(CInputDeviceLayer* layer, int32_t user, SPadSample* sample);
/// Adds joystick `joystick` (0..1) under player `player`'s bindings.
bool ApplyJoystickToPad(CInputDeviceLayer* layer, int32_t joystick, int32_t player, SPadSample* sample);
/// Adds the keyboard under the player's bindings.
bool ApplyKeyboardToPad(CInputDeviceLayer* layer, int32_t player, SPadSample* sample);
/// Adds the mouse buttons and its motion (right stick) under the player's bindings.
bool ApplyMouseToPad(CInputDeviceLayer* layer, int32_t player, SPadSample* sample);
/// The first input pressed this frame per family (255 for none); true when any was found.
bool FindFirstPressedInput(CInputDeviceLayer* layer, uint8_t* xinput, uint8_t* joystick, uint8_t* key,
                           uint8_t* mouse);

/// A vibration request: an on value and a strength.
struct SVibrationRequest {
    uint8_t on = 0;
    uint8_t strength = 0;
};
/// Drives player `player`'s pad or joystick; false for players 2 and more, a null request or
/// a player without pad or joystick.
bool SetVibration(CInputDeviceLayer* layer, int32_t player, SVibrationRequest* request);
/// Battle bindings are in force: the pad manager is out of its menu mode and no option screen
/// asked for the defaults.
bool UseCustomMapping(const CInputDeviceLayer* layer);

/// Opens the first keyboard of `directInput` (an IInputSystem) for `window` and clears its
/// state; false without a keyboard object, an input system with devices or a keyboard.
bool CreateKeyboardDevice(CKeyboardDevice* keyboard, platform::WindowHandle window, void* directInput);
/// Releases the keyboard's device, if it has one; the object itself stays.
void ReleaseKeyboardDevice(CKeyboardDevice* keyboard);
/// Opens the first mouse (a mouse already open is released first).
bool CreateMouseDevice(CMouseDevice* mouse, platform::WindowHandle window, void* directInput);

/// Reads one frame of the keyboard, a joystick or the mouse.
void ReadKeyboard(CKeyboardDevice* keyboard);
void ReadJoystick(CJoystickDevice* joystick, platform::input::IInputSystem* system);
void ReadMouse(CMouseDevice* mouse);
/// Whether the joystick's axis (0..7) is beyond the dead zone in direction 0 positive,
/// 1 negative, 2 either.
bool IsJoystickAxisPushed(const CJoystickDevice* joystick, uint32_t axis, uint32_t direction);
/// The joystick code pressed first this frame (button, hat, axis), or 255.
uint8_t FirstPressedJoystickInput(const CJoystickDevice* joystick);
/// Whether game-pad input `input` (0..26) is active in the state.
bool IsXInputInputActive(uint32_t input, const platform::input::GamepadState& state);
/// The repeat rule shared by every device: a held input pulses on its first frame, once
/// `firstDelay` has passed and then every `limit` - `firstDelay`. Updates the hold time.
uint8_t StepRepeat(double& holdTime, double frameSeconds, double firstDelay, double limit);
