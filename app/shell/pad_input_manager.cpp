// The pad input manager: device assignment, pad records, repeats, function mapping and
// vibration (pad_input_manager.h).

#include "app/shell/pad_input_manager.h"

#include "app/shell/app_settings.h"
#include "app/shell/app_host.h"
#include "app/shell/input_devices.h"
#include "app/shell/registry_settings.h"

#include <algorithm>
#include <cstring>

CPadInputManager* g_padInputManager = nullptr;

namespace pad_input_manager {

constexpr uint32_t kHoldPulse = 16;
constexpr uint32_t kRepeatPulse = 4;
constexpr int32_t kDeadZoneSquared = 4096;

uint32_t FrameDivisor() { return std::max<uint32_t>(g_frameRate.divisor[0], 1); }

// Game-pad mask (or trigger) behind each physical entry.
uint32_t BitsOfSample(const SPadSample& s) {
    const uint16_t masks[16] = {0x0020, 0x0040, 0x0080, 0x0010, 0x0001, 0x0008, 0x0002, 0x0004,
                                0,      0,      0x0100, 0x0200, 0x8000, 0x2000, 0x1000, 0x4000};
    uint32_t bits = 0;
    for (int i = 0; i < 16; ++i) {
        if (masks[i] != 0 && (s.buttons & masks[i]) != 0) bits |= kPadEntryBits[i];
    }
    if (s.leftTrigger != 0) bits |= kPadBitLeftTrigger;
    if (s.rightTrigger != 0) bits |= kPadBitRightTrigger;
    return bits;
}

int32_t StickByte(int16_t v) { return (static_cast<int32_t>(v) + 32768) / 256; }

} // namespace pad_input_manager

using namespace pad_input_manager;

void ApplyStickDeadZone(int32_t& x, int32_t& y) {
    const int32_t dx = x - 127;
    const int32_t dy = y - 127;
    if (dx * dx + dy * dy < kDeadZoneSquared) x = y = 127;
}

void ResetPlayerPad(CPadInputManager* manager, int32_t player) {
    if (manager == nullptr || player < 0 || player > 1) return;
    SPlayerPad& pad = manager->players[player];
    pad.functions = 0;
    std::fill(std::begin(pad.analog), std::end(pad.analog), 127);
    pad.held = pad.pressed = pad.released = pad.pulse = 0;
    std::fill(std::begin(pad.holdTimer), std::end(pad.holdTimer), 0u);
    std::fill(std::begin(pad.repeatTimer), std::end(pad.repeatTimer), 0u);
    std::fill(std::begin(pad.stick), std::end(pad.stick), 127);
    std::fill(std::begin(pad.vibrationTimer), std::end(pad.vibrationTimer), 0u);
    std::fill(std::begin(pad.vibrationStrength), std::end(pad.vibrationStrength), uint8_t{0});
}

void StopPadVibration(CPadInputManager* manager, int32_t player) {
    if (manager == nullptr) return;
    for (int32_t p = 0; p < 2; ++p) {
        if (player == 0 || player == 1) {
            if (p != player) continue;
        }
        manager->players[p].vibrationTimer[0] = manager->players[p].vibrationTimer[1] = 0;
        manager->players[p].vibrationStrength[0] = manager->players[p].vibrationStrength[1] = 0;
    }
}

void UpdatePadVibration(CPadInputManager* manager, int32_t player) {
    if (manager == nullptr || player < 0 || player > 1) return;
    SPlayerPad& pad = manager->players[player];
    if (pad.connected == 0) return;
    uint8_t values[2] = {0, 0};
    for (int c = 0; c < 2; ++c) {
        if (pad.vibrationTimer[c] == 0) continue;
        values[c] = pad.vibrationStrength[c];
        pad.vibrationTimer[c] -= std::min(pad.vibrationTimer[c], FrameDivisor());
    }
    SVibrationRequest request{values[0], values[1]};
    SetVibration(g_inputDeviceLayer, player, &request);
}

