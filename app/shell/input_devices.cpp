// The input device layer: devices, per-frame reading, shortcuts, pad samples, vibration
// (input_devices.h).

#include "app/shell/input_devices.h"

#include "app/shell/app_globals.h"
#include "app/shell/app_settings.h"
#include "app/shell/app_host.h"
#include "app/shell/pad_input_manager.h"
#include "app/shell/registry_settings.h"
#include "app/shell/window_proc.h"
#include "engine/file/save/input_mapping.h"
#include "engine/movie/movie_manager.h"
#include "engine/online/steam_achievements.h"

#include <algorithm>
#include <cmath>
#include <cstring>

CInputDeviceLayer* g_inputDeviceLayer = nullptr;

namespace input_devices {

using platform::input::IInputSystem;

constexpr double kKeyFirstDelay = 0.26666;
constexpr double kKeyLimit = 0.33332;
constexpr double kJoystickFirstDelay = 0.27;
constexpr double kJoystickLimit = 0.34;
constexpr float kAltLockoutSeconds = 0.5f;
constexpr uint32_t kMaxJoystickButtons = 128;
constexpr int32_t kKeyEventsPerRead = 10;

constexpr uint8_t kKeyLeftAlt = 56, kKeyRightAlt = 184, kKeyF4 = 62, kKeyEnter = 28;

/// Game-pad masks of virtual buttons 0..13.
constexpr uint16_t kButtonMasks[14] = {0x0001, 0x0002, 0x0004, 0x0008, 0x0010, 0x0020, 0x0040,
                                       0x0080, 0x0100, 0x0200, 0x1000, 0x2000, 0x4000, 0x8000};

// Keys never read: the lock keys and the system keys below 219 (codes from 219 on are
// ignored as a whole).
bool IsIgnoredKey(uint32_t key) {
    switch (key) {
    case 58: case 69: case 70: case 112: case 115: case 121: case 123: case 148: case 183: case 197:
        return true;
    default:
        return key >= 219;
    }
}

IInputSystem* SystemOf(void* directInput) { return static_cast<IInputSystem*>(directInput); }

// Writes target `target` into the sample with magnitude `m` for the stick targets (others are
// digital). Targets outside 0..26 are ignored.
void ApplyTarget(SPadSample& sample, uint32_t target, int32_t m) {
    m = std::min(m, 32767);
    const auto value = static_cast<int16_t>(m);
    const auto negative = static_cast<int16_t>(-m);
    if (target < 14) {
        sample.buttons = static_cast<uint16_t>(sample.buttons | kButtonMasks[target]);
        return;
    }
    switch (target) {
    case 14: sample.leftTrigger = 1; break;
    case 15: sample.rightTrigger = 1; break;
    case 16: sample.leftX = value; break;
    case 17: sample.leftX = negative; break;
    case 18: sample.leftY = value; break;
    case 19: sample.leftY = negative; break;
    case 20: sample.rightX = value; break;
    case 21: sample.rightX = negative; break;
    case 22: sample.rightY = value; break;
    case 23: sample.rightY = negative; break;
    default: break;  // spare and out-of-range targets
    }
}

void ApplyDigital(SPadSample& sample, uint32_t target) { ApplyTarget(sample, target, 32767); }

void ClearKeyboardState(CKeyboardDevice& k) {
    k.valid = 0;
    std::memset(k.current, 0, sizeof(k.current));
    std::memset(k.previous, 0, sizeof(k.previous));
    std::memset(k.pressed, 0, sizeof(k.pressed));
    std::memset(k.released, 0, sizeof(k.released));
    std::memset(k.repeat, 0, sizeof(k.repeat));
    std::fill(std::begin(k.holdTime), std::end(k.holdTime), 0.0);
}

void ClearMouseState(CMouseDevice& m, bool keepPrevious) {
    if (!keepPrevious) std::memcpy(m.previous, m.state, sizeof(m.state));
    std::memset(m.state, 0, sizeof(m.state));
    std::memset(m.pressed, 0, sizeof(m.pressed));
    std::memset(m.released, 0, sizeof(m.released));
    std::memset(m.repeat, 0, sizeof(m.repeat));
    std::fill(std::begin(m.holdTime), std::end(m.holdTime), 0.0);
    std::memset(m.motionX, 0, sizeof(m.motionX));
    std::memset(m.motionY, 0, sizeof(m.motionY));
    m.smoothedX = m.smoothedY = m.normalisedX = m.normalisedY = 0;
}

void ClearJoystickState(CJoystickDevice& j) {
    std::fill(j.current.begin(), j.current.end(), uint8_t{0});
    std::fill(j.repeat.begin(), j.repeat.end(), uint8_t{0});
    std::fill(j.holdTime.begin(), j.holdTime.end(), 0.0);
    std::fill(j.lastRaw.begin(), j.lastRaw.end(), uint8_t{0});
    for (int a = 0; a < 8; ++a) {
        j.axis[a] = j.previousAxis[a] = j.repeatAxis[a] = 0;
        j.positiveHold[a] = j.negativeHold[a] = 0;
    }
    j.hat = 0;
    j.lastPov = 0xFFFFFFFFu;
}

void CloseDevice(IInputSystem* system, uint64_t& device) {
    if (system != nullptr && device != 0) {
        system->Unacquire(device);
        system->CloseDevice(device);
    }
    device = 0;
}

// Opens the first attached device of `kind` and acquires it; 0 when there is none.
uint64_t OpenFirst(IInputSystem* system, platform::input::DeviceKind kind) {
    if (system == nullptr || !system->HasDeviceInterface()) return 0;
    std::vector<platform::input::DeviceIdentity> found;
    system->EnumerateDevices(kind, found);
    for (const auto& identity : found) {
        const uint64_t device = system->OpenDevice(identity.instance);
        if (device == 0) continue;
        system->Acquire(device);
        return device;
    }
    return 0;
}

bool InitJoystick(CJoystickDevice& j, int32_t buttons, int32_t hats, float deadZone) {
    // The state read from the system holds 128 buttons: more cannot be read.
    const auto count = static_cast<uint32_t>(std::clamp<int32_t>(buttons, 0, kMaxJoystickButtons));
    j.buttonCount = static_cast<int32_t>(count);
    for (auto* bytes : {&j.current, &j.pressed, &j.released, &j.previous, &j.repeat, &j.lastRaw}) {
        bytes->assign(count, 0);
    }
    j.holdTime.assign(count, 0.0);
    ClearJoystickState(j);
    j.hatCount = std::max(hats, 0);
    j.deadZone = deadZone;
    j.timer = PCTimer{};
    j.timer.Initialize();
    return true;
}

void EnumerateJoysticks(CJoystickSet& set) {
    std::vector<platform::input::DeviceIdentity> found;
    set.system->EnumerateDevices(platform::input::DeviceKind::Joystick, found);
    const std::vector<uint32_t>& pads = XInputDeviceList();
    for (const auto& identity : found) {
        uint32_t productWord = 0;
        std::memcpy(&productWord, identity.product.data(), sizeof(productWord));
        if (std::find(pads.begin(), pads.end(), productWord) != pads.end()) continue;
        if (set.count >= 2 || set.window == nullptr) continue;
        const uint64_t device = set.system->OpenDevice(identity.instance);
        if (device == 0) continue;
        CJoystickDevice& entry = set.entries[set.count];
        platform::input::JoystickCapabilities caps;
        set.system->GetJoystickCapabilities(device, caps);
        entry.device = device;
        entry.instance = identity.instance;
        entry.forceFeedbackAxes = std::max(caps.forceFeedbackAxes, 0);
        entry.hasForceFeedback = caps.forceFeedbackAxes > 0 ? 1 : 0;
        InitJoystick(entry, caps.buttons, caps.hats, 0.24f);
        set.system->Acquire(device);
        entry.ready = 1;
        ++set.count;
    }
}

void ResetJoystickSet(CJoystickSet& set) {
    for (CJoystickDevice& entry : set.entries) {
        if (entry.hasForceFeedback != 0 && set.system != nullptr && entry.device != 0) {
            set.system->SetJoystickForce(entry.device, platform::input::ConstantForce{});
        }
        CloseDevice(set.system, entry.device);
        entry = CJoystickDevice{};
    }
    set.count = 0;
}

uint8_t HatBit(uint32_t pov) {
    const uint32_t angle = pov & 0xFFFFu;
    if (angle < 4500 || angle > 31499) return 1;
    if (angle < 13500) return 8;
    if (angle < 22500) return 2;
    return 4;
}

void CheckKeyboardShortcuts(CInputDeviceLayer& layer) {
    CKeyboardDevice& k = *layer.keyboard;
    if (layer.altLockout > 0) {
        layer.altLockout -= static_cast<float>(g_frameRate.divisor[0]) / 60.0f;
        if (layer.altLockout > 0) {
            ClearKeyboardState(k);
            return;
        }
        layer.altLockout = 0;
    }
    if ((k.current[kKeyLeftAlt] & 0x80) == 0 && (k.current[kKeyRightAlt] & 0x80) == 0) return;
    if ((k.current[kKeyF4] & 0x80) != 0) {
        if (g_appSettings != nullptr && g_appSettings->windowSystem != nullptr) {
            g_appSettings->windowSystem->PostMessage(g_appSettings->hWnd, platform::WM_CLOSE,
                                                     static_cast<uint64_t>(CloseRequestCode::User), 0);
        }
    } else if ((k.current[kKeyEnter] & 0x80) != 0) {
        const CMovieManager* movies = GetMovieManager();
        if (movies != nullptr && movies->IsInPlayPhase() && movies->blocking.load() != 0) return;
        SRegistrySettings& settings = GetRegistrySettings();
        settings.WindowMode = settings.WindowMode == 2 ? 0 : 2;
        IAppHost* host = GetAppHost();
        if (g_appSettings != nullptr && g_appSettings->isChangingMode == 0 && host != nullptr && host->HasEngineSystem()) {
            host->SetRequest(kRequestDisplayReset);
        }
    } else {
        return;
    }
    ClearKeyboardState(k);
    layer.altLockout = kAltLockoutSeconds;
}

bool ReadsInput() {
    return g_overlayShown.load() == 0 && g_appSettings != nullptr && g_appSettings->isActive == 1;
}

} // namespace input_devices

