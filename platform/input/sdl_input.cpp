// The SDL2 input backend: joysticks through SDL's joystick API (with their vendor and product
// ids, so the engine's product layouts apply), the first four game controllers as game pads
// with rumble, and the keyboard and mouse from the events SDL delivers to the window layer's
// event pump (collected by an event watch).

#include "platform/input/input_system.h"

#include "platform/base/log.h"

#include <SDL.h>

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>

namespace platform::input {
namespace {

// SDL scancodes (USB HID usages) and the DirectInput key codes of the same keys.
constexpr std::pair<std::uint16_t, std::uint8_t> kSdlToDirectInputKeys[] = {
    {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_1, 0x02}, {SDL_SCANCODE_2, 0x03}, {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05}, {SDL_SCANCODE_5, 0x06}, {SDL_SCANCODE_6, 0x07}, {SDL_SCANCODE_7, 0x08},
    {SDL_SCANCODE_8, 0x09}, {SDL_SCANCODE_9, 0x0A}, {SDL_SCANCODE_0, 0x0B}, {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D}, {SDL_SCANCODE_BACKSPACE, 0x0E}, {SDL_SCANCODE_TAB, 0x0F}, {SDL_SCANCODE_Q, 0x10},
    {SDL_SCANCODE_W, 0x11}, {SDL_SCANCODE_E, 0x12}, {SDL_SCANCODE_R, 0x13}, {SDL_SCANCODE_T, 0x14},
    {SDL_SCANCODE_Y, 0x15}, {SDL_SCANCODE_U, 0x16}, {SDL_SCANCODE_I, 0x17}, {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19}, {SDL_SCANCODE_LEFTBRACKET, 0x1A}, {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
    {SDL_SCANCODE_RETURN, 0x1C}, {SDL_SCANCODE_LCTRL, 0x1D}, {SDL_SCANCODE_A, 0x1E}, {SDL_SCANCODE_S, 0x1F},
    {SDL_SCANCODE_D, 0x20}, {SDL_SCANCODE_F, 0x21}, {SDL_SCANCODE_G, 0x22}, {SDL_SCANCODE_H, 0x23},
    {SDL_SCANCODE_J, 0x24}, {SDL_SCANCODE_K, 0x25}, {SDL_SCANCODE_L, 0x26}, {SDL_SCANCODE_SEMICOLON, 0x27},
    {SDL_SCANCODE_APOSTROPHE, 0x28}, {SDL_SCANCODE_GRAVE, 0x29}, {SDL_SCANCODE_LSHIFT, 0x2A},
    {SDL_SCANCODE_BACKSLASH, 0x2B}, {SDL_SCANCODE_Z, 0x2C}, {SDL_SCANCODE_X, 0x2D}, {SDL_SCANCODE_C, 0x2E},
    {SDL_SCANCODE_V, 0x2F}, {SDL_SCANCODE_B, 0x30}, {SDL_SCANCODE_N, 0x31}, {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_COMMA, 0x33}, {SDL_SCANCODE_PERIOD, 0x34}, {SDL_SCANCODE_SLASH, 0x35}, {SDL_SCANCODE_RSHIFT, 0x36},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_LALT, 0x38}, {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_CAPSLOCK, 0x3A}, {SDL_SCANCODE_F1, 0x3B}, {SDL_SCANCODE_F2, 0x3C}, {SDL_SCANCODE_F3, 0x3D},
    {SDL_SCANCODE_F4, 0x3E}, {SDL_SCANCODE_F5, 0x3F}, {SDL_SCANCODE_F6, 0x40}, {SDL_SCANCODE_F7, 0x41},
    {SDL_SCANCODE_F8, 0x42}, {SDL_SCANCODE_F9, 0x43}, {SDL_SCANCODE_F10, 0x44}, {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
    {SDL_SCANCODE_SCROLLLOCK, 0x46}, {SDL_SCANCODE_KP_7, 0x47}, {SDL_SCANCODE_KP_8, 0x48}, {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_MINUS, 0x4A}, {SDL_SCANCODE_KP_4, 0x4B}, {SDL_SCANCODE_KP_5, 0x4C}, {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_PLUS, 0x4E}, {SDL_SCANCODE_KP_1, 0x4F}, {SDL_SCANCODE_KP_2, 0x50}, {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_0, 0x52}, {SDL_SCANCODE_KP_PERIOD, 0x53}, {SDL_SCANCODE_F11, 0x57}, {SDL_SCANCODE_F12, 0x58},
    {SDL_SCANCODE_INTERNATIONAL2, 0x70}, {SDL_SCANCODE_INTERNATIONAL4, 0x79}, {SDL_SCANCODE_INTERNATIONAL5, 0x7B},
    {SDL_SCANCODE_INTERNATIONAL3, 0x7D}, {SDL_SCANCODE_KP_ENTER, 0x9C}, {SDL_SCANCODE_RCTRL, 0x9D},
    {SDL_SCANCODE_KP_DIVIDE, 0xB5}, {SDL_SCANCODE_PRINTSCREEN, 0xB7}, {SDL_SCANCODE_RALT, 0xB8},
    {SDL_SCANCODE_PAUSE, 0xC5}, {SDL_SCANCODE_HOME, 0xC7}, {SDL_SCANCODE_UP, 0xC8}, {SDL_SCANCODE_PAGEUP, 0xC9},
    {SDL_SCANCODE_LEFT, 0xCB}, {SDL_SCANCODE_RIGHT, 0xCD}, {SDL_SCANCODE_END, 0xCF}, {SDL_SCANCODE_DOWN, 0xD0},
    {SDL_SCANCODE_PAGEDOWN, 0xD1}, {SDL_SCANCODE_INSERT, 0xD2}, {SDL_SCANCODE_DELETE, 0xD3},
    {SDL_SCANCODE_LGUI, 0xDB}, {SDL_SCANCODE_RGUI, 0xDC}, {SDL_SCANCODE_APPLICATION, 0xDD},
};

std::uint8_t DirectInputKeyOf(SDL_Scancode code) {
    for (const auto& [sdl, dik] : kSdlToDirectInputKeys) {
        if (sdl == code) return dik;
    }
    return 0;
}

// -32768..32767 to -128..127.
std::int32_t SdlAxisToDevice(Sint16 value) { return value >> 8; }

std::uint32_t SdlHatToPov(Uint8 hat) {
    switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return 0xFFFFFFFFu;
    }
}

constexpr std::uint64_t kSdlKeyboardDevice = 1;
constexpr std::uint64_t kSdlMouseDevice = 2;
constexpr std::uint64_t kSdlJoystickBase = 0x100;  // + SDL joystick instance id

class SdlInput final : public IInputSystem {
public:
    SdlInput() { SDL_AddEventWatch(&SdlInput::Watch, this); }
    ~SdlInput() override {
        SDL_DelEventWatch(&SdlInput::Watch, this);
        for (auto& [id, joystick] : m_joysticks) SDL_JoystickClose(joystick);
        for (SDL_GameController* pad : m_pads) {
            if (pad != nullptr) SDL_GameControllerClose(pad);
        }
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK | SDL_INIT_HAPTIC);
    }

