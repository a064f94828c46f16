// The online layer's notices as the application answers them.

#include "app/systems/online_notices.h"

#include "app/shell/app_globals.h"
#include "game/online/network_app_state.h"

#include <gtest/gtest.h>

#include <string>

namespace online_notices_test {

namespace {

TEST(OnlineNotices, ClosingAndPauseCodesSetTheirFlagsAndOthersChangeNothing) {
    struct Case {
        uint8_t closingBefore;
        uint8_t pauseBefore;
        uint32_t code;
        uint8_t closingAfter;
        uint8_t pauseAfter;
    };
    const Case cases[] = {
        {0, 0, 0x101, 1, 0}, {1, 0, 0x101, 1, 0},
        {0, 0, 0x131, 0, 1}, {0, 1, 0x131, 0, 1},
        {0, 1, 0x132, 0, 0}, {0, 0, 0x132, 0, 0},
        {0, 1, 0x100, 0, 1}, {0, 0, 0x130, 0, 0}, {0, 1, 0x133, 0, 1}, {0, 0, 0, 0, 0},
    };
    g_networkAppState.SetNoticeCallback(nullptr, nullptr);
    g_networkAppState.Notify(0x101);  // nothing installed: nothing happens
    EXPECT_EQ(g_appClosing.load(), 0);

    InstallOnlineNotices();
    ASSERT_TRUE(g_networkAppState.HasNoticeCallback());
    for (const Case& c : cases) {
        SCOPED_TRACE("code " + std::to_string(c.code));
        g_appClosing = c.closingBefore;
        g_systemPause = c.pauseBefore;
        g_networkAppState.Notify(c.code);
        EXPECT_EQ(g_appClosing.load(), c.closingAfter);
        EXPECT_EQ(g_systemPause.load(), c.pauseAfter);
    }
    g_networkAppState.SetNoticeCallback(nullptr, nullptr);
    g_appClosing = 0;
    g_systemPause = 0;
}

}  // namespace

}  // namespace online_notices_test
