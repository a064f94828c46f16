// The store platform's overlay callback.

#include "engine/online/steam_achievements.h"

std::atomic<uint8_t> g_overlayShown{0};

void CSteamAchievements::OnOverlayActivated(bool active) {
    const uint8_t value = active ? 1 : 0;
    // Plain flags read by the main thread each frame; no other data hangs on them.
    g_overlayShown.store(value, std::memory_order_relaxed);
    if (m_pauseFlag != nullptr) m_pauseFlag->store(value, std::memory_order_relaxed);
}