    bool HasDeviceInterface() override { return true; }

    void EnumerateDevices(DeviceKind kind, std::vector<DeviceIdentity>& out) override {
        if (kind == DeviceKind::Keyboard) {
            out.push_back(MakeDeviceIdentity(DeviceKind::Keyboard, kSdlKeyboardDevice, 0, 0));
            return;
        }
        if (kind == DeviceKind::Mouse) {
            out.push_back(MakeDeviceIdentity(DeviceKind::Mouse, kSdlMouseDevice, 0, 0));
            return;
        }
        SDL_JoystickUpdate();
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(i);
            out.push_back(MakeDeviceIdentity(DeviceKind::Joystick, std::uint32_t(kSdlJoystickBase + instance),
                                             SDL_JoystickGetDeviceVendor(i), SDL_JoystickGetDeviceProduct(i)));
        }
    }

    std::uint64_t OpenDevice(const std::array<std::uint8_t, 16>& instance) override {
        std::uint64_t id = 0;
        for (int i = 0; i < 4; ++i) id |= std::uint64_t{instance[i]} << (8 * i);
        if (id == kSdlKeyboardDevice || id == kSdlMouseDevice) return id;
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (kSdlJoystickBase + SDL_JoystickGetDeviceInstanceID(i) != id) continue;
            if (m_joysticks.count(id) == 0) {
                SDL_Joystick* joystick = SDL_JoystickOpen(i);
                if (joystick == nullptr) return 0;
                m_joysticks[id] = joystick;
            }
            return id;
        }
        return 0;
    }

    void CloseDevice(std::uint64_t device) override {
        auto it = m_joysticks.find(device);
        if (it == m_joysticks.end()) return;
        SDL_JoystickClose(it->second);
        m_joysticks.erase(it);
    }

    bool Acquire(std::uint64_t device) override {
        if (device == kSdlKeyboardDevice || device == kSdlMouseDevice) return true;
        auto it = m_joysticks.find(device);
        return it != m_joysticks.end() && SDL_JoystickGetAttached(it->second) == SDL_TRUE;
    }
    void Unacquire(std::uint64_t) override {}

    std::int32_t Poll(std::uint64_t device) override {
        SDL_PumpEvents();
        if (device == kSdlKeyboardDevice || device == kSdlMouseDevice) return kPollOk;
        SDL_JoystickUpdate();
        auto it = m_joysticks.find(device);
        return it != m_joysticks.end() && SDL_JoystickGetAttached(it->second) == SDL_TRUE ? kPollOk : kPollInputLost;
    }

    bool ReadJoystick(std::uint64_t device, JoystickState& out) override {
        auto it = m_joysticks.find(device);
        if (it == m_joysticks.end() || SDL_JoystickGetAttached(it->second) != SDL_TRUE) return false;
        SDL_Joystick* joystick = it->second;
        out = JoystickState{};
        std::int32_t* axes[8] = {&out.x, &out.y, &out.z, &out.rx, &out.ry, &out.rz, &out.sliders[0], &out.sliders[1]};
        const int axisCount = std::min(SDL_JoystickNumAxes(joystick), 8);
        for (int a = 0; a < axisCount; ++a) *axes[a] = SdlAxisToDevice(SDL_JoystickGetAxis(joystick, a));
        const int hatCount = std::min(SDL_JoystickNumHats(joystick), 4);
        for (int h = 0; h < hatCount; ++h) out.pov[h] = SdlHatToPov(SDL_JoystickGetHat(joystick, h));
        const int buttonCount = std::min(SDL_JoystickNumButtons(joystick), 128);
        for (int b = 0; b < buttonCount; ++b) out.buttons[b] = SDL_JoystickGetButton(joystick, b) != 0 ? 0x80 : 0;
        return true;
    }

    bool GetJoystickCapabilities(std::uint64_t device, JoystickCapabilities& out) override {
        const auto it = m_joysticks.find(device);
        if (it == m_joysticks.end()) return false;
        out.buttons = std::max(SDL_JoystickNumButtons(it->second), 0);
        out.hats = std::max(SDL_JoystickNumHats(it->second), 0);
        out.forceFeedbackAxes = SDL_JoystickHasRumble(it->second) == SDL_TRUE ? 2 : 0;
        return true;
    }
    bool SetJoystickForce(std::uint64_t device, const ConstantForce& force) override {
        const auto it = m_joysticks.find(device);
        if (it == m_joysticks.end() || SDL_JoystickHasRumble(it->second) != SDL_TRUE) return false;
        // Rumble stands in for the constant force: each direction drives one motor.
        auto motor = [&force](int axis) {
            const int32_t level = force.direction[axis] != 0 || force.direction[0] == force.direction[1] ? force.magnitude : 0;
            return static_cast<Uint16>(std::clamp(level, 0, 10000) * 65535 / 10000);
        };
        SDL_JoystickRumble(it->second, motor(0), motor(1), (force.durationMicroseconds + 999) / 1000);
        return true;
    }
    bool ReadMouse(std::uint64_t device, MouseState& out) override {
        if (device != kSdlMouseDevice) return false;
        std::lock_guard<std::mutex> lock(m_mutex);
        out = m_mouse;
        m_mouse.dx = m_mouse.dy = m_mouse.dz = 0;
        return true;
    }

    std::int32_t ReadKeyEvents(std::uint64_t device, KeyEvent* out, std::int32_t capacity) override {
        if (device != kSdlKeyboardDevice) return -1;
        std::lock_guard<std::mutex> lock(m_mutex);
        std::int32_t count = 0;
        while (count < capacity && !m_keys.empty()) {
            out[count++] = m_keys.front();
            m_keys.pop_front();
        }
        return count;
    }

    std::uint32_t GetGamepadState(std::int32_t user, GamepadState& out) override {
        SDL_GameController* pad = Pad(user);
        if (pad == nullptr) return kErrorDeviceNotConnected;
        SDL_GameControllerUpdate();
        struct {
            SDL_GameControllerButton button;
            std::uint16_t mask;
        } const buttons[] = {
            {SDL_CONTROLLER_BUTTON_DPAD_UP, kPadDpadUp}, {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kPadDpadDown},
            {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kPadDpadLeft}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kPadDpadRight},
            {SDL_CONTROLLER_BUTTON_START, kPadStart}, {SDL_CONTROLLER_BUTTON_BACK, kPadBack},
            {SDL_CONTROLLER_BUTTON_LEFTSTICK, kPadLeftThumb}, {SDL_CONTROLLER_BUTTON_RIGHTSTICK, kPadRightThumb},
            {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, kPadLeftShoulder},
            {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, kPadRightShoulder}, {SDL_CONTROLLER_BUTTON_A, kPadA},
            {SDL_CONTROLLER_BUTTON_B, kPadB}, {SDL_CONTROLLER_BUTTON_X, kPadX}, {SDL_CONTROLLER_BUTTON_Y, kPadY},
        };
        out = GamepadState{};
        for (const auto& b : buttons) {
            if (SDL_GameControllerGetButton(pad, b.button) != 0) out.buttons |= b.mask;
        }
        out.leftTrigger = static_cast<std::uint8_t>(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT) >> 7);
        out.rightTrigger = static_cast<std::uint8_t>(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) >> 7);
        // SDL's sticks point down for positive Y; the pad layout points up.
        auto up = [](Sint16 v) { return static_cast<std::int16_t>(v == -32768 ? 32767 : -v); };
        out.thumbLX = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
        out.thumbLY = up(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY));
        out.thumbRX = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX);
        out.thumbRY = up(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY));
        return 0;
    }

    void SetGamepadVibration(std::int32_t user, std::uint16_t left, std::uint16_t right) override {
        // Each call lasts until the next frame's call replaces it.
        if (SDL_GameController* pad = Pad(user)) SDL_GameControllerRumble(pad, left, right, 250);
    }

