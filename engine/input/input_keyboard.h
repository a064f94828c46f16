#pragma once
// CInputKeyboard: a keyboard read as buffered events and turned into a queue of key codes and
// characters each frame, with key repeat and the lock and modifier keys.
//
//   CInputKeyboard* keyboard = CreateInputKeyboard(0, context);
//   if (UpdateInputKeyboard(keyboard))
//       for (uint32_t i = 0; i < keyboard->EventCount(); ++i) Type(keyboard->Character(i));
//
// Key codes are USB HID keyboard usages in the low 8 bits; bit 15 marks a key that produces
// no character. A key held with no other events repeats on its 10th frame and then every
// second frame. Japanese keyboards (subtype 10) have their own codes and characters.

#include "engine/input/input_device.h"

#include <cstdint>

namespace jxgl {

/// Lock bits.
inline constexpr uint32_t kKeyLockNum = 0x1, kKeyLockCaps = 0x2, kKeyLockScroll = 0x4, kKeyLockInsert = 0x20;
/// Modifier bits (the USB boot-keyboard modifier byte).
inline constexpr uint32_t kKeyModLeftControl = 0x01, kKeyModLeftShift = 0x02, kKeyModLeftAlt = 0x04,
                          kKeyModLeftWindows = 0x08, kKeyModRightControl = 0x10, kKeyModRightShift = 0x20,
                          kKeyModRightAlt = 0x40, kKeyModRightWindows = 0x80;
/// A key code that produces no character.
inline constexpr uint16_t kKeyNoCharacter = 0x8000;
/// The Japanese 106-key keyboard subtype.
inline constexpr int32_t kKeyboardSubtypeJapanese = 10;
/// Most key codes queued per frame, and events fetched per frame.
inline constexpr uint32_t kKeyQueueCapacity = 61;
inline constexpr int32_t kKeyEventFetch = 62;

class CInputKeyboard final : public CInputDevice {
public:
    uint32_t EventCount() const { return m_eventCount; }
    uint16_t KeyCode(uint32_t index) const { return m_keyCodes[index]; }
    uint16_t Character(uint32_t index) const { return m_characters[index]; }
    uint32_t LockBits() const { return m_lockBits; }
    uint32_t ModifierBits() const { return m_modifierBits; }
    int32_t Subtype() const { return m_subtype; }
    /// 0 up, 1 pressed this frame, 2 held, more while the last key repeats.
    uint8_t Counter(uint16_t keyCode) const { return m_counters[keyCode & 0xFF]; }

private:
    friend CInputKeyboard* CreateInputKeyboard(uint32_t lockBits, const SInputContext& context);
    friend bool UpdateInputKeyboard(CInputKeyboard* keyboard);
    using CInputDevice::CInputDevice;
    void Queue(uint16_t keyCode);
    void Translate(uint8_t scanCode, bool pressed);

    int32_t m_subtype = 0;
    uint32_t m_lockBits = 0;
    uint32_t m_modifierBits = 0;
    uint32_t m_eventCount = 0;
    uint16_t m_keyCodes[kKeyQueueCapacity] = {};
    uint16_t m_characters[kKeyQueueCapacity] = {};
    uint8_t m_repeatDelay = 10;
    uint8_t m_repeatInterval = 2;
    uint16_t m_lastKey = 0;
    uint8_t m_counters[256] = {};
};

/// The key code of a DirectInput key (0: not a key the engine knows, or a modifier).
uint16_t KeyCodeOfScanCode(uint8_t scanCode, uint32_t lockBits, bool japanese);
/// The character a key code types (0: none).
uint16_t KeyUsageToChar(uint16_t keyCode, uint32_t modifierBits, uint32_t lockBits, bool japanese);

/// Makes a keyboard of the next attached keyboard not yet open, count 1; null when none is
/// free or 16 keyboards live.
CInputKeyboard* CreateInputKeyboard(uint32_t lockBits, const SInputContext& context);
/// Reads the frame's events; answers whether the frame produced key events.
bool UpdateInputKeyboard(CInputKeyboard* keyboard);
/// The live keyboards.
const SInputDeviceList& InputKeyboardList();

} // namespace jxgl

using jxgl::CInputKeyboard;
using jxgl::CreateInputKeyboard;
using jxgl::UpdateInputKeyboard;
