// The input manager object (see standard_manager.h).

#include "engine/scene/setting/standard_manager.h"

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "engine/input/input_keyboard.h"
#include "engine/input/input_mouse.h"
#include "engine/input/input_pad.h"
#include "engine/scene/setting/property_table.h"

#include <new>

namespace quon {

static_assert(offsetof(CStandardManager, padKeys) == 64 && offsetof(CStandardManager, padAnalog) == 72,
              "scripts read the values at their fixed offsets");

namespace standard_manager {

struct SRow {
    const char* name;
    std::uint32_t typeCode;
};
constexpr SRow kStandardManagerProperties[] = {
    {"NumberOfPad", 0x01000001u},
    {"NumberOfKeyboard", 0x01000001u},
    {"NumberOfMouse", 0x01000001u},
    {"NumberOfTouch", 0x01000001u},
};

// A keyboard key that drives pad 0 (USB usage codes), in the order the assignments run.
enum EKeyEffect : std::uint8_t { E_LeftX, E_LeftY, E_RightX, E_RightY, E_Button, E_ButtonNew };
struct SKeyRule {
    std::uint8_t keys[2];
    EKeyEffect effect;
    float value;      // stick value
    std::uint32_t bit;  // button word bit
};
constexpr SKeyRule kKeyRules[] = {
    {{79, 94}, E_LeftX, 1.0f, 0},  {{80, 92}, E_LeftX, -1.0f, 0},  {{82, 96}, E_LeftY, 1.0f, 0},
    {{81, 90}, E_LeftY, -1.0f, 0}, {{6, 6}, E_RightX, -1.0f, 0},   {{10, 10}, E_RightX, 1.0f, 0},
    {{17, 17}, E_RightY, -1.0f, 0}, {{11, 11}, E_RightY, 1.0f, 0}, {{97, 75}, E_Button, 0, 9},
    {{91, 78}, E_Button, 0, 7},    {{95, 74}, E_Button, 0, 8},     {{89, 77}, E_Button, 0, 6},
    {{93, 93}, E_ButtonNew, 0, 28}, {{88, 88}, E_ButtonNew, 0, 26},
};

// A raw axis value in [-128, 127] as a stick value: 0 inside [low, high]; vertical axes
// flip (the complement, so -128 gives 127/128 and 127 gives -1).
float Axis(std::int32_t raw, std::int32_t low, std::int32_t high, bool vertical) {
    if (raw >= low && raw <= high) return 0.0f;
    return static_cast<float>(vertical ? ~raw : raw) / 128.0f;
}

} // namespace standard_manager

using namespace standard_manager;

void CStandardManager::UpdatePads() {
    for (std::uint32_t p = 0; p < padCount; ++p) {
        std::uint32_t word = 0;
        float* sticks = padAnalog + 4 * p;
        sticks[0] = sticks[1] = sticks[2] = sticks[3] = 0.0f;
        jxgl::CInputPad* pad = pads[p];
        if (pad != nullptr && jxgl::UpdateInputPad(pad)) {
            const jxgl::SPadState& now = pad->State();
            const jxgl::SPadState& before = pad->PreviousState();
            for (std::uint32_t bit = 0; bit < 16; ++bit) {
                const std::int32_t button = kStandardManagerButtons[bit];
                if (now.buttons[button] == 0) continue;
                word |= 1u << bit;
                if (before.buttons[button] == 0) word |= 1u << (bit + 16);
            }
            sticks[0] = Axis(now.x, jxgl::kPadThresholdXLow, jxgl::kPadThresholdXHigh, false);
            sticks[1] = Axis(now.y, jxgl::kPadThresholdYLow, jxgl::kPadThresholdYHigh, true);
            sticks[2] = Axis(now.z, jxgl::kPadThresholdXLow, jxgl::kPadThresholdXHigh, false);
            sticks[3] = Axis(now.rz, jxgl::kPadThresholdYLow, jxgl::kPadThresholdYHigh, true);
        }
        padKeys[p] = word;
    }
}

void CStandardManager::DriveFromKeyboard(const jxgl::CInputKeyboard& keyboard) {
    for (const SKeyRule& rule : kKeyRules) {
        const std::uint8_t a = keyboard.Counter(rule.keys[0]);
        const std::uint8_t b = keyboard.Counter(rule.keys[1]);
        const bool held = a != 0 || b != 0;
        const bool fresh = a == 1 || b == 1;
        switch (rule.effect) {
        case E_LeftX: if (held) padAnalog[0] = rule.value; break;
        case E_LeftY: if (held) padAnalog[1] = rule.value; break;
        case E_RightX: if (held) padAnalog[2] = rule.value; break;
        case E_RightY: if (held) padAnalog[3] = rule.value; break;
        case E_Button: if (held) padKeys[0] |= 1u << rule.bit; break;
        case E_ButtonNew: if (fresh) padKeys[0] |= 1u << rule.bit; break;
        }
    }
}

void CStandardManager::Update() {
    bool missing = false;
    for (std::uint32_t p = 0; p < padCount; ++p) missing |= pads[p] == nullptr;
    UpdatePads();
    const bool padZeroConnected = padCount != 0 && pads[0] != nullptr && pads[0]->IsConnected();

    for (std::uint32_t k = 0; k < keyboardCount; ++k) {
        jxgl::CInputKeyboard* keyboard = keyboards[k];
        if (keyboard == nullptr) {
            missing = true;
            continue;
        }
        jxgl::UpdateInputKeyboard(keyboard);
        // A live keyboard counts as active; it stands in for a pad 0 that is not there.
        if (!padZeroConnected && padCount != 0) DriveFromKeyboard(*keyboard);
    }
    for (std::uint32_t m = 0; m < mouseCount; ++m) {
        if (mice[m] == nullptr) {
            missing = true;
            continue;
        }
        jxgl::UpdateInputMouse(mice[m]);
    }
    for (std::uint32_t t = 0; t < touchCount; ++t) missing |= touches[t] == nullptr;

    if (missing && ++retryCounter >= kStandardManagerRetryFrames) {
        Acquire();
        retryCounter = 0;
    }
}

void CStandardManager::Acquire() {
    if (typeInfo == nullptr) return;
    struct SKind {
        std::uint32_t count;
        jxgl::CInputDevice** slots;
    };
    const SKind kinds[3] = {{padCount, reinterpret_cast<jxgl::CInputDevice**>(pads)},
                            {keyboardCount, reinterpret_cast<jxgl::CInputDevice**>(keyboards)},
                            {mouseCount, reinterpret_cast<jxgl::CInputDevice**>(mice)}};
    for (std::uint32_t kind = 0; kind < 3; ++kind) {
        auto filled = [&] {
            for (std::uint32_t i = 0; i < kinds[kind].count; ++i) {
                if (kinds[kind].slots[i] == nullptr) return false;
            }
            return true;
        };
        // A device whose port is out of range goes back and would come again: at most one
        // try per possible device.
        for (std::int32_t tries = 0; tries < jxgl::kMaxInputDevices && !filled(); ++tries) {
            jxgl::CInputDevice* device = typeInfo->MakeDevice(kind);
            if (device == nullptr) break;
            const std::int32_t port = device->GetSlot();
            if (port >= 0 && static_cast<std::uint32_t>(port) < kinds[kind].count && kinds[kind].slots[port] == nullptr) {
                kinds[kind].slots[port] = device;
                if (kind == 0) jxgl::UpdateInputPad(static_cast<jxgl::CInputPad*>(device));
            } else {
                device->Release();
            }
        }
    }
}

jxgl::CInputDevice* CStandardManagerTypeInfo::MakeDevice(std::uint32_t kind) const {
    if (m_context == nullptr || m_context->system == nullptr) return nullptr;
    switch (kind) {
    case 0: return jxgl::CreateInputPad(*m_context);
    case 1: return jxgl::CreateInputKeyboard(0, *m_context);
    case 2: return jxgl::CreateInputMouse({0, 0, m_mouseWidth, m_mouseHeight}, *m_context);
    default: return nullptr;
    }
}

std::uint32_t CStandardManagerTypeInfo::GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount,
                                                       std::uint32_t first) {
    return WritePropertyTable(std::span<const SRow>(kStandardManagerProperties), out, maxCount, first);
}

