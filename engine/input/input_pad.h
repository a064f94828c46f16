#pragma once
// CInputPad: a game pad whose raw report is translated into one logical layout. Buttons are
// indices into the 128 button bytes of the state (non-zero = pressed); the sticks are X/Y
// (left) and Z/Rz (right), -128..127 with up negative.
//
//   CInputPad* pad = CreateInputPad(context);
//   if (UpdateInputPad(pad) && pad->State().buttons[kPadButtonStart] != 0) ...
//
// The product handler is chosen by the product identity (vendor and product ids); pads read
// by user index (no devices-by-identity interface) use the game-pad state directly. An input
// source hook may replace a pad's report, and a recorder hook hears each frame's record.

#include "engine/input/input_device.h"

#include <atomic>
#include <cstdint>

namespace jxgl {

class CLockObject;

/// Logical buttons (indices into the button bytes).
enum EPadButton : int32_t {
    kPadButtonLeftFace = 0, kPadButtonTopFace = 1, kPadButtonBottomFace = 2, kPadButtonRightFace = 3,
    kPadButtonLeftShoulder = 4, kPadButtonRightShoulder = 5, kPadButtonLeftTrigger = 6, kPadButtonRightTrigger = 7,
    kPadButtonLeftStick = 8, kPadButtonRightStick = 9, kPadButtonBack = 10, kPadButtonStart = 11,
    kPadButtonUp = 21, kPadButtonRight = 22, kPadButtonDown = 23, kPadButtonLeft = 24,
};

/// The 12-byte record exchanged with the hooks.
struct SPadRecord {
    int16_t leftX = 0, leftY = 0, rightX = 0, rightY = 0;
    uint32_t buttons = 0;  ///< bit 0 back, 1 start, 2 up, 3 right, 4 down, 5 left, 6/7 triggers,
                           ///< 8/9 shoulders, 10 top, 11 right, 12 bottom, 13 left face, 14/15 stick presses
};
static_assert(sizeof(SPadRecord) == 12, "the hook record is 12 bytes");

/// Supplies pads' reports in place of the devices (replays, network play).
class IPadSource {
public:
    virtual ~IPadSource() = default;
    /// 1 when a record for `slot` was supplied (the pad counts as connected).
    virtual uint8_t Supply(int32_t slot, SPadRecord& record) = 0;
};
/// Hears every connected pad's record each frame.
class IPadRecorder {
public:
    virtual ~IPadRecorder() = default;
    virtual void Record(int32_t slot, const SPadRecord& record) = 0;
};

/// A hook: used only while its active pointer, read under its lock, is not null.
template <typename T>
struct SPadHook {
    CLockObject* lock = nullptr;  ///< null: the core services' global lock
    T* active = nullptr;
};

/// Which translation a pad's reports go through.
enum class EPadLayout : uint8_t { Default, DualShock3, Xbox, AdapterA, DualShock4, AdapterB };

/// The pad's state in the layout the engine reads (the extended joystick layout).
struct SPadState {
    int32_t x = 0, y = 0, z = 0, rx = 0, ry = 0, rz = 0;
    int32_t sliders[2] = {0, 0};
    uint32_t pov[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    uint8_t buttons[128] = {};
};

/// Stick thresholds of every pad.
inline constexpr int32_t kPadThresholdXLow = -38, kPadThresholdXHigh = 38, kPadThresholdYLow = -37,
                         kPadThresholdYHigh = 39;

/// A game pad.
class CInputPad final : public CInputDevice {
public:
    bool IsConnected() const { return m_connected != 0; }
    bool WasConnected() const { return m_previousConnected != 0; }
    const SPadState& State() const { return m_state; }
    const SPadState& PreviousState() const { return m_previousState; }
    EPadLayout Layout() const { return m_layout; }
    /// -1 for pads read by identity.
    int32_t UserIndex() const { return m_userIndex; }
    /// Motor speeds sent to a user-index pad every frame.
    void SetVibration(uint16_t left, uint16_t right) { m_vibrationLeft = left; m_vibrationRight = right; }
    SPadHook<IPadRecorder>& Recorder() { return m_recorder; }
    SPadHook<IPadSource>& Source() { return m_source; }
    /// The record of the current state (all zero when disconnected).
    SPadRecord MakeRecord() const;

private:
    friend CInputPad* CreateInputPad(const SInputContext& context);
    friend bool UpdateInputPad(CInputPad* pad);
    using CInputDevice::CInputDevice;
    void OnDestroy() override;

    uint8_t m_previousConnected = 0;
    SPadState m_previousState;
    uint8_t m_connected = 0;
    SPadState m_state;
    int32_t m_userIndex = -1;
    uint16_t m_vibrationLeft = 0;
    uint16_t m_vibrationRight = 0;
    SPadHook<IPadRecorder> m_recorder;
    SPadHook<IPadSource> m_source;
    EPadLayout m_layout = EPadLayout::Default;
};

/// The layout of a product identity's first word (vendor id low, product id high 16 bits).
EPadLayout PadLayoutForProduct(uint32_t vendorAndProduct);
/// Translates a raw report in place with `layout`.
void TranslatePadReport(EPadLayout layout, SPadState& state);
/// Sets the four d-pad buttons from POV hat 0 (hundredths of a degree).
void PadDirectionsFromPov(SPadState& state);

/// Makes a pad of the next attached device (or user index), count 1; null when none is free,
/// 16 pads live, or the device cannot be set up.
CInputPad* CreateInputPad(const SInputContext& context);
/// Reads the frame's state; answers whether the pad is connected.
bool UpdateInputPad(CInputPad* pad);
/// The live pads' list (for tests and the input manager).
const SInputDeviceList& InputPadList();

} // namespace jxgl

using jxgl::CInputPad;
using jxgl::CreateInputPad;
using jxgl::UpdateInputPad;