void AssignPadDevices(CInputDeviceLayer* layer) {
    if (layer == nullptr) return;
    SPadAssignment assignment;
    int32_t user = 0;
    int32_t joystick = 0;
    for (int32_t p = 0; p < 2; ++p) {
        platform::input::GamepadState state;
        if (layer->system != nullptr && user < 2 && layer->system->GetGamepadState(user, state) == 0) {
            assignment.present[p] = 1;
            assignment.capability[p] = 1;
            assignment.kind[p] = kDeviceXInput0 + user++;
        } else if (layer->joysticks != nullptr && joystick < 2 && layer->joysticks->entries[joystick].ready != 0) {
            assignment.present[p] = 1;
            assignment.capability[p] = layer->joysticks->entries[joystick].hasForceFeedback;
            assignment.kind[p] = kDeviceJoystick0 + joystick++;
        } else if (p == 0 && layer->keyboard != nullptr && layer->keyboard->valid != 0) {
            assignment.present[p] = 1;
            assignment.kind[p] = kDeviceKeyboard;
        } else if (p == 0 && layer->mouse != nullptr && layer->mouse->valid != 0) {
            assignment.present[p] = 1;
            assignment.kind[p] = kDeviceMouse;
        }
    }
    layer->assignment = assignment;
}

void CreatePadInput() {
    if (g_padInputManager == nullptr) {
        g_padInputManager = new CPadInputManager();
    }
    if (g_inputDeviceLayer == nullptr) {
        g_inputDeviceLayer = new CInputDeviceLayer();
        InitInputDevices(g_inputDeviceLayer);
    }
    for (int32_t p = 0; p < 2; ++p) {
        g_padInputManager->players[p].active = 0;
        g_padInputManager->players[p].connected = 0;
        ResetPlayerPad(g_padInputManager, p);
    }
    const bool confirmIsA = GetRegistrySettings().DecideBt == 0;
    g_padInputManager->confirmButton = confirmIsA ? kPadBitA : kPadBitB;
    g_padInputManager->cancelButton = confirmIsA ? kPadBitB : kPadBitA;
}

void DestroyPadInput() {
    if (g_inputDeviceLayer != nullptr) {
        ShutdownInputDevices(g_inputDeviceLayer);
        delete g_inputDeviceLayer;
        g_inputDeviceLayer = nullptr;
    }
    delete g_padInputManager;
    g_padInputManager = nullptr;
}

void UpdatePlayerPads(CPadInputManager* manager) {
    CInputDeviceLayer* layer = g_inputDeviceLayer;
    if (manager == nullptr || layer == nullptr) return;
    manager->stopRequest = 0;
    UpdateInputDevices(layer);
    AssignPadDevices(layer);

    if (layer->carryOverPending != 0) {
        for (int32_t p = 0; p < 2; ++p) {
            if (layer->carryOverPlayer != p) continue;
            manager->players[p].held = manager->players[1 - p].held;
            layer->carryOverPending = 0;
            break;
        }
    }

    const bool active = g_appSettings != nullptr && g_appSettings->isActive == 1;
    const uint32_t step = FrameDivisor();
    for (int32_t p = 0; p < 2; ++p) {
        SPlayerPad& pad = manager->players[p];
        if (layer->assignment.present[p] == 0) {
            pad.active = pad.connected = 0;
            ResetPlayerPad(manager, p);
            continue;
        }
        SPadSample sample{};
        const int32_t kind = layer->assignment.kind[p];
        if (kind == kDeviceXInput0 || kind == kDeviceXInput1) {
            ApplyXInputToPad(layer, kind, &sample);
        } else if (kind == kDeviceJoystick0 || kind == kDeviceJoystick1) {
            ApplyJoystickToPad(layer, kind - kDeviceJoystick0, p, &sample);
        }
        if (p == 0) {
            ApplyKeyboardToPad(layer, p, &sample);
            ApplyMouseToPad(layer, p, &sample);
        }
        pad.active = 1;
        for (int i = 0; i < 4; ++i) pad.previousStick[i] = static_cast<uint8_t>(pad.stick[i]);

        uint32_t bits = pad.held;
        if (sample.valid != 0) {
            pad.stick[0] = StickByte(sample.rightX);
            pad.stick[1] = 255 - StickByte(sample.rightY);
            pad.stick[2] = StickByte(sample.leftX);
            pad.stick[3] = 255 - StickByte(sample.leftY);
            ApplyStickDeadZone(pad.stick[0], pad.stick[1]);
            ApplyStickDeadZone(pad.stick[2], pad.stick[3]);
            if (layer->mouseMoved != 0 && manager->sources.mouseSteersView != nullptr &&
                manager->sources.mouseSteersView() && layer->mouse != nullptr &&
                std::abs(layer->mouse->smoothedX) < 10.0f) {
                pad.stick[0] = 127;
            }
            bits = BitsOfSample(sample);
            if (manager->menuMode != 0) {
                if (pad.stick[2] < 63) bits |= kPadBitLeft;
                if (pad.stick[2] > 191) bits |= kPadBitRight;
                if (pad.stick[3] < 63) bits |= kPadBitUp;
                if (pad.stick[3] > 191) bits |= kPadBitDown;
            }
        }

        uint32_t repeats = 0;
        for (int e = 0; e < 16; ++e) {
            const uint32_t b = kPadEntryBits[e];
            if ((bits & b) == 0) {
                pad.holdTimer[e] = pad.repeatTimer[e] = 0;
                continue;
            }
            if (pad.holdTimer[e] < kHoldPulse) {
                pad.holdTimer[e] += step;
                if (pad.holdTimer[e] >= kHoldPulse) repeats |= b;
            } else {
                pad.repeatTimer[e] += step;
                if (pad.repeatTimer[e] >= kRepeatPulse) {
                    repeats |= b;
                    pad.repeatTimer[e] = 0;
                }
            }
        }
        pad.released = pad.held & ~bits;
        pad.pressed = bits & ~pad.held;
        pad.held = bits;
        pad.pulse = pad.pressed | (active ? repeats : 0);
        pad.functions = 0;
        std::fill(std::begin(pad.analog), std::end(pad.analog), 127);
    }

    if (manager->sources.vibrationStopCondition != nullptr && manager->sources.vibrationStopCondition()) {
        manager->stopRequest = 1;
    }
    if (manager->stopRequest != 0) {
        StopPadVibration(manager, 2);
        if (layer->carryOverPlayer != 0) layer->carryOverPending = 1;
        layer->carryOverPlayer = 0;
    }
    for (int32_t p = 0; p < 2; ++p) {
        SPlayerPad& pad = manager->players[p];
        if (pad.active == 0) continue;
        AssignPadDevices(layer);
        if (layer->assignment.present[p] != 0) {
            if (pad.connected == 0) {
                pad.connected = 1;
                StopPadVibration(manager, p);
            }
        } else {
            pad.connected = 0;
        }
        UpdatePadVibration(manager, p);
    }
}