const char** CStandardManagerTypeInfo::GetName(const char** out) {
    *out = "StandardManager";
    return out;
}

std::uint32_t CStandardManagerTypeInfo::GetLayoutDescriptors(PropertyDescriptor* out, std::uint32_t maxCount,
                                                             std::uint32_t first) {
    static const PropertyDescriptor kLayout[] = {
        {0x84000002u, 0x5BA26E59u, "PadKeys", offsetof(CStandardManager, padKeys)},
        {0x88000008u, 0xB562E961u, "PadAnalog_Lhv_Rhv", offsetof(CStandardManager, padAnalog)},
    };
    std::uint32_t written = 0;
    while (written < maxCount && first + written < 2) {
        out[written] = kLayout[first + written];
        ++written;
    }
    return written;
}

bool CStandardManagerTypeInfo::Create(CTaskContext*, CQuonSystem* system, CObjectRecord* record,
                                      const PropertyValueList* values) {
    std::uint8_t raw[4] = {};
    void* destinations[4] = {&raw[0], &raw[1], &raw[2], &raw[3]};
    const std::uint32_t sizes[4] = {1, 1, 1, 1};
    CopyPropertyValues(destinations, sizes, 4, values);
    std::uint32_t counts[4];
    for (std::uint32_t i = 0; i < 4; ++i) {
        const std::int32_t value = m_overrides[i] >= 0 ? m_overrides[i] : raw[i];
        counts[i] = static_cast<std::uint32_t>(value) < kStandardManagerMaxCounts[i] ? static_cast<std::uint32_t>(value)
                                                                                    : kStandardManagerMaxCounts[i];
    }
    const std::uint32_t slots = counts[0] + counts[1] + counts[2] + counts[3];
    jxgl::IMemoryAllocator* allocator = GetTypeAllocatorOfKind(this, system, record->memoryKind);
    void* block = allocator != nullptr
                      ? allocator->Allocate(sizeof(CStandardManager) + sizeof(void*) * slots, SAllocTag{12393, 0, nullptr})
                      : nullptr;
    if (block == nullptr) {
        record->instance = nullptr;
        return false;
    }
    auto* manager = ::new (block) CStandardManager();
    auto** slot = reinterpret_cast<void**>(manager + 1);
    for (std::uint32_t i = 0; i < slots; ++i) slot[i] = nullptr;
    manager->padCount = counts[0];
    manager->keyboardCount = counts[1];
    manager->mouseCount = counts[2];
    manager->touchCount = counts[3];
    manager->pads = reinterpret_cast<jxgl::CInputPad**>(slot);
    manager->keyboards = reinterpret_cast<jxgl::CInputKeyboard**>(slot + counts[0]);
    manager->mice = reinterpret_cast<jxgl::CInputMouse**>(slot + counts[0] + counts[1]);
    manager->touches = slot + counts[0] + counts[1] + counts[2];
    manager->typeInfo = this;
    record->instance = manager;
    record->state.fetch_or(CObjectRecord::kStepMask, std::memory_order_acq_rel);
    return true;
}

void CStandardManagerTypeInfo::Destroy(CTaskContext*, CQuonSystem* system, CObjectRecord* record) {
    auto* manager = static_cast<CStandardManager*>(record->instance);
    if (manager == nullptr) return;
    auto release = [](auto** devices, std::uint32_t& count) {
        for (std::uint32_t i = 0; i < count; ++i) {
            if (devices[i] != nullptr) devices[i]->Release();
            devices[i] = nullptr;
        }
        count = 0;
    };
    release(manager->pads, manager->padCount);
    release(manager->keyboards, manager->keyboardCount);
    release(manager->mice, manager->mouseCount);
    manager->touchCount = 0;
    jxgl::IMemoryAllocator* allocator = GetTypeAllocatorOfKind(this, system, record->memoryKind);
    manager->~CStandardManager();
    if (allocator != nullptr) allocator->Free(manager);
    record->instance = nullptr;
}

CStandardManagerTypeInfo* GetStandardManagerTypeInfo() {
    static CStandardManagerTypeInfo s_type;
    return &s_type;
}

} // namespace quon