using namespace input_devices;

std::vector<uint32_t>& XInputDeviceList() {
    static std::vector<uint32_t> list;
    return list;
}

uint8_t StepRepeat(double& holdTime, double frameSeconds, double firstDelay, double limit) {
    if (holdTime == 0.0) {
        holdTime = frameSeconds;
        return 1;
    }
    const double next = holdTime + frameSeconds;
    if (holdTime < firstDelay) {
        holdTime = next;
        return next >= firstDelay ? 1 : 0;
    }
    if (next >= limit) {
        holdTime = firstDelay;
        return 1;
    }
    holdTime = next;
    return 0;
}

bool CreateKeyboardDevice(CKeyboardDevice* keyboard, platform::WindowHandle window, void* directInput) {
    if (keyboard == nullptr || directInput == nullptr) return false;
    IInputSystem* system = SystemOf(directInput);
    const uint64_t device = OpenFirst(system, platform::input::DeviceKind::Keyboard);
    if (device == 0) return false;
    CloseDevice(keyboard->system, keyboard->device);
    ClearKeyboardState(*keyboard);
    keyboard->system = system;
    keyboard->device = device;
    keyboard->window = window;
    keyboard->directInput = directInput;
    keyboard->hasDevice = true;
    keyboard->timer = PCTimer{};
    keyboard->timer.Initialize();
    ++keyboard->creations;
    return true;
}

