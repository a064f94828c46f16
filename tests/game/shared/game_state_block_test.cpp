// Tests of game/shared/game_state_block.cpp: the block holds the template from the start, in
// its four runs, and a reset puts written words back.

#include "game/shared/game_state_block.h"

#include <gtest/gtest.h>

namespace game_state_block_test {

TEST(GameStateBlock, StartsAsTheTemplateAndResetsToIt) {
    struct Run {
        uint32_t first, last, value;
    };
    for (const Run& run : {Run{0, 85, 255}, Run{86, 88, 0}, Run{89, 1160, 255}, Run{1161, 2075, 0}}) {
        for (uint32_t i = run.first; i <= run.last; ++i) {
            ASSERT_EQ(g_gameStateBlock[i], run.value) << i;
            ASSERT_EQ(GameStateTemplateWord(i), run.value) << i;
        }
    }
    EXPECT_EQ(GameStateTemplateWord(kGameStateBlockWords), 0u);
    g_gameStateBlock[87] = 9;
    g_gameStateBlock[2075] = 9;
    ResetGameStateBlock();
    EXPECT_EQ(g_gameStateBlock[87], 0u);
    EXPECT_EQ(g_gameStateBlock[2075], 0u);
}

} // namespace game_state_block_test
