#pragma once
// The pads as the UI reads them: one block per local player with the buttons held, pressed
// this frame, released this frame and pressed or auto-repeated, plus the masks that mean
// decide and cancel under the current settings. The shell copies its pad state here once per
// frame (tests write it directly); CPadAccessor ORs the blocks of the players in a UI
// object's pad mask.
//
//   CPadAccessor pad(object->GetPadMask());
//   if (pad.Pressed(UIPadInput().decide)) ...

#include <cstdint>

/// Direction bits of the UI pad masks.
inline constexpr uint32_t kUIPadUp = 0x10, kUIPadRight = 0x20, kUIPadDown = 0x40, kUIPadLeft = 0x80;

struct SUIPadBlock {
    uint32_t held = 0;
    uint32_t pressed = 0;
    uint32_t released = 0;
    uint32_t pulse = 0;   ///< pressed this frame or auto-repeated
};

struct SUIPadInput {
    SUIPadBlock players[2];
    uint32_t decide = 0x200000;
    uint32_t cancel = 0x400000;
    /// Clears the buttons of both players (the masks stay).
    void Clear() {
        players[0] = SUIPadBlock{};
        players[1] = SUIPadBlock{};
    }
};

/// The process-wide UI pad state.
SUIPadInput& UIPadInput();

/// A snapshot of the pads of the players in a two-bit mask.
class CPadAccessor {
public:
    explicit CPadAccessor(uint32_t playerMask);
    bool Pressed(uint32_t mask) const { return (m_pressed & mask) != 0; }
    bool Pulse(uint32_t mask) const { return (m_pulse & mask) != 0; }
    bool Held(uint32_t mask) const { return (m_held & mask) != 0; }
    uint32_t PressedBits() const { return m_pressed; }

private:
    uint32_t m_held = 0;
    uint32_t m_pressed = 0;
    uint32_t m_released = 0;
    uint32_t m_pulse = 0;
};