void ReleaseKeyboardDevice(CKeyboardDevice* keyboard) {
    if (keyboard == nullptr || !keyboard->hasDevice) return;
    CloseDevice(keyboard->system, keyboard->device);
    keyboard->hasDevice = false;
    keyboard->window = nullptr;
    keyboard->valid = 0;
}

bool CreateMouseDevice(CMouseDevice* mouse, platform::WindowHandle window, void* directInput) {
    (void)window;
    if (mouse == nullptr || directInput == nullptr) return false;
    CloseDevice(mouse->system, mouse->device);
    IInputSystem* system = SystemOf(directInput);
    const uint64_t device = OpenFirst(system, platform::input::DeviceKind::Mouse);
    if (device == 0) return false;
    mouse->system = system;
    mouse->device = device;
    ClearMouseState(*mouse, false);
    mouse->timer = PCTimer{};
    mouse->timer.Initialize();
    return true;
}

bool InitInputDevices(CInputDeviceLayer* layer) {
    if (layer == nullptr) return false;
    platform::WindowHandle window = g_appSettings != nullptr ? g_appSettings->hWnd : nullptr;
    void* directInput = g_appSettings != nullptr ? g_appSettings->directInput : nullptr;
    layer->system = SystemOf(directInput);
    layer->keyboard = new CKeyboardDevice();
    CreateKeyboardDevice(layer->keyboard, window, directInput);
    layer->joysticks = new CJoystickSet();
    if (window != nullptr && layer->system != nullptr && layer->system->HasDeviceInterface()) {
        ResetJoystickSet(*layer->joysticks);
        layer->joysticks->window = window;
        layer->joysticks->system = layer->system;
        XInputDeviceList().clear();  // the backend keeps pads out of its joystick list
        EnumerateJoysticks(*layer->joysticks);
    }
    layer->mouse = new CMouseDevice();
    CreateMouseDevice(layer->mouse, window, directInput);
    for (int32_t player = 0; player < 2; ++player) {
        layer->keyMaps[player] = new SKeyMap();
        SetDefaultInputMapping(&layer->keyMaps[player]->tables[0][0], player);
    }
    return true;
}

