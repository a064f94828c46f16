#pragma once
// The input manager object ("StandardManager" under TypeInfo::Object::UserInterface): it
// holds up to two game pads, a keyboard, a mouse and a touch slot, and once per frame (the
// frame-synchronisation job calls Update) condenses the pads into one button word and four
// stick values per pad. With no pad connected in slot 0, the keyboard drives pad 0. Empty
// slots are filled from the attached devices every 60 frames in which one is missing.
//
//   quon::GetStandardManagerTypeInfo()->SetInputContext(&context);   // before any Update
//   auto* manager = static_cast<quon::CStandardManager*>(record->instance);
//   manager->Update();
//   if (manager->padKeys[0] & (1u << 29)) ...                          // left face pressed now
//
// Button word of a pad: bit i (held) and bit 16 + i (pressed this frame) for the logical
// button kStandardManagerButtons[i]. Sticks per pad: left horizontal, left vertical, right
// horizontal, right vertical, in [-1, 1) with up positive.

#include "engine/core/object/object_type_info_base.h"
#include "engine/input/input_device.h"

#include <cstddef>
#include <cstdint>

namespace jxgl {
class CInputPad;
class CInputKeyboard;
class CInputMouse;
}

namespace quon {

/// TypeInfo::Object::UserInterface and its StandardManager.
inline constexpr std::uint32_t kUserInterfaceTypeHash = 0x20DE8139u;
inline constexpr std::uint32_t kStandardManagerTypeHash = 0x3388BF09u;
/// Most pads, keyboards, mice and touch devices an instance holds.
inline constexpr std::uint32_t kStandardManagerMaxCounts[4] = {2, 1, 1, 1};
/// Frames with a missing device between two acquisitions.
inline constexpr std::uint32_t kStandardManagerRetryFrames = 60;
/// The logical pad button of each bit of the button word (bits 0..15).
inline constexpr std::int32_t kStandardManagerButtons[16] = {10, 11, 21, 22, 23, 24, 6, 7, 4, 5, 1, 3, 2, 0, 8, 9};

class CStandardManagerTypeInfo;

/// The instance. Its layout is fixed: "PadKeys" at 64 and "PadAnalog_Lhv_Rhv" at 72.
class CStandardManager {
public:
    /// The device of slot `index`, or none (empty slot or index not below the count).
    jxgl::CInputPad* GetPad(std::uint32_t index) const { return index < padCount ? pads[index] : nullptr; }
    jxgl::CInputKeyboard* GetKeyboard(std::uint32_t index) const {
        return index < keyboardCount ? keyboards[index] : nullptr;
    }
    jxgl::CInputMouse* GetMouse(std::uint32_t index) const { return index < mouseCount ? mice[index] : nullptr; }
    void* GetTouch(std::uint32_t index) const { return index < touchCount ? touches[index] : nullptr; }

    /// Polls every device, rebuilds the pad words and sticks, acquires missing devices.
    void Update();

    std::uint32_t padCount = 0;
    std::uint32_t keyboardCount = 0;
    std::uint32_t mouseCount = 0;
    std::uint32_t touchCount = 0;
    std::uint32_t retryCounter = 0;
    jxgl::CInputPad** pads = nullptr;
    jxgl::CInputKeyboard** keyboards = nullptr;
    jxgl::CInputMouse** mice = nullptr;
    void** touches = nullptr;  ///< counted, never acquired
    CStandardManagerTypeInfo* typeInfo = nullptr;
    std::uint32_t padKeys[2] = {};
    float padAnalog[8] = {};

private:
    void UpdatePads();
    void DriveFromKeyboard(const jxgl::CInputKeyboard& keyboard);
    void Acquire();
};

/// The StandardManager type info; it also keeps what instances take devices from.
class CStandardManagerTypeInfo final
    : public TObjectTypeInfoBase<kStandardManagerTypeHash, kUserInterfaceTypeHash, true> {
public:
    /// "NumberOfPad", "NumberOfKeyboard", "NumberOfMouse", "NumberOfTouch" (one u8 each).
    std::uint32_t GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override;
    const char** GetName(const char** out) override;
    /// "PadKeys" and "PadAnalog_Lhv_Rhv" with their offsets in the instance.
    std::uint32_t GetLayoutDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override;
    /// Counts from the values (an override in force replaces a value), clamped to
    /// kStandardManagerMaxCounts; one block with the slot arrays behind the instance.
    bool Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                const PropertyValueList* values) override;
    /// Releases every device and frees the block.
    void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override;
    bool ProceedSetup(CTaskContext*, CQuonSystem*, CObjectRecord*, std::uint32_t* step, std::uint8_t*) override {
        *step = 8;
        return true;
    }

    /// Where devices come from (the application's input system); none: no device is acquired.
    void SetInputContext(const jxgl::SInputContext* context) { m_context = context; }
    const jxgl::SInputContext* GetInputContext() const { return m_context; }
    /// The mouse's cursor area (the display size).
    void SetMouseArea(std::int32_t width, std::int32_t height) { m_mouseWidth = width, m_mouseHeight = height; }
    /// Counts that replace the values of later creations (-1: none), in property order.
    void SetOverrideCount(std::uint32_t index, std::int32_t count) {
        if (index < 4) m_overrides[index] = count;
    }

    /// Makes devices of a kind for Acquire (kind 0 pads, 1 keyboards, 2 mice); none when no
    /// device is left.
    jxgl::CInputDevice* MakeDevice(std::uint32_t kind) const;

private:
    const jxgl::SInputContext* m_context = nullptr;
    std::int32_t m_mouseWidth = 1280;
    std::int32_t m_mouseHeight = 720;
    std::int32_t m_overrides[4] = {-1, -1, -1, -1};
};

/// The one StandardManager type info (built on first use).
CStandardManagerTypeInfo* GetStandardManagerTypeInfo();

} // namespace quon
