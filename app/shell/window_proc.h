#pragma once
// The window procedure of the game's single window (class "IRONVALE") and the cursor
// helpers that go with it.
//
// WndProc keeps the window-state flags of g_appSettings in step with activation, focus and
// size, asks the application for a display reset when the window comes back or is
// resized, confines or frees the cursor, and runs the close protocol: every request to end
// the game is a WM_CLOSE whose WPARAM is a CloseRequestCode, and only the final request
// (code 2, after g_appClosing was set) destroys the window. It also shows the quit
// confirmation and the missing sound device notice in the current language.
//
// Everything here runs on the main thread.
//
//   windows.RegisterClass({u"IRONVALE", &WndProc, 101});
//   UpdateCursorClip(*g_appSettings);   // every frame

#include "platform/window/window_system.h"

#include <cstdint>
#include <string_view>

struct SAppSettings;

/// The window procedure of the class "IRONVALE". WM_CLOSE is always answered 0 and never
/// reaches the default procedure; WM_SETCURSOR in exclusive full screen is answered 1.
int64_t WndProc(platform::WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam);

/// Tells the other members of an online battle that the local player is held by a system
/// dialog (nothing outside online battles).
void NotifyModalPause();

/// Confines the cursor to the client area, or frees it while the game is inactive or a
/// windowed game shows its menus. Called on activation and every frame.
void UpdateCursorClip(SAppSettings& settings);

/// Whether the cursor is inside the client rectangle (edges included).
bool IsCursorInClient(const SAppSettings& settings);

/// Caption of both message boxes: the window title.
inline constexpr std::u16string_view kMessageBoxCaption = u"IRONVALE SAGA";

/// The quit confirmation text of a language code (0..8; unknown codes give Japanese).
std::u16string_view QuitConfirmationText(uint32_t languageCode);

/// The missing sound device text of a language code (0..8; unknown codes give Japanese).
std::u16string_view NoSoundDeviceText(uint32_t languageCode);