bool ShutdownInputDevices(CInputDeviceLayer* layer) {
    if (layer == nullptr) return true;
    for (SKeyMap*& map : layer->keyMaps) {
        delete map;
        map = nullptr;
    }
    if (layer->mouse != nullptr) {
        CloseDevice(layer->mouse->system, layer->mouse->device);
        delete layer->mouse;
        layer->mouse = nullptr;
    }
    if (layer->joysticks != nullptr) {
        ResetJoystickSet(*layer->joysticks);
        delete layer->joysticks;
        layer->joysticks = nullptr;
    }
    if (layer->keyboard != nullptr) {
        ReleaseKeyboardDevice(layer->keyboard);
        delete layer->keyboard;
        layer->keyboard = nullptr;
    }
    return true;
}

void ReadKeyboard(CKeyboardDevice* keyboard) {
    CKeyboardDevice& k = *keyboard;
    k.valid = 0;
    if (k.device == 0 || k.system == nullptr) return;
    platform::input::KeyEvent events[kKeyEventsPerRead];
    const int32_t count = k.system->ReadKeyEvents(k.device, events, kKeyEventsPerRead);
    if (count < 0) {
        k.system->Acquire(k.device);
        std::memcpy(k.previous, k.current, sizeof(k.current));
        std::memset(k.current, 0, sizeof(k.current));
        std::memset(k.pressed, 0, sizeof(k.pressed));
        std::memset(k.released, 0, sizeof(k.released));
        std::memset(k.repeat, 0, sizeof(k.repeat));
        std::fill(std::begin(k.holdTime), std::end(k.holdTime), 0.0);
        return;
    }
    std::memcpy(k.previous, k.current, sizeof(k.current));
    std::memset(k.pressed, 0, sizeof(k.pressed));
    std::memset(k.released, 0, sizeof(k.released));
    for (int32_t i = 0; i < std::min(count, kKeyEventsPerRead); ++i) {
        const uint8_t key = events[i].scanCode;
        if (IsIgnoredKey(key)) continue;
        k.current[key] = events[i].data;
        if ((events[i].data & 0x80) != 0) {
            k.pressed[key] = 1;
        } else {
            k.released[key] = 1;
        }
    }
    k.valid = 1;
    const double dt = k.timer.Tick();
    for (uint32_t key = 0; key < 256; ++key) {
        if ((k.current[key] & 0x80) != 0) {
            k.repeat[key] = StepRepeat(k.holdTime[key], dt, kKeyFirstDelay, kKeyLimit);
        } else {
            k.repeat[key] = 0;
            k.holdTime[key] = 0;
        }
    }
}

