// Game pads (input_pad.h).

#include "engine/input/input_pad.h"

#include "engine/core/services/lock_object.h"
#include "platform/os/sync/critical_section.h"

#include <algorithm>
#include <new>
#include <vector>

namespace jxgl {
namespace {

SInputDeviceList g_padList;
uint8_t g_padUserMask = 0;  // user indices 0..3 in use; under the global lock

// Where a layout's d-pad comes from.
enum class EPadDpad : uint8_t { LeftStick, Pov, Buttons4To7 };

// One product layout: logical button n (0..11) takes raw button source[n] (-1: computed).
struct SPadLayoutRule {
    EPadLayout layout;
    int8_t source[12];
    EPadDpad dpad;
};

constexpr SPadLayoutRule kPadLayoutRules[] = {
    {EPadLayout::Default, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, EPadDpad::LeftStick},
    {EPadLayout::AdapterB, {2, 3, 0, 1, 4, 5, 6, 7, 10, 11, 8, 9}, EPadDpad::LeftStick},
    {EPadLayout::AdapterA, {3, 0, 2, 1, 6, 7, 4, 5, 10, 11, 8, 9}, EPadDpad::Pov},
    {EPadLayout::Xbox, {2, 3, 0, 1, 4, 5, -1, -1, 8, 9, 6, 7}, EPadDpad::Pov},
    {EPadLayout::DualShock3, {15, 12, 14, 13, 10, 11, 8, 9, 1, 2, 0, 3}, EPadDpad::Buttons4To7},
    {EPadLayout::DualShock4, {0, 3, 1, 2, 4, 5, 6, 7, 10, 11, 8, 9}, EPadDpad::Pov},
};

constexpr struct {
    uint32_t vendorAndProduct;
    EPadLayout layout;
} kPadProducts[] = {
    {0x0268054Cu, EPadLayout::DualShock3}, {0x028E045Eu, EPadLayout::Xbox},     {0x02A1045Eu, EPadLayout::Xbox},
    {0x02FF045Eu, EPadLayout::Xbox},       {0x03088888u, EPadLayout::AdapterA}, {0x05C4054Cu, EPadLayout::DualShock4},
    {0x09CC054Cu, EPadLayout::DualShock4}, {0xA0210583u, EPadLayout::AdapterB},
};

// Record bits by logical button.
constexpr struct {
    uint32_t bit;
    int32_t button;
} kPadRecordBits[] = {
    {0, kPadButtonBack},         {1, kPadButtonStart},         {2, kPadButtonUp},         {3, kPadButtonRight},
    {4, kPadButtonDown},         {5, kPadButtonLeft},          {6, kPadButtonLeftTrigger}, {7, kPadButtonRightTrigger},
    {8, kPadButtonLeftShoulder}, {9, kPadButtonRightShoulder}, {10, kPadButtonTopFace},   {11, kPadButtonRightFace},
    {12, kPadButtonBottomFace},  {13, kPadButtonLeftFace},     {14, kPadButtonLeftStick}, {15, kPadButtonRightStick},
};

// XInput masks by logical button.
constexpr struct {
    uint16_t mask;
    int32_t button;
} kPadUserButtons[] = {
    {platform::input::kPadA, kPadButtonBottomFace},          {platform::input::kPadB, kPadButtonRightFace},
    {platform::input::kPadX, kPadButtonLeftFace},            {platform::input::kPadY, kPadButtonTopFace},
    {platform::input::kPadLeftShoulder, kPadButtonLeftShoulder}, {platform::input::kPadRightShoulder, kPadButtonRightShoulder},
    {platform::input::kPadBack, kPadButtonBack},             {platform::input::kPadStart, kPadButtonStart},
    {platform::input::kPadLeftThumb, kPadButtonLeftStick},   {platform::input::kPadRightThumb, kPadButtonRightStick},
    {platform::input::kPadDpadUp, kPadButtonUp},             {platform::input::kPadDpadRight, kPadButtonRight},
    {platform::input::kPadDpadDown, kPadButtonDown},         {platform::input::kPadDpadLeft, kPadButtonLeft},
};

uint8_t PadStickByte(bool pressed, int32_t value) { return pressed ? static_cast<uint8_t>(value) : 0; }

void PadDirectionsFromStick(SPadState& s) {
    s.buttons[kPadButtonUp] = PadStickByte(s.y < kPadThresholdYLow, s.y);
    s.buttons[kPadButtonDown] = PadStickByte(s.y > kPadThresholdYHigh, s.y);
    s.buttons[kPadButtonRight] = PadStickByte(s.x > kPadThresholdXHigh, s.x);
    s.buttons[kPadButtonLeft] = PadStickByte(s.x < kPadThresholdXLow, s.x);
}

int16_t PadRecordAxis(int32_t value, int32_t low, int32_t high, bool invert) {
    if (value >= low && value <= high) return 0;
    return static_cast<int16_t>(invert ? ~value : value);
}

// Runs `f` with the hook's active object read under the hook's lock.
template <typename T, typename F>
void WithPadHook(SPadHook<T>& hook, F&& f) {
    platform::os::CriticalSection& section =
        hook.lock != nullptr ? hook.lock->GetCriticalSection() : COsObject::CountLock();
    section.Enter();
    T* active = hook.active;
    if (active != nullptr) f(*active);
    section.Leave();
}

} // namespace

EPadLayout PadLayoutForProduct(uint32_t vendorAndProduct) {
    for (const auto& product : kPadProducts) {
        if (product.vendorAndProduct == vendorAndProduct) return product.layout;
    }
    return EPadLayout::Default;
}

void PadDirectionsFromPov(SPadState& s) {
    const uint32_t pov = s.pov[0];
    if ((pov & 0xFFFFu) == 0xFFFFu) {
        s.buttons[kPadButtonUp] = s.buttons[kPadButtonRight] = s.buttons[kPadButtonDown] = s.buttons[kPadButtonLeft] = 0;
        return;
    }
    const uint32_t v = std::min(pov, 35999u);
    s.buttons[kPadButtonUp] = (v < 4501 || v > 31499) ? 1 : 0;
    s.buttons[kPadButtonRight] = (v >= 4500 && v <= 13500) ? 1 : 0;
    s.buttons[kPadButtonDown] = (v >= 13500 && v <= 22500) ? 1 : 0;
    s.buttons[kPadButtonLeft] = (v >= 22500 && v <= 31500) ? 1 : 0;
}

void TranslatePadReport(EPadLayout layout, SPadState& s) {
    const SPadLayoutRule* rule = &kPadLayoutRules[0];
    for (const SPadLayoutRule& candidate : kPadLayoutRules) {
        if (candidate.layout == layout) rule = &candidate;
    }
    uint8_t raw[16];
    std::copy(s.buttons, s.buttons + 16, raw);
    for (int n = 0; n < 12; ++n) {
        if (rule->source[n] >= 0) s.buttons[n] = raw[rule->source[n]];
    }
    switch (layout) {
    case EPadLayout::Xbox:
        s.buttons[kPadButtonLeftTrigger] = s.z > 30 ? 1 : 0;
        s.buttons[kPadButtonRightTrigger] = s.z < -30 ? 1 : 0;
        s.z = s.rx;
        s.rz = s.ry;
        s.rx = s.ry = 0;
        break;
    case EPadLayout::AdapterA:
        std::swap(s.z, s.rz);
        break;
    case EPadLayout::AdapterB:
        s.z = s.rz;
        s.rz = s.sliders[0];
        break;
    default:
        break;
    }
    switch (rule->dpad) {
    case EPadDpad::LeftStick: PadDirectionsFromStick(s); break;
    case EPadDpad::Pov: PadDirectionsFromPov(s); break;
    case EPadDpad::Buttons4To7:
        s.buttons[kPadButtonUp] = raw[4];
        s.buttons[kPadButtonRight] = raw[5];
        s.buttons[kPadButtonDown] = raw[6];
        s.buttons[kPadButtonLeft] = raw[7];
        break;
    }
}

SPadRecord CInputPad::MakeRecord() const {
    SPadRecord record;
    if (m_connected == 0) return record;
    for (const auto& bit : kPadRecordBits) {
        if (m_state.buttons[bit.button] != 0) record.buttons |= 1u << bit.bit;
    }
    record.leftX = PadRecordAxis(m_state.x, kPadThresholdXLow, kPadThresholdXHigh, false);
    record.leftY = PadRecordAxis(m_state.y, kPadThresholdYLow, kPadThresholdYHigh, true);
    record.rightX = PadRecordAxis(m_state.z, kPadThresholdXLow, kPadThresholdXHigh, false);
    record.rightY = PadRecordAxis(m_state.rz, kPadThresholdYLow, kPadThresholdYHigh, true);
    return record;
}

void CInputPad::OnDestroy() {
    if (m_userIndex >= 0) g_padUserMask = static_cast<uint8_t>(g_padUserMask & ~(1u << m_userIndex));
}

const SInputDeviceList& InputPadList() { return g_padList; }

CInputPad* CreateInputPad(const SInputContext& context) {
    platform::input::IInputSystem* system = context.system;
    if (system == nullptr) return nullptr;
    platform::os::CriticalSection& lock = COsObject::CountLock();
    lock.Enter();
    CInputPad* pad = nullptr;
    if (g_padList.count < kMaxInputDevices) {
        if (!context.directInput || !system->HasDeviceInterface()) {
            int32_t user = 0;
            while (user < 4 && (g_padUserMask >> user & 1) != 0) ++user;
            platform::input::GamepadState probe;
            if (user < 4 && system->GetGamepadState(user, probe) != platform::input::kErrorDeviceNotConnected) {
                void* memory = CInputDevice::Allocate(sizeof(CInputPad));
                if (memory != nullptr) {
                    pad = new (memory) CInputPad(g_padList, system);
                    pad->m_userIndex = user;
                    if (pad->Link(0, platform::input::DeviceIdentity{})) {
                        g_padUserMask = static_cast<uint8_t>(g_padUserMask | 1u << user);
                    } else {
                        CInputDevice::Discard(pad);
                        pad = nullptr;
                    }
                }
            }
        } else {
            pad = static_cast<CInputPad*>(CInputDevice::CreateFromSystem(
                g_padList, system, platform::input::DeviceKind::Joystick, sizeof(CInputPad),
                [&](void* memory, const platform::input::DeviceIdentity& identity) {
                    auto* made = new (memory) CInputPad(g_padList, system);
                    const uint32_t word = uint32_t(identity.product[0]) | uint32_t(identity.product[1]) << 8 |
                                          uint32_t(identity.product[2]) << 16 | uint32_t(identity.product[3]) << 24;
                    made->m_layout = PadLayoutForProduct(word);
                    return made;
                }));
        }
    }
    lock.Leave();
    return pad;
}

bool UpdateInputPad(CInputPad* pad) {
    if (pad == nullptr) return false;
    pad->m_previousConnected = pad->m_connected;
    pad->m_previousState = pad->m_state;
    pad->m_connected = 0;
    SPadState& s = pad->m_state;
    bool sourced = false;
    WithPadHook(pad->m_source, [&](IPadSource& source) {
        sourced = true;
        SPadRecord record;
        pad->m_connected = source.Supply(pad->m_slot, record);
        if (pad->m_connected != 1) return;
        for (const auto& bit : kPadRecordBits) s.buttons[bit.button] = (record.buttons >> bit.bit & 1) != 0 ? 0x80 : 0;
        // The inverse of the record's rule, so a recorded record replays to the same state.
        s.x = record.leftX;
        s.y = ~int32_t{record.leftY};
        s.z = record.rightX;
        s.rz = ~int32_t{record.rightY};
    });
    platform::input::IInputSystem* system = pad->m_system;
    if (!sourced && pad->m_device != 0) {
        platform::input::JoystickState raw;
        if (system->Poll(pad->m_device) >= 0 && system->ReadJoystick(pad->m_device, raw)) {
            s.x = raw.x, s.y = raw.y, s.z = raw.z, s.rx = raw.rx, s.ry = raw.ry, s.rz = raw.rz;
            std::copy(raw.sliders, raw.sliders + 2, s.sliders);
            std::copy(raw.pov, raw.pov + 4, s.pov);
            std::copy(raw.buttons, raw.buttons + 128, s.buttons);
            pad->m_connected = 1;
            TranslatePadReport(pad->m_layout, s);
        } else {
            system->Acquire(pad->m_device);
        }
    } else if (!sourced) {
        system->SetGamepadVibration(pad->m_userIndex, pad->m_vibrationLeft, pad->m_vibrationRight);
        platform::input::GamepadState state;
        if (system->GetGamepadState(pad->m_userIndex, state) != 0) {
            std::fill(s.buttons, s.buttons + 128, uint8_t{0});
            s.x = s.y = s.z = s.rz = 0;
        } else {
            std::fill(s.buttons, s.buttons + 128, uint8_t{0});
            for (const auto& b : kPadUserButtons) s.buttons[b.button] = (state.buttons & b.mask) != 0 ? 1 : 0;
            s.buttons[kPadButtonLeftTrigger] = state.leftTrigger > 30 ? 1 : 0;
            s.buttons[kPadButtonRightTrigger] = state.rightTrigger > 30 ? 1 : 0;
            s.x = state.thumbLX >> 8;
            s.y = ~(state.thumbLY >> 8);
            s.z = state.thumbRX >> 8;
            s.rz = ~(state.thumbRY >> 8);
            pad->m_connected = 1;
        }
    }
    if (pad->m_connected != 0) {
        const SPadRecord record = pad->MakeRecord();
        WithPadHook(pad->m_recorder, [&](IPadRecorder& recorder) { recorder.Record(pad->m_slot, record); });
    }
    return pad->m_connected != 0;
}

} // namespace jxgl
