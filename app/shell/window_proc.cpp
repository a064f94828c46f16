// The game's window procedure, its close protocol and the cursor helpers.

#include "app/shell/window_proc.h"

#include "app/shell/app_globals.h"
#include "app/shell/app_settings.h"
#include "app/shell/app_host.h"
#include "app/shell/input_devices.h"
#include "app/shell/pad_input_manager.h"
#include "engine/gfx/graphics_device.h"
#include "engine/movie/movie_manager.h"
#include "game/battle/battle_mode_flags.h"
#include "game/online/online_session.h"
#include "game/online/packet_4byte.h"

#include <chrono>
#include <thread>

namespace {

using namespace platform;

/// Battle modes in which the quit confirmation does not pause the game: online play and
/// the modes of bits 2, 3, 5 and 6, whose state must keep running.
constexpr uint64_t kNoPauseBattleModes =
    kBattleModeOnline | kBattleModeBit5 | kBattleModeBit6 | kBattleModeBit2 | kBattleModeBit3;

/// ShowCursor is raised by one per call, so a sane count reaches 0 long before this; the
/// bound only keeps a broken backend from hanging the close.
constexpr int kMaxShowCursorCalls = 1024;

/// Pause after posting the quit message on WM_DESTROY, so threads still finishing their
/// frame see the window gone before the loop tears down.
constexpr std::chrono::milliseconds kDestroyPause{100};

struct SBoxTexts {
    std::u16string_view quit;
    std::u16string_view noSound;
};

// By language code; 0, 3, 5, 7 and 8 (and unknown codes) use the Japanese texts.
constexpr SBoxTexts kJapanese = {u"ゲームを終了して、Windowsに戻りますか？",
                                 u"サウンドデバイスが接続されていません"};
constexpr SBoxTexts kEnglish = {u"Exit game and return to Windows?", u"Sound device not connected."};
// The space before the question mark is a no-break space, as French typography wants.
constexpr SBoxTexts kFrench = {u"Quitter le jeu et revenir à Windows\u00A0?",
                               u"Périphérique audio non connecté."};
constexpr SBoxTexts kGerman = {u"Spiel verlassen und zu Windows zurückkehren?",
                               u"Kein Sound-Gerät verbunden."};
constexpr SBoxTexts kTraditionalChinese = {u"是否要結束遊戲，返回Windows？", u"尚未連接音訊設備"};

const SBoxTexts& TextsFor(uint32_t languageCode) {
    switch (languageCode) {
    case 1: return kEnglish;
    case 2: return kFrench;
    case 4: return kGerman;
    case 6: return kTraditionalChinese;
    default: return kJapanese;
    }
}

bool IsMoviePlaying() {
    const CMovieManager* movies = GetMovieManager();
    return movies != nullptr && !movies->IsIdle();
}

void StopMovie() {
    if (CMovieManager* movies = GetMovieManager(); movies != nullptr && !movies->IsIdle()) {
        movies->RequestStop();
    }
}

void RequestDisplayReset() {
    if (IAppHost* host = GetAppHost()) host->SetRequest(kRequestDisplayReset);
}

/// Makes the cursor visible for a box and shows it with the window as owner.
int ShowSystemBox(IWindowSystem& windows, WindowHandle owner, std::u16string_view text,
                  uint32_t type) {
    for (int i = 0; i < kMaxShowCursorCalls && windows.ShowCursor(true) < 0; ++i) {
    }
    return windows.MessageBox(owner, text, kMessageBoxCaption, type);
}

void OnClose(IWindowSystem& windows, SAppSettings& settings, WindowHandle window, uint64_t code) {
    const auto closeCode = static_cast<CloseRequestCode>(code);
    if (g_appClosing.load(std::memory_order_acquire) != 0) {
        // Closing already: only the final request still counts.
        if (closeCode != CloseRequestCode::Destroy) return;
        windows.DestroyWindow(window);
        settings.hWnd = nullptr;
    }

    if (closeCode == CloseRequestCode::User && settings.isWindowed == 1) {
        if (IsMoviePlaying()) {
            StopMovie();
        } else {
            const BattleModeFlags* battle = GetBattleModeFlags();
            if (battle == nullptr ||
                (battle->mode.load(std::memory_order_acquire) & kNoPauseBattleModes) == 0) {
                g_systemPause.store(1, std::memory_order_release);
            }
        }
        NotifyModalPause();
        const int answer =
            ShowSystemBox(windows, window, TextsFor(g_languageCode).quit, MB_YESNO);
        g_systemPause.store(0, std::memory_order_release);
        if (answer == IDYES) g_appClosing.store(1, std::memory_order_release);
        return;
    }
    if (closeCode == CloseRequestCode::NoSoundDevice) {
        ShowSystemBox(windows, window, TextsFor(g_languageCode).noSound, MB_OK);
    }
    g_appClosing.store(1, std::memory_order_release);
}

void OnActivate(IWindowSystem& windows, SAppSettings& settings, WindowHandle window,
                uint64_t wParam) {
    if (g_appClosing.load(std::memory_order_acquire) != 0) return;
    const uint64_t state = wParam & 0xFFFFu;
    if (state == WA_ACTIVE || state == WA_CLICKACTIVE) {
        settings.isActive = 1;
        if (settings.isWindowed == 0 && settings.isChangingMode == 0 &&
            GetAppHost() != nullptr && GetAppHost()->HasEngineSystem()) {
            // Back in the game in exclusive full screen: the mode must be applied again.
            RequestDisplayReset();
        }
        if (settings.reacquireKeyboard == 1) {
            // Without a layer or a keyboard object there is nothing to make again; the
            // layer's own start-up creates the keyboard later.
            if (g_inputDeviceLayer != nullptr && g_inputDeviceLayer->keyboard != nullptr) {
                ReleaseKeyboardDevice(g_inputDeviceLayer->keyboard);
                CreateKeyboardDevice(g_inputDeviceLayer->keyboard, settings.hWnd,
                                     settings.directInput);
            }
            settings.reacquireKeyboard = 0;
        }
        UpdateCursorClip(settings);
    } else if (state == WA_INACTIVE) {
        settings.isActive = 0;
        if (settings.isWindowed == 0) windows.ShowWindow(window, SW_MINIMIZE);
        windows.ClipCursor(nullptr);
    }
}

void OnSize(SAppSettings& settings, uint64_t wParam, int64_t lParam) {
    if (wParam == SIZE_MINIMIZED) {
        settings.isActive = 0;
        return;
    }
    if ((wParam == SIZE_RESTORED || wParam == SIZE_MAXIMIZED) && settings.isWindowed == 1) {
        settings.isActive = 1;
        if (settings.isChangingMode == 1) return;
        const auto packed = static_cast<uint64_t>(lParam);
        settings.clientWidth = static_cast<uint32_t>(packed & 0xFFFFu);
        settings.clientHeight = static_cast<uint32_t>((packed >> 16) & 0xFFFFu);
        RequestDisplayReset();
    }
}

} // namespace