void ReadJoystick(CJoystickDevice* joystick, IInputSystem* system) {
    CJoystickDevice& j = *joystick;
    if (j.ready == 0 || j.device == 0 || system == nullptr) return;
    j.readThisFrame = 0;
    j.previous = j.current;
    j.previousHat = j.hat;
    std::fill(j.pressed.begin(), j.pressed.end(), uint8_t{0});
    std::fill(j.released.begin(), j.released.end(), uint8_t{0});
    platform::input::JoystickState state;
    if (system->Poll(j.device) < 0 || !system->ReadJoystick(j.device, state)) {
        system->Acquire(j.device);
        ClearJoystickState(j);  // reads as released until it delivers data again
        return;
    }
    j.readThisFrame = 1;
    // Changes since the last read are this frame's events.
    for (int32_t b = 0; b < j.buttonCount; ++b) {
        const uint8_t down = state.buttons[b] & 0x80;
        if (down == j.lastRaw[b]) continue;
        j.lastRaw[b] = down;
        if (down != 0) {
            j.pressed[b] = 1;
            j.current[b] = 1;
        } else {
            j.released[b] = 1;
            j.current[b] = 0;
        }
    }
    if (state.pov[0] != j.lastPov) {
        j.lastPov = state.pov[0];
        if ((state.pov[0] & 0xFFFFu) == 0xFFFFu) {
            j.hat = 0;
        } else {
            j.hat = static_cast<uint8_t>(j.hat | HatBit(state.pov[0]));
        }
    }
    std::memcpy(j.previousAxis, j.axis, sizeof(j.axis));
    const int32_t raw[8] = {state.x, state.y, state.z, state.rz, state.ry, state.rx, state.sliders[0], state.sliders[1]};
    for (int a = 0; a < 8; ++a) j.axis[a] = std::clamp(static_cast<float>(raw[a]) / 127.0f, -1.0f, 1.0f);
    const double dt = j.timer.Tick();
    for (int32_t b = 0; b < j.buttonCount; ++b) {
        if (j.current[b] != 0) {
            j.repeat[b] = StepRepeat(j.holdTime[b], dt, kJoystickFirstDelay, kJoystickLimit);
        } else {
            j.repeat[b] = 0;
            j.holdTime[b] = 0;
        }
    }
    for (int a = 0; a < 8; ++a) {
        const float v = j.axis[a];
        if (std::fabs(v) > j.deadZone && v > 0) {
            j.negativeHold[a] = 0;
            j.repeatAxis[a] = StepRepeat(j.positiveHold[a], dt, kJoystickFirstDelay, kJoystickLimit) != 0 ? 1.0f : 0.0f;
        } else if (std::fabs(v) > j.deadZone && v < 0) {
            j.positiveHold[a] = 0;
            j.repeatAxis[a] = StepRepeat(j.negativeHold[a], dt, kJoystickFirstDelay, kJoystickLimit) != 0 ? -1.0f : 0.0f;
        } else {
            j.repeatAxis[a] = 0;
            j.positiveHold[a] = j.negativeHold[a] = 0;
        }
    }
}

void ReadMouse(CMouseDevice* mouse) {
    CMouseDevice& m = *mouse;
    m.valid = 0;
    m.state[8] = m.state[9] = 0;
    for (int32_t* motion : {m.motionX, m.motionY}) {
        motion[2] = motion[1];
        motion[1] = motion[0];
        motion[0] = 0;
    }
    if (m.device == 0 || m.system == nullptr) return;
    platform::input::MouseState state;
    const int32_t poll = m.system->Poll(m.device);
    if (poll < 0 || !m.system->ReadMouse(m.device, state)) {
        m.system->Acquire(m.device);
        ClearMouseState(m, false);
        return;
    }
    std::memcpy(m.previous, m.state, sizeof(m.state));
    std::memset(m.pressed, 0, sizeof(m.pressed));
    std::memset(m.released, 0, sizeof(m.released));
    if (poll != platform::input::kPollNoEffect) {
        m.motionX[0] = state.dx;
        m.motionY[0] = state.dy;
        if (state.dz != 0) {
            const int input = state.dz > 0 ? 8 : 9;
            m.state[input] = 0x80;
            m.pressed[input] = 1;
        }
        for (int b = 0; b < 4; ++b) {
            const uint32_t down = state.buttons[b] & 0x80u;
            if (down == (m.state[b] & 0x80u)) continue;
            m.state[b] = down;
            if (down != 0) {
                m.pressed[b] = 1;
            } else {
                m.released[b] = 1;
            }
        }
    }
    m.valid = 1;
    auto smooth = [](const int32_t* motion) {
        const double average = (motion[0] + motion[1] + motion[2]) / 3.0;
        return static_cast<float>(motion[0] > 0 ? std::max(average, static_cast<double>(motion[0]))
                                                : std::min(average, static_cast<double>(motion[0])));
    };
    m.smoothedX = smooth(m.motionX);
    m.smoothedY = smooth(m.motionY);
    m.normalisedX = std::clamp(m.smoothedX / 2.5f, -1.0f, 1.0f);
    m.normalisedY = std::clamp(m.smoothedY / 2.5f, -1.0f, 1.0f);
    const double dt = m.timer.Tick();
    for (int i = 0; i < 10; ++i) {
        if ((m.state[i] & 0x80) != 0) {
            m.repeat[i] = StepRepeat(m.holdTime[i], dt, kKeyFirstDelay, kKeyLimit);
        } else {
            m.repeat[i] = 0;
            m.holdTime[i] = 0;
        }
    }
}

