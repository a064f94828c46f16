// Keyboards (input_keyboard.h).

#include "engine/input/input_keyboard.h"

#include "platform/os/sync/critical_section.h"

#include <new>

namespace jxgl {
namespace {

SInputDeviceList g_keyboardList;

// What a DirectInput key is.
enum class EKeyKind : uint8_t { Plain, NoChar, Keypad, Modifier, Lock };

struct SKeyRule {
    uint8_t scanCode;
    uint8_t usage;   // HID usage; for modifiers the modifier bit, for locks the lock bit
    EKeyKind kind;
    uint8_t lockUsage = 0;  // locks: their HID usage
};

constexpr SKeyRule kKeyRules[] = {
    {0x01, 0x29, EKeyKind::NoChar},  // Escape
    {0x02, 0x1E, EKeyKind::Plain}, {0x03, 0x1F, EKeyKind::Plain}, {0x04, 0x20, EKeyKind::Plain},
    {0x05, 0x21, EKeyKind::Plain}, {0x06, 0x22, EKeyKind::Plain}, {0x07, 0x23, EKeyKind::Plain},
    {0x08, 0x24, EKeyKind::Plain}, {0x09, 0x25, EKeyKind::Plain}, {0x0A, 0x26, EKeyKind::Plain},
    {0x0B, 0x27, EKeyKind::Plain},  // 0
    {0x0C, 0x2D, EKeyKind::Plain}, {0x0D, 0x2E, EKeyKind::Plain}, {0x0E, 0x2A, EKeyKind::Plain},
    {0x0F, 0x2B, EKeyKind::Plain},
    {0x10, 0x14, EKeyKind::Plain}, {0x11, 0x1A, EKeyKind::Plain}, {0x12, 0x08, EKeyKind::Plain},
    {0x13, 0x15, EKeyKind::Plain}, {0x14, 0x17, EKeyKind::Plain}, {0x15, 0x1C, EKeyKind::Plain},
    {0x16, 0x18, EKeyKind::Plain}, {0x17, 0x0C, EKeyKind::Plain}, {0x18, 0x12, EKeyKind::Plain},
    {0x19, 0x13, EKeyKind::Plain}, {0x1A, 0x2F, EKeyKind::Plain}, {0x1B, 0x30, EKeyKind::Plain},
    {0x1C, 0x28, EKeyKind::Plain}, {0x1D, 0x01, EKeyKind::Modifier},
    {0x1E, 0x04, EKeyKind::Plain}, {0x1F, 0x16, EKeyKind::Plain}, {0x20, 0x07, EKeyKind::Plain},
    {0x21, 0x09, EKeyKind::Plain}, {0x22, 0x0A, EKeyKind::Plain}, {0x23, 0x0B, EKeyKind::Plain},
    {0x24, 0x0D, EKeyKind::Plain}, {0x25, 0x0E, EKeyKind::Plain}, {0x26, 0x0F, EKeyKind::Plain},
    {0x27, 0x33, EKeyKind::Plain}, {0x28, 0x34, EKeyKind::Plain}, {0x29, 0x35, EKeyKind::Plain},
    {0x2A, 0x02, EKeyKind::Modifier}, {0x2B, 0x31, EKeyKind::Plain},
    {0x2C, 0x1D, EKeyKind::Plain}, {0x2D, 0x1B, EKeyKind::Plain}, {0x2E, 0x06, EKeyKind::Plain},
    {0x2F, 0x19, EKeyKind::Plain}, {0x30, 0x05, EKeyKind::Plain}, {0x31, 0x11, EKeyKind::Plain},
    {0x32, 0x10, EKeyKind::Plain}, {0x33, 0x36, EKeyKind::Plain}, {0x34, 0x37, EKeyKind::Plain},
    {0x35, 0x38, EKeyKind::Plain}, {0x36, 0x20, EKeyKind::Modifier}, {0x37, 0x55, EKeyKind::Plain},
    {0x38, 0x04, EKeyKind::Modifier}, {0x39, 0x2C, EKeyKind::Plain},
    {0x3A, static_cast<uint8_t>(kKeyLockCaps), EKeyKind::Lock, 0x39},
    {0x3B, 0x3A, EKeyKind::NoChar}, {0x3C, 0x3B, EKeyKind::NoChar}, {0x3D, 0x3C, EKeyKind::NoChar},
    {0x3E, 0x3D, EKeyKind::NoChar}, {0x3F, 0x3E, EKeyKind::NoChar}, {0x40, 0x3F, EKeyKind::NoChar},
    {0x41, 0x40, EKeyKind::NoChar}, {0x42, 0x41, EKeyKind::NoChar}, {0x43, 0x42, EKeyKind::NoChar},
    {0x44, 0x43, EKeyKind::NoChar},
    {0x45, static_cast<uint8_t>(kKeyLockNum), EKeyKind::Lock, 0x53},
    {0x46, static_cast<uint8_t>(kKeyLockScroll), EKeyKind::Lock, 0x47},
    {0x47, 0x5F, EKeyKind::Keypad}, {0x48, 0x60, EKeyKind::Keypad}, {0x49, 0x61, EKeyKind::Keypad},
    {0x4A, 0x56, EKeyKind::Plain}, {0x4B, 0x5C, EKeyKind::Keypad}, {0x4C, 0x5D, EKeyKind::Keypad},
    {0x4D, 0x5E, EKeyKind::Keypad}, {0x4E, 0x57, EKeyKind::Plain}, {0x4F, 0x59, EKeyKind::Keypad},
    {0x50, 0x5A, EKeyKind::Keypad}, {0x51, 0x5B, EKeyKind::Keypad}, {0x52, 0x62, EKeyKind::Keypad},
    {0x53, 0x63, EKeyKind::Keypad},
    {0x57, 0x44, EKeyKind::NoChar}, {0x58, 0x45, EKeyKind::NoChar},
    {0x70, 0x88, EKeyKind::NoChar},  // Kana
    {0x79, 0x8A, EKeyKind::NoChar},  // Convert
    {0x7B, 0x8B, EKeyKind::NoChar},  // No-convert
    {0x7D, 0x89, EKeyKind::Plain},   // Yen
    {0x90, 0x2E, EKeyKind::Plain},   // Circumflex
    {0x91, 0x2F, EKeyKind::Plain},   // At sign
    {0x92, 0x34, EKeyKind::Plain},   // Colon
    {0x94, 0x35, EKeyKind::NoChar},  // Kanji
    {0x9C, 0x58, EKeyKind::Plain},   // Keypad Enter
    {0x9D, 0x10, EKeyKind::Modifier},
    {0xB5, 0x54, EKeyKind::Plain},   // Keypad /
    {0xB7, 0x46, EKeyKind::NoChar},  // Print Screen
    {0xB8, 0x40, EKeyKind::Modifier},
    {0xC5, 0x48, EKeyKind::NoChar},  // Pause
    {0xC7, 0x4A, EKeyKind::NoChar}, {0xC8, 0x52, EKeyKind::NoChar}, {0xC9, 0x4B, EKeyKind::NoChar},
    {0xCB, 0x50, EKeyKind::NoChar}, {0xCD, 0x4F, EKeyKind::NoChar}, {0xCF, 0x4D, EKeyKind::NoChar},
    {0xD0, 0x51, EKeyKind::NoChar}, {0xD1, 0x4E, EKeyKind::NoChar},
    {0xD2, static_cast<uint8_t>(kKeyLockInsert), EKeyKind::Lock, 0x49},
    {0xD3, 0x4C, EKeyKind::NoChar},
    {0xDB, 0x08, EKeyKind::Modifier}, {0xDC, 0x80, EKeyKind::Modifier},
    {0xDD, 0x65, EKeyKind::NoChar},  // Applications
};

const SKeyRule* FindKeyRule(uint8_t scanCode) {
    for (const SKeyRule& rule : kKeyRules) {
        if (rule.scanCode == scanCode) return &rule;
    }
    return nullptr;
}

// Punctuation: usage, character, character with shift.
struct SKeyPunctuation {
    uint8_t usage;
    char plain;
    char shifted;
};
constexpr SKeyPunctuation kUsPunctuation[] = {
    {45, '-', '_'}, {46, '=', '+'}, {47, '[', '{'}, {48, ']', '}'}, {49, '\\', '|'}, {51, ';', ':'},
    {52, '\'', '"'}, {53, '`', '~'}, {54, ',', '<'}, {55, '.', '>'}, {56, '/', '?'},
};
constexpr SKeyPunctuation kJapanesePunctuation[] = {
    {45, '-', '='}, {46, '^', '~'}, {47, '@', '`'}, {48, '[', '{'}, {50, ']', '}'}, {51, ';', '+'},
    {52, ':', '*'}, {54, ',', '<'}, {55, '.', '>'}, {56, '/', '?'}, {135, '\\', '|'}, {137, '\\', '_'},
};

} // namespace

uint16_t KeyCodeOfScanCode(uint8_t scanCode, uint32_t lockBits, bool japanese) {
    if (japanese) {
        switch (scanCode) {
        case 0x0B: return 0x8027;
        case 0x1A: return 0x30;
        case 0x1B: return 0x32;
        case 0x2B: return 0x87;
        default: break;
        }
    }
    const SKeyRule* rule = FindKeyRule(scanCode);
    if (rule == nullptr) return 0;
    switch (rule->kind) {
    case EKeyKind::Plain: return rule->usage;
    case EKeyKind::NoChar: return kKeyNoCharacter | rule->usage;
    case EKeyKind::Keypad: return (lockBits & kKeyLockNum) != 0 ? (kKeyNoCharacter | rule->usage) : rule->usage;
    case EKeyKind::Lock: return kKeyNoCharacter | rule->lockUsage;
    case EKeyKind::Modifier: return 0;
    }
    return 0;
}

uint16_t KeyUsageToChar(uint16_t keyCode, uint32_t modifierBits, uint32_t lockBits, bool japanese) {
    if ((keyCode & kKeyNoCharacter) != 0) return 0;
    const uint8_t usage = static_cast<uint8_t>(keyCode);
    const bool shift = (modifierBits & (kKeyModLeftShift | kKeyModRightShift)) != 0;
    if (usage >= 4 && usage <= 29) {
        const bool upper = shift != ((lockBits & kKeyLockCaps) != 0);
        return static_cast<uint16_t>((upper ? 'A' : 'a') + (usage - 4));
    }
    if (usage >= 30 && usage <= 39) {
        if (!shift) return static_cast<uint16_t>("1234567890"[usage - 30]);
        const char* shifted = japanese ? "!\"#$%&'()" : "!@#$%^&*()";
        return usage - 30 < (japanese ? 9 : 10) ? static_cast<uint16_t>(shifted[usage - 30]) : 0;
    }
    switch (usage) {
    case 40: return 10;
    case 42: return 8;
    case 43: return 9;
    case 44: return 32;
    default: break;
    }
    if (usage >= 84 && usage <= 99) {
        constexpr uint16_t kKeypad[16] = {'/', '*', '-', '+', 10, '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '.'};
        return kKeypad[usage - 84];
    }
    if (japanese) {
        for (const auto& p : kJapanesePunctuation) {
            if (p.usage == usage) return static_cast<uint16_t>(shift ? p.shifted : p.plain);
        }
    } else {
        for (const auto& p : kUsPunctuation) {
            if (p.usage == usage) return static_cast<uint16_t>(shift ? p.shifted : p.plain);
        }
    }
    return 0;
}

void CInputKeyboard::Queue(uint16_t keyCode) {
    if (m_eventCount >= kKeyQueueCapacity) return;
    uint8_t& counter = m_counters[keyCode & 0xFF];
    if (counter != 255) ++counter;
    m_keyCodes[m_eventCount] = keyCode;
    m_characters[m_eventCount] =
        KeyUsageToChar(keyCode, m_modifierBits, m_lockBits, m_subtype == kKeyboardSubtypeJapanese);
    ++m_eventCount;
    m_lastKey = keyCode;
}

void CInputKeyboard::Translate(uint8_t scanCode, bool pressed) {
    const SKeyRule* rule = FindKeyRule(scanCode);
    if (rule != nullptr && rule->kind == EKeyKind::Modifier) {
        m_modifierBits = pressed ? (m_modifierBits | rule->usage) : (m_modifierBits & ~uint32_t{rule->usage});
        return;
    }
    const uint16_t keyCode = KeyCodeOfScanCode(scanCode, m_lockBits, m_subtype == kKeyboardSubtypeJapanese);
    if (keyCode == 0) return;
    if (!pressed) {
        m_counters[keyCode & 0xFF] = 0;
        return;
    }
    if (rule != nullptr && rule->kind == EKeyKind::Lock) m_lockBits ^= rule->usage;
    Queue(keyCode);
}

const SInputDeviceList& InputKeyboardList() { return g_keyboardList; }

CInputKeyboard* CreateInputKeyboard(uint32_t lockBits, const SInputContext& context) {
    platform::input::IInputSystem* system = context.system;
    if (system == nullptr || !system->HasDeviceInterface()) return nullptr;
    platform::os::CriticalSection& lock = COsObject::CountLock();
    lock.Enter();
    auto* keyboard = static_cast<CInputKeyboard*>(CInputDevice::CreateFromSystem(
        g_keyboardList, system, platform::input::DeviceKind::Keyboard, sizeof(CInputKeyboard),
        [&](void* memory, const platform::input::DeviceIdentity& identity) {
            auto* made = new (memory) CInputKeyboard(g_keyboardList, system);
            made->m_subtype = identity.subtype;
            made->m_lockBits = lockBits;
            return made;
        }));
    lock.Leave();
    return keyboard;
}

bool UpdateInputKeyboard(CInputKeyboard* keyboard) {
    if (keyboard == nullptr) return false;
    platform::input::IInputSystem* system = keyboard->m_system;
    const uint32_t previousCount = keyboard->m_eventCount;
    keyboard->m_eventCount = 0;
    if (system->Poll(keyboard->m_device) < 0) {
        system->Acquire(keyboard->m_device);
        return false;
    }
    platform::input::KeyEvent events[kKeyEventFetch];
    const int32_t count = system->ReadKeyEvents(keyboard->m_device, events, kKeyEventFetch);
    if (count < 0) {
        system->Acquire(keyboard->m_device);
        return false;
    }
    if (count == 0 && keyboard->m_lastKey != 0 && keyboard->m_repeatDelay != 0) {
        const uint16_t last = keyboard->m_lastKey;
        for (uint32_t i = 0; i < previousCount; ++i) {
            if (keyboard->m_keyCodes[i] != last) keyboard->m_counters[keyboard->m_keyCodes[i] & 0xFF] = 2;
        }
        uint8_t& counter = keyboard->m_counters[last & 0xFF];
        if (counter != 0) {
            if (counter == keyboard->m_repeatDelay) {
                keyboard->Queue(last);  // a repeat: the counter passes the delay
                return true;
            }
            if (counter > keyboard->m_repeatDelay) counter = static_cast<uint8_t>(counter - keyboard->m_repeatInterval);
            if (counter != 255) ++counter;
        }
        return false;
    }
    for (uint32_t i = 0; i < previousCount; ++i) keyboard->m_counters[keyboard->m_keyCodes[i] & 0xFF] = 2;
    keyboard->m_lastKey = 0;
    for (int32_t i = 0; i < count; ++i) keyboard->Translate(events[i].scanCode, (events[i].data & 0x80) != 0);
    if (keyboard->m_eventCount == 0) keyboard->m_lastKey = 0;
    return count > 0;
}

} // namespace jxgl