std::u16string_view QuitConfirmationText(uint32_t languageCode) { return TextsFor(languageCode).quit; }

std::u16string_view NoSoundDeviceText(uint32_t languageCode) { return TextsFor(languageCode).noSound; }

int64_t WndProc(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam) {
    // Messages can only be handled once the process entry built the settings and handed
    // down the window system; before that (and after teardown) there is nothing to do.
    SAppSettings* settings = g_appSettings;
    if (settings == nullptr || settings->windowSystem == nullptr) return 0;
    IWindowSystem& windows = *settings->windowSystem;

    switch (message) {
    case WM_DESTROY:
        windows.PostQuitMessage(0);
        std::this_thread::sleep_for(kDestroyPause);
        break;
    case WM_SIZE:
        OnSize(*settings, wParam, lParam);
        break;
    case WM_ACTIVATE:
        OnActivate(windows, *settings, window, wParam);
        break;
    case WM_KILLFOCUS:
        settings->isActive = 0;
        windows.ClipCursor(nullptr);
        break;
    case WM_CLOSE:
        // Never passed on: the default procedure would destroy the window at once.
        OnClose(windows, *settings, window, wParam);
        return 0;
    case WM_CANCELMODE:
        if (settings->isWindowed == 0) {
            windows.ShowWindow(window, SW_MINIMIZE);
            if (jxgl::CGraphicsDevice* device = jxgl::GetGraphicsDevice()) {
                device->SetFullscreenState(false);
            }
            settings->reacquireKeyboard = 1;
        }
        break;
    case WM_SETCURSOR:
        if (settings->isWindowed == 0) {
            windows.SetCursorVisible(false);
            return 1;
        }
        break;
    case WM_ENTERMENULOOP:
        NotifyModalPause();
        break;
    case WM_POWERBROADCAST:
        if (wParam == PBT_APMSUSPEND) StopMovie();
        break;
    default:
        break;
    }
    return windows.DefWindowProc(window, message, wParam, lParam);
}

void NotifyModalPause() {
    BattleModeFlags* battle = GetBattleModeFlags();
    if (battle == nullptr) return;
    const uint64_t mode = battle->mode.load(std::memory_order_acquire);
    if ((mode & kBattleModeOnline) == 0) return;
    if ((mode & kBattleModeBit31) != 0) return;
    if ((mode & kBattleModeBit29) != 0) {
        battle->pending.fetch_or(kBattlePendingModalPause, std::memory_order_acq_rel);
    }
    if (GetOnlineSession() != nullptr) SendPacket4Byte(kNoticeModalPause, 1);
}

void UpdateCursorClip(SAppSettings& settings) {
    if (settings.windowSystem == nullptr) return;
    IWindowSystem& windows = *settings.windowSystem;
    if (settings.isActive == 0) {
        windows.ClipCursor(nullptr);
        return;
    }
    if (g_padInputManager != nullptr && g_padInputManager->menuMode != 0 &&
        settings.isWindowed == 1) {
        windows.ClipCursor(nullptr);
        return;
    }
    Rect client;
    if (!windows.GetClientRect(settings.hWnd, client)) {
        // No window to confine to: leave the cursor free rather than clip to nothing.
        windows.ClipCursor(nullptr);
        return;
    }
    Point origin = {client.left, client.top};
    windows.ClientToScreen(settings.hWnd, origin);
    const Rect clip = {origin.x, origin.y, origin.x + (client.right - client.left),
                       origin.y + (client.bottom - client.top)};
    windows.ClipCursor(&clip);
}

bool IsCursorInClient(const SAppSettings& settings) {
    if (settings.windowSystem == nullptr) return false;
    IWindowSystem& windows = *settings.windowSystem;
    Rect client;
    Point cursor;
    if (!windows.GetClientRect(settings.hWnd, client) || !windows.GetCursorPos(cursor) ||
        !windows.ScreenToClient(settings.hWnd, cursor)) {
        return false;
    }
    return cursor.x >= 0 && cursor.x <= client.right && cursor.y >= 0 && cursor.y <= client.bottom;
}