void UpdateInputDevices(CInputDeviceLayer* layer) {
    if (layer == nullptr) return;
    if (ReadsInput()) {
        if (layer->joysticks != nullptr) {
            for (CJoystickDevice& entry : layer->joysticks->entries) ReadJoystick(&entry, layer->joysticks->system);
        }
        if (layer->keyboard != nullptr) {
            ReadKeyboard(layer->keyboard);
            CheckKeyboardShortcuts(*layer);
        }
        layer->mouseMoved = 0;
        if (layer->mouse != nullptr) ReadMouse(layer->mouse);
        return;
    }
    if (layer->joysticks != nullptr) {
        for (CJoystickDevice& entry : layer->joysticks->entries) {
            std::fill(std::begin(entry.axis), std::end(entry.axis), 0.0f);
            std::fill(entry.current.begin(), entry.current.end(), uint8_t{0});
            entry.hat = 0;
        }
    }
    if (layer->keyboard != nullptr) ClearKeyboardState(*layer->keyboard);
    layer->mouseMoved = 0;
    if (layer->mouse != nullptr) ClearMouseState(*layer->mouse, false);
    if (g_padInputManager != nullptr) {
        ResetPlayerPad(g_padInputManager, 0);
        ResetPlayerPad(g_padInputManager, 1);
    }
}

bool IsXInputInputActive(uint32_t input, const platform::input::GamepadState& s) {
    if (input < 14) return (s.buttons & kButtonMasks[input]) != 0;
    switch (input) {
    case 14: return s.leftTrigger != 0;
    case 15: return s.rightTrigger != 0;
    case 16: return s.thumbLX > kStickThreshold;
    case 17: return s.thumbLX < -kStickThreshold;
    case 18: return s.thumbLY > kStickThreshold;
    case 19: return s.thumbLY < -kStickThreshold;
    case 20: return s.thumbRX > kStickThreshold;
    case 21: return s.thumbRX < -kStickThreshold;
    case 22: return s.thumbRY > kStickThreshold;
    case 23: return s.thumbRY < -kStickThreshold;
    default: return false;
    }
}

bool UseCustomMapping(const CInputDeviceLayer* layer) {
    return g_padInputManager != nullptr && g_padInputManager->menuMode == 0 && layer != nullptr &&
           layer->defaultMapping == 0;
}

bool ApplyXInputToPad(CInputDeviceLayer* layer, int32_t user, SPadSample* sample) {
    if (layer == nullptr || sample == nullptr || user < 0 || user > 1 || layer->system == nullptr) return false;
    if (g_appSettings == nullptr || g_appSettings->isActive == 0 || layer->keyMaps[user] == nullptr) return false;
    platform::input::GamepadState state;
    if (layer->system->GetGamepadState(user, state) != 0) return false;
    const bool battle = UseCustomMapping(layer);
    const int32_t axes[8] = {state.thumbLX, state.thumbLX, state.thumbLY, state.thumbLY,
                             state.thumbRX, state.thumbRX, state.thumbRY, state.thumbRY};
    for (uint32_t i = 0; i < kVirtualButtonCount; ++i) {
        if (!IsXInputInputActive(i, state)) continue;
        const int32_t m = i >= 16 && i <= 23 ? std::abs(axes[i - 16]) : 32767;
        const uint32_t target = battle ? layer->keyMaps[user]->tables[kKeyMapXInputBattle][i] : i;
        if (m > kStickThreshold) ApplyTarget(*sample, target, m);
    }
    sample->valid = 1;
    return true;
}

bool IsJoystickAxisPushed(const CJoystickDevice* joystick, uint32_t axis, uint32_t direction) {
    if (joystick == nullptr || axis >= 8) return false;
    const float v = joystick->axis[axis];
    if (std::fabs(v) <= joystick->deadZone) return false;
    switch (direction) {
    case 0: return v > 0;
    case 1: return v < 0;
    case 2: return v != 0;
    default: return false;
    }
}