void MapPadFunctions(CPadInputManager* manager) {
    if (manager == nullptr) return;
    const SPadInputSources& sources = manager->sources;
    const bool saveData = sources.saveDataExists != nullptr && sources.saveDataExists();
    bool keyboardPressed = false;
    if (g_inputDeviceLayer != nullptr && g_inputDeviceLayer->keyboard != nullptr) {
        const CKeyboardDevice& k = *g_inputDeviceLayer->keyboard;
        keyboardPressed = std::any_of(std::begin(k.pressed), std::end(k.pressed), [](uint8_t v) { return v != 0; });
    }
    for (int32_t p = 0; p < 2; ++p) {
        SPlayerPad& pad = manager->players[p];
        pad.functions = 0;
        std::fill(std::begin(pad.analog), std::end(pad.analog), 127);
        if (pad.active == 0) continue;
        const SPadConfig* config = saveData && sources.padConfig != nullptr ? sources.padConfig(p) : nullptr;
        if (manager->keyMapping == 1 && saveData) {
            int32_t functions[16] = {};
            for (uint32_t e = 0; e < 16; ++e) {
                if (keyboardPressed) {
                    int8_t f = -1;
                    if (sources.keyboardFunction == nullptr || !sources.keyboardFunction(e, &f) || f < 0 || f > 38) f = -1;
                    functions[e] = f;
                } else {
                    functions[e] = config != nullptr ? config->functions[e] : 0;
                }
            }
            int32_t swapEntry = -1;
            for (int32_t e = 0; e < 16 && swapEntry < 0; ++e) {
                if (functions[e] == 5) swapEntry = e;
            }
            const bool swap = swapEntry >= 0 && (pad.held & kPadEntryBits[swapEntry]) != 0;
            for (int32_t e = 0; e < 16; ++e) {
                int32_t f = functions[e];
                if (swap && e >= 12) f = e == 15 ? 12 : e + 1;
                if (f < 0 || f > 31) continue;
                const uint32_t b = kPadEntryBits[e];
                if ((pad.pressed & b) != 0) pad.functions |= uint64_t{1} << f;
                if ((pad.held & b) != 0) pad.functions |= uint64_t{1} << (32 + f);
            }
        }
        if (manager->analogMapping == 1) {
            for (int i = 0; i < 4; ++i) pad.analog[i] = pad.stick[i];
            if (saveData && config != nullptr) {
                if (config->bytes[65 - 64] == 1) pad.analog[1] = std::clamp(254 - pad.stick[1], 0, 255);
                if (config->bytes[66 - 64] == 1) pad.analog[0] = std::clamp(254 - pad.stick[0], 0, 255);
            }
        }
    }
}