private:
    // The user-th attached game controller, opened on first use.
    SDL_GameController* Pad(std::int32_t user) {
        if (user < 0 || user > 3) return nullptr;
        if (m_pads[user] != nullptr && SDL_GameControllerGetAttached(m_pads[user]) == SDL_TRUE) return m_pads[user];
        if (m_pads[user] != nullptr) {
            SDL_GameControllerClose(m_pads[user]);
            m_pads[user] = nullptr;
        }
        int seen = 0;
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_IsGameController(i) != SDL_TRUE) continue;
            if (seen++ == user) {
                m_pads[user] = SDL_GameControllerOpen(i);
                break;
            }
        }
        return m_pads[user];
    }

    static int Watch(void* self, SDL_Event* event) {
        static_cast<SdlInput*>(self)->Take(*event);
        return 0;
    }

    void Take(const SDL_Event& event) {
        std::lock_guard<std::mutex> lock(m_mutex);
        switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (event.key.repeat != 0) break;  // repeats are the engine's own
            const std::uint8_t dik = DirectInputKeyOf(event.key.keysym.scancode);
            if (dik != 0 && m_keys.size() < 256) m_keys.push_back({dik, std::uint8_t(event.type == SDL_KEYDOWN ? 0x80 : 0)});
            break;
        }
        case SDL_MOUSEMOTION:
            m_mouse.dx += event.motion.xrel;
            m_mouse.dy += event.motion.yrel;
            break;
        case SDL_MOUSEWHEEL:
            m_mouse.dz += event.wheel.y * 120;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const int index = event.button.button == SDL_BUTTON_LEFT ? 0 : event.button.button == SDL_BUTTON_RIGHT ? 1
                              : event.button.button == SDL_BUTTON_MIDDLE ? 2 : 3;
            m_mouse.buttons[index] = event.type == SDL_MOUSEBUTTONDOWN ? 0x80 : 0;
            break;
        }
        default:
            break;
        }
    }

    std::mutex m_mutex;  // the event watch may run on another thread than the poller
    std::deque<KeyEvent> m_keys;
    MouseState m_mouse;
    std::map<std::uint64_t, SDL_Joystick*> m_joysticks;
    SDL_GameController* m_pads[4] = {};
};

} // namespace

std::unique_ptr<IInputSystem> CreateSdlInput() {
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER | SDL_INIT_HAPTIC) != 0) {
        Log(LogLevel::Warning, std::string("input (desktop): SDL cannot start its joysticks: ") + SDL_GetError());
        return nullptr;
    }
    return std::make_unique<SdlInput>();
}

} // namespace platform::input