uint8_t FirstPressedJoystickInput(const CJoystickDevice* joystick) {
    const CJoystickDevice& j = *joystick;
    for (int32_t b = 0; b < j.buttonCount; ++b) {
        if (j.pressed[b] != 0) return static_cast<uint8_t>(b);
    }
    if (j.hatCount > 0) {
        const uint8_t bits[4] = {1, 2, 4, 8};
        for (uint8_t i = 0; i < 4; ++i) {
            if ((j.hat & bits[i]) != 0) return static_cast<uint8_t>(128 + i);
        }
    }
    for (uint8_t a = 0; a < 8; ++a) {
        const bool wasPositive = j.previousAxis[a] > j.deadZone;
        const bool wasNegative = j.previousAxis[a] < -j.deadZone;
        if (!wasPositive && j.axis[a] > j.deadZone) return static_cast<uint8_t>(132 + 2 * a);
        if (!wasNegative && j.axis[a] < -j.deadZone) return static_cast<uint8_t>(133 + 2 * a);
    }
    return kUnbound;
}

bool ApplyJoystickToPad(CInputDeviceLayer* layer, int32_t joystick, int32_t player, SPadSample* sample) {
    if (layer == nullptr || sample == nullptr || layer->joysticks == nullptr || joystick < 0 || joystick > 1 ||
        player < 0 || player > 1 || layer->keyMaps[player] == nullptr) {
        return false;
    }
    const CJoystickDevice& j = layer->joysticks->entries[joystick];
    if (j.ready == 0 || j.readThisFrame == 0) return false;
    const bool battle = UseCustomMapping(layer);
    for (uint32_t i = 0; i < kVirtualButtonCount; ++i) {
        const uint32_t code = battle ? layer->keyMaps[player]->tables[kKeyMapJoystickBattle][i] : kDefaultJoystickMap[i];
        if (code < 128) {
            if (static_cast<int32_t>(code) < j.buttonCount && j.current[code] != 0) ApplyDigital(*sample, i);
        } else if (code < 132) {
            if (j.hatCount > 0 && (j.hat & (1u << (code - 128))) != 0) ApplyDigital(*sample, i);
        } else if (code < 148) {
            const uint32_t axis = (code - 132) / 2;
            const uint32_t direction = (code - 132) % 2;
            if (!IsJoystickAxisPushed(&j, axis, direction)) continue;
            const auto f = static_cast<int32_t>(std::fabs(j.axis[axis]) * 32767.0f);
            if (f >= kStickThreshold + 1) ApplyTarget(*sample, i, f);
        }
    }
    sample->valid = 1;
    return true;
}

bool ApplyKeyboardToPad(CInputDeviceLayer* layer, int32_t player, SPadSample* sample) {
    if (layer == nullptr || sample == nullptr || player < 0 || player > 1 || layer->keyMaps[player] == nullptr ||
        layer->keyboard == nullptr || layer->keyboard->valid == 0) {
        return false;
    }
    const uint32_t table = UseCustomMapping(layer) ? kKeyMapKeyboardBattle : kKeyMapKeyboardMenu;
    for (uint32_t i = 0; i < kVirtualButtonCount; ++i) {
        const uint8_t key = layer->keyMaps[player]->tables[table][i];
        if (key != kUnbound && (layer->keyboard->current[key] & 0x80) != 0) ApplyDigital(*sample, i);
    }
    sample->valid = 1;
    return true;
}

bool ApplyMouseToPad(CInputDeviceLayer* layer, int32_t player, SPadSample* sample) {
    if (layer == nullptr || sample == nullptr || player < 0 || player > 1 || layer->keyMaps[player] == nullptr ||
        layer->mouse == nullptr || layer->mouse->valid == 0) {
        return false;
    }
    CMouseDevice& m = *layer->mouse;
    if (g_appSettings == nullptr || !IsCursorInClient(*g_appSettings)) {
        void* directInput = m.system;
        CloseDevice(m.system, m.device);
        CreateMouseDevice(&m, g_appSettings != nullptr ? g_appSettings->hWnd : nullptr, directInput);
        return false;
    }
    for (int i = 0; i < 10; ++i) {
        if ((m.state[i] & 0x80) == 0) layer->mouseArmed[i] = 1;
    }
    const uint32_t table = UseCustomMapping(layer) ? kKeyMapMouseBattle : kKeyMapMouseMenu;
    for (uint32_t i = 0; i < kVirtualButtonCount; ++i) {
        const uint8_t input = layer->keyMaps[player]->tables[table][i];
        if (input <= 9 && layer->mouseArmed[input] != 0 && (m.state[input] & 0x80) != 0) ApplyDigital(*sample, i);
    }
    sample->valid = 1;
    const auto x = static_cast<int32_t>(m.normalisedX * 32767.0f);
    const auto y = static_cast<int32_t>(m.normalisedY * -32767.0f);
    if (x != 0) {
        sample->rightX = static_cast<int16_t>(x);
        layer->mouseMoved = 1;
    }
    if (y != 0) {
        sample->rightY = static_cast<int16_t>(y);
        layer->mouseMoved = 1;
    }
    return true;
}

