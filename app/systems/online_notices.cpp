// The online layer's notice callback.

#include "app/systems/online_notices.h"

#include "app/shell/app_globals.h"
#include "game/online/network_app_state.h"

void OnNetworkAppNotice(void*, uint32_t code) {
    // Called on an online thread; the flags are atomics the main thread polls each frame.
    switch (code) {
    case kNoticeAppClosing:
        g_appClosing.store(1, std::memory_order_release);
        break;
    case kNoticePauseOn:
        g_systemPause.store(1, std::memory_order_release);
        break;
    case kNoticePauseOff:
        g_systemPause.store(0, std::memory_order_release);
        break;
    default:
        break;
    }
}

void InstallOnlineNotices() { g_networkAppState.SetNoticeCallback(&OnNetworkAppNotice, nullptr); }
