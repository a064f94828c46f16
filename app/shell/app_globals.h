#pragma once
// Process-wide values of the application shell.

#include "platform/window/window_system.h"

#include <atomic>
#include <cstdint>

/// Language code 0..8: 0 Japanese, 1 English, 2 French, 3 Italian, 4 German, 5 Spanish,
/// 6 traditional Chinese, 7 Korean, 8 simplified Chinese.
extern uint32_t g_languageCode;
/// Lobby to join at start-up; 0 for none.
extern uint64_t g_connectLobbyId;
/// 1 once a close request was accepted; the game winds down and the game flow sends the
/// final close request (code 2) some frames later.
extern std::atomic<uint8_t> g_appClosing;
/// 1 while a system dialog or the store overlay holds the game; game states pause.
extern std::atomic<uint8_t> g_systemPause;

/// WPARAM of every WM_CLOSE the game sends or receives: who asks to end the game.
enum class CloseRequestCode : uint64_t {
    User = 0,          ///< title-bar close, system menu, Alt+F4
    QuitMenu = 1,      ///< the game's own quit entry
    Destroy = 2,       ///< final destruction, sent by the game flow
    NoSoundDevice = 3, ///< sound device missing at start-up
    /// A termination signal or an unattended run's end, from the window system: closes
    /// without the quit question (no one may be there to answer it).
    System = platform::kSystemCloseRequest,
};