bool FindFirstPressedInput(CInputDeviceLayer* layer, uint8_t* xinput, uint8_t* joystick, uint8_t* key,
                           uint8_t* mouse) {
    uint8_t outX = kUnbound, outJ = kUnbound, outK = kUnbound, outM = kUnbound;
    auto finish = [&] {
        if (xinput != nullptr) *xinput = outX;
        if (joystick != nullptr) *joystick = outJ;
        if (key != nullptr) *key = outK;
        if (mouse != nullptr) *mouse = outM;
        return outX != kUnbound || outJ != kUnbound || outK != kUnbound || outM != kUnbound;
    };
    if (layer == nullptr) return finish();
    const int32_t kind = layer->assignment.kind[0];
    if ((kind == kDeviceXInput0 || kind == kDeviceXInput1) && layer->system != nullptr) {
        platform::input::GamepadState state;
        if (layer->system->GetGamepadState(0, state) == 0) {
            for (uint32_t i = 0; i < kVirtualButtonCount; ++i) {
                if (IsXInputInputActive(i, state)) outX = static_cast<uint8_t>(i);
            }
        }
    }
    if ((kind == kDeviceJoystick0 || kind == kDeviceJoystick1) && layer->joysticks != nullptr &&
        layer->joysticks->entries[0].ready != 0) {
        const uint8_t code = FirstPressedJoystickInput(&layer->joysticks->entries[0]);
        if (code != kUnbound) {
            outJ = code;
            return finish();
        }
    }
    if (layer->keyboard != nullptr) {
        for (uint32_t k = 0; k < 219; ++k) {
            if (layer->keyboard->pressed[k] != 0 && !IsIgnoredKey(k) && k != 87 && k != 88) outK = static_cast<uint8_t>(k);
        }
    }
    if (layer->mouse != nullptr) {
        for (uint8_t i = 0; i < 10; ++i) {
            if (layer->mouse->pressed[i] != 0) outM = i;
        }
    }
    return finish();
}

bool SetVibration(CInputDeviceLayer* layer, int32_t player, SVibrationRequest* request) {
    if (layer == nullptr || player < 0 || player >= 2 || request == nullptr) return false;
    const int32_t kind = layer->assignment.kind[player];
    if (kind == kDeviceXInput0 || kind == kDeviceXInput1) {
        if (layer->system == nullptr) return false;
        request->on = std::min<uint8_t>(request->on, 1);
        platform::input::GamepadState state;
        if (layer->system->GetGamepadState(player, state) != 0) return false;
        const auto left = static_cast<uint16_t>(static_cast<float>(request->strength) / 255.0f * 65535.0f);
        layer->system->SetGamepadVibration(player, left, request->on != 0 ? 65535 : 0);
        return true;
    }
    if (kind != kDeviceJoystick0 && kind != kDeviceJoystick1) return false;
    if (layer->joysticks == nullptr || layer->joysticks->system == nullptr) return false;
    CJoystickDevice& j = layer->joysticks->entries[kind - kDeviceJoystick0];
    if (request->on == 0 && request->strength == 0) {
        if (j.hasForceFeedback != 0) layer->joysticks->system->SetJoystickForce(j.device, platform::input::ConstantForce{});
        return true;
    }
    const uint8_t values[2] = {request->on, request->strength};
    for (int which = 0; which < 2; ++which) {
        if (values[which] == 0 || j.hasForceFeedback == 0) continue;
        platform::input::ConstantForce force;
        force.magnitude = 10000;
        if (j.forceFeedbackAxes != 1) force.direction[which] = 10000;
        force.durationMicroseconds = 33334;
        layer->joysticks->system->SetJoystickForce(j.device, force);
    }
    return true;
}
