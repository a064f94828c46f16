// The pads as the UI reads them (ui_pad.h).

#include "game/ui/common/base/ui_pad.h"

namespace ui_pad {
SUIPadInput g_input;
} // namespace ui_pad

SUIPadInput& UIPadInput() { return ui_pad::g_input; }

CPadAccessor::CPadAccessor(uint32_t playerMask) {
    for (uint32_t player = 0; player < 2; ++player) {
        if ((playerMask & (1u << player)) == 0) continue;
        const SUIPadBlock& block = ui_pad::g_input.players[player];
        m_held |= block.held;
        m_pressed |= block.pressed;
        m_released |= block.released;
        m_pulse |= block.pulse;
    }
}
