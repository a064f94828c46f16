// The store overlay notice: the overlay-shown byte and the handed-over pause byte.

#include "engine/online/steam_achievements.h"

#include <gtest/gtest.h>

namespace steam_achievements_test {

namespace {

TEST(OverlayNotice, OpeningAndClosingSetAndClearBothBytes) {
    std::atomic<uint8_t> pause{0};
    CSteamAchievements achievements(&pause);
    achievements.OnOverlayActivated(true);
    EXPECT_EQ(g_overlayShown.load(), 1);
    EXPECT_EQ(pause.load(), 1);
    achievements.OnOverlayActivated(false);
    EXPECT_EQ(g_overlayShown.load(), 0);
    EXPECT_EQ(pause.load(), 0);

    // Before the application handed over its pause byte only the overlay byte moves.
    CSteamAchievements early;
    early.OnOverlayActivated(true);
    EXPECT_EQ(g_overlayShown.load(), 1);
    EXPECT_EQ(pause.load(), 0);
    early.OnOverlayActivated(false);
}

}  // namespace

}  // namespace steam_achievements_test
