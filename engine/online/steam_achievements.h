#pragma once
// CSteamAchievements: the holder of the store platform's callbacks. Today it handles the
// overlay notice: while the store overlay is shown the game pauses and the input devices
// are not read. The achievement, stats and leaderboard callbacks grow here.
//
// The pause byte belongs to the application, a layer above this one, so the application
// hands its address over at start-up:
//
//   CSteamAchievements achievements(&g_systemPause);
//   ...
//   achievements.OnOverlayActivated(shown);   // from the store's overlay notice

#include <atomic>
#include <cstdint>

/// 1 while the store overlay is shown; the input device layer reads no device meanwhile.
extern std::atomic<uint8_t> g_overlayShown;

class CSteamAchievements {
public:
    /// `pauseFlag`: the game's pause byte, set and cleared with the overlay (may be null).
    explicit CSteamAchievements(std::atomic<uint8_t>* pauseFlag = nullptr) : m_pauseFlag(pauseFlag) {}

    /// Hands over (or, with null, forgets) the game's pause byte.
    void SetPauseFlag(std::atomic<uint8_t>* pauseFlag) { m_pauseFlag = pauseFlag; }

    /// Overlay notice: 1 into the overlay-shown byte and the pause byte when the overlay
    /// opens, 0 into both when it closes.
    void OnOverlayActivated(bool active);

private:
    std::atomic<uint8_t>* m_pauseFlag = nullptr;
};
