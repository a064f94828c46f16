// The game's state block and its template (game_state_block.h).

#include "game/shared/game_state_block.h"

namespace game_state_block {

/// The template as runs of one value: {count, value}.
struct SRun {
    uint32_t count;
    uint32_t value;
};
constexpr SRun kTemplate[] = {{86, 255}, {3, 0}, {1072, 255}, {915, 0}};
static_assert(86 + 3 + 1072 + 915 == kGameStateBlockWords, "the runs fill the block");

/// Fills the block once before the process entry runs.
const bool g_filled = [] {
    ResetGameStateBlock();
    return true;
}();

} // namespace game_state_block

uint32_t g_gameStateBlock[kGameStateBlockWords];

uint32_t GameStateTemplateWord(uint32_t index) {
    for (const game_state_block::SRun& run : game_state_block::kTemplate) {
        if (index < run.count) return run.value;
        index -= run.count;
    }
    return 0;
}

void ResetGameStateBlock() {
    uint32_t at = 0;
    for (const game_state_block::SRun& run : game_state_block::kTemplate) {
        for (uint32_t i = 0; i < run.count; ++i) g_gameStateBlock[at++] = run.value;
    }
}
