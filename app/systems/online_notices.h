#pragma once
// The application's answer to the online layer's notices: the session asks the game to
// close (0x101), or a peer holds (0x131) and releases (0x132) the game. The global systems
// start-up installs the callback into the online layer's application state record:
//
//   InstallOnlineNotices();

#include <cstdint>

/// Notice: the online layer asks the game to close.
inline constexpr uint32_t kNoticeAppClosing = 0x101;
/// Notice: pause the game.
inline constexpr uint32_t kNoticePauseOn = 0x131;
/// Notice: resume the game.
inline constexpr uint32_t kNoticePauseOff = 0x132;

/// The notice callback: sets g_appClosing on 0x101, sets g_systemPause on 0x131 and clears
/// it on 0x132; other codes change nothing. The context is unused.
void OnNetworkAppNotice(void* context, uint32_t code);

/// Installs OnNetworkAppNotice into g_networkAppState.
void InstallOnlineNotices();
