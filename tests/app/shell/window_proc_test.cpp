// The game's window procedure against the headless window system: the close protocol and
// its boxes in every language, size and activation handling, the cursor in full screen and
// in a window, cancel mode, suspend during a movie, the modal-pause notice and the cursor
// clip helpers.

#include "app/shell/window_proc.h"

#include "app/shell/app_globals.h"
#include "app/shell/app_settings.h"
#include "app/application/application.h"
#include "app/shell/input_devices.h"
#include "app/shell/pad_input_manager.h"
#include "engine/gfx/graphics_device.h"
#include "engine/movie/movie_manager.h"
#include "game/battle/battle_mode_flags.h"
#include "game/online/online_session.h"
#include "platform/input/headless_input.h"
#include "platform/window/window_headless.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace window_proc_test {

namespace {

using namespace platform;

int g_engineSystemStandIn;

/// The window procedure's world: a headless window system with the game's window, the
/// settings record and every process-wide value it reads, reset for each case.
class WindowProcHarness {
public:
    explicit WindowProcHarness(uint8_t windowed, uint32_t style = kWindowedStyle) {
        g_appClosing = 0;
        g_systemPause = 0;
        g_languageCode = 1;
        g_application.requestFlags = 0;
        g_application.system = nullptr;
        SetMovieManager(nullptr);
        DestroyBattleModeRecord();
        SetOnlineSession(nullptr);
        g_padInputManager = nullptr;
        g_inputDeviceLayer = nullptr;
        jxgl::SetGraphicsDevice(nullptr);

        settings = SAppSettings::MakeDefault();
        settings.windowSystem = &ws;
        settings.isWindowed = windowed;
        g_appSettings = &settings;
        ws.RegisterClass({u"IRONVALE", &WndProc, 101});
        window = ws.CreateWindow(WS_EX_CLIENTEDGE, u"IRONVALE", u"IRONVALE SAGA", style, 100, 50,
                                 800, 600);
        settings.hWnd = window;
    }

    ~WindowProcHarness() {
        g_appSettings = nullptr;
        g_application.requestFlags = 0;
        g_application.system = nullptr;
        g_appClosing = 0;
        g_systemPause = 0;
        SetMovieManager(nullptr);
        DestroyBattleModeRecord();
        SetOnlineSession(nullptr);
        g_padInputManager = nullptr;
        g_inputDeviceLayer = nullptr;
        jxgl::SetGraphicsDevice(nullptr);
    }

    int64_t Send(uint32_t message, uint64_t wParam = 0, int64_t lParam = 0) {
        return ws.SendMessage(window, message, wParam, lParam);
    }
    bool ResetRequested() const { return (g_application.requestFlags.load() & kRequestDisplayReset) != 0; }
    bool DefaultProcSaw(uint32_t message) const {
        for (const Message& m : ws.DefaultProcCalls()) {
            if (m.message == message) return true;
        }
        return false;
    }
    bool QuitPosted() {
        Message m;
        while (ws.PeekMessage(m, true)) {
            if (m.message == WM_QUIT) return true;
        }
        return false;
    }

    HeadlessWindowSystem ws;
    SAppSettings settings;
    WindowHandle window = nullptr;
};

// --- close protocol ---------------------------------------------------------------------

enum class Box { None, Quit, NoSound };

struct CloseCase {
    uint64_t code;
    uint8_t windowed;
    uint8_t closingBefore;
    Box box;
    bool destroyed;
};

TEST(WindowProcClose, EveryCodeModeAndStateFollowsTheCloseProtocol) {
    const CloseCase cases[] = {
        // code 0: a box only in a window and only while open
        {0, 1, 0, Box::Quit, false},
        {0, 0, 0, Box::None, false},
        {0, 1, 1, Box::None, false},
        {0, 0, 1, Box::None, false},
        // code 1: closing at once
        {1, 1, 0, Box::None, false},
        {1, 0, 0, Box::None, false},
        {1, 1, 1, Box::None, false},
        {1, 0, 1, Box::None, false},
        // code 2: only moves to closing while open; destroys once closing
        {2, 1, 0, Box::None, false},
        {2, 0, 0, Box::None, false},
        {2, 1, 1, Box::None, true},
        {2, 0, 1, Box::None, true},
        // code 3: the missing sound device notice in either mode
        {3, 1, 0, Box::NoSound, false},
        {3, 0, 0, Box::NoSound, false},
        {3, 1, 1, Box::None, false},
        {3, 0, 1, Box::None, false},
        // code 4: a termination signal or an unattended end closes without the question
        {4, 1, 0, Box::None, false},
        {4, 0, 0, Box::None, false},
        {4, 1, 1, Box::None, false},
        // an unknown code closes without a box
        {77, 1, 0, Box::None, false},
        {77, 0, 0, Box::None, false},
        {77, 1, 1, Box::None, false},
        {77, 0, 1, Box::None, false},
    };
    for (const CloseCase& c : cases) {
        for (const int answer : {IDYES, IDNO}) {
            SCOPED_TRACE("code " + std::to_string(c.code) + " windowed " + std::to_string(c.windowed) +
                         " closing " + std::to_string(c.closingBefore) + " answer " +
                         std::to_string(answer));
            WindowProcHarness h(c.windowed);
            g_appClosing = c.closingBefore;
            h.ws.ShowCursor(false);
            h.ws.ShowCursor(false);
            h.ws.PushMessageBoxAnswer(answer);
            std::optional<uint8_t> pauseDuringBox;
            h.ws.SetMessageBoxHook([&](const auto&) { pauseDuringBox = g_systemPause.load(); });

            EXPECT_EQ(h.Send(WM_CLOSE, c.code), 0);

            const auto boxes = h.ws.MessageBoxes();
            const uint8_t expectedClosing = c.box == Box::Quit ? (answer == IDYES ? 1 : 0) : 1;
            EXPECT_EQ(g_appClosing.load(), expectedClosing);
            EXPECT_EQ(g_systemPause.load(), 0);
            EXPECT_FALSE(h.DefaultProcSaw(WM_CLOSE));
            if (c.box == Box::None) {
                EXPECT_TRUE(boxes.empty());
            } else {
                ASSERT_EQ(boxes.size(), 1u);
                EXPECT_EQ(boxes[0].owner, h.window);
                EXPECT_EQ(boxes[0].caption, u"IRONVALE SAGA");
                EXPECT_EQ(boxes[0].type, c.box == Box::Quit ? MB_YESNO : MB_OK);
                EXPECT_EQ(boxes[0].text, c.box == Box::Quit ? u"Exit game and return to Windows?"
                                                           : u"Sound device not connected.");
                EXPECT_EQ(h.ws.CursorDisplayCount(), 0);  // made visible for the box
                EXPECT_EQ(pauseDuringBox, c.box == Box::Quit ? 1 : 0);
            }
            EXPECT_EQ(h.ws.IsWindow(h.window), !c.destroyed);
            EXPECT_EQ(h.settings.hWnd == nullptr, c.destroyed);
            EXPECT_EQ(h.QuitPosted(), c.destroyed);
        }
    }
}

TEST(WindowProcClose, BoxTextsFollowTheLanguageCode) {
    struct Texts {
        uint32_t language;
        std::u16string quit;
        std::u16string noSound;
    };
    const std::u16string jaQuit = u"ゲームを終了して、Windowsに戻りますか？";
    const std::u16string jaSound = u"サウンドデバイスが接続されていません";
    const Texts table[] = {
        {0, jaQuit, jaSound},
        {1, u"Exit game and return to Windows?", u"Sound device not connected."},
        {2, u"Quitter le jeu et revenir à Windows\u00A0?", u"Périphérique audio non connecté."},
        {3, jaQuit, jaSound},
        {4, u"Spiel verlassen und zu Windows zurückkehren?", u"Kein Sound-Gerät verbunden."},
        {5, jaQuit, jaSound},
        {6, u"是否要結束遊戲，返回Windows？", u"尚未連接音訊設備"},
        {7, jaQuit, jaSound},
        {8, jaQuit, jaSound},
        {200, jaQuit, jaSound},
    };
    for (const Texts& t : table) {
        SCOPED_TRACE("language " + std::to_string(t.language));
        WindowProcHarness h(1);
        g_languageCode = t.language;
        h.ws.PushMessageBoxAnswer(IDNO);
        h.Send(WM_CLOSE, 0);
        h.Send(WM_CLOSE, 3);
        const auto boxes = h.ws.MessageBoxes();
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[0].text, t.quit);
        EXPECT_EQ(boxes[1].text, t.noSound);
    }
    // The French question mark follows a no-break space, not a plain one.
    const std::u16string_view french = QuitConfirmationText(2);
    ASSERT_GE(french.size(), 2u);
    EXPECT_EQ(french[french.size() - 2], u'\u00A0');
}

TEST(WindowProcClose, ConfirmationPausesUnlessAMovieOrABattleModeKeepsTheGameRunning) {
    struct Case {
        bool moviePlaying;
        uint64_t battleMode;  // ~0: no battle record
        uint8_t pauseDuringBox;
        uint8_t stopRequest;
    };
    const Case cases[] = {
        {false, ~0ull, 1, 0},
        {false, 0, 1, 0},
        {false, kBattleModeTwoPlayers | kBattleModeBit29, 1, 0},
        {false, kBattleModeOnline, 0, 0},
        {false, kBattleModeBit2, 0, 0},
        {false, kBattleModeBit3, 0, 0},
        {false, kBattleModeBit5, 0, 0},
        {false, kBattleModeBit6, 0, 0},
        {true, ~0ull, 0, 1},
        {true, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("movie " + std::to_string(c.moviePlaying) + " mode " + std::to_string(c.battleMode));
        WindowProcHarness h(1);
        CMovieManager movies;
        movies.phase = c.moviePlaying ? EMoviePhase::Play : EMoviePhase::Idle;
        SetMovieManager(&movies);
        if (c.battleMode != ~0ull) CreateBattleModeRecord()->mode = c.battleMode;
        std::optional<uint8_t> pauseDuringBox;
        h.ws.SetMessageBoxHook([&](const auto&) { pauseDuringBox = g_systemPause.load(); });
        h.ws.PushMessageBoxAnswer(IDNO);
        h.Send(WM_CLOSE, 0);
        EXPECT_EQ(pauseDuringBox, c.pauseDuringBox);
        EXPECT_EQ(movies.stopRequest.load(), c.stopRequest);
        EXPECT_EQ(g_systemPause.load(), 0);
        EXPECT_EQ(g_appClosing.load(), 0);
    }
}

TEST(WindowProcClose, OnlineBattleConfirmationTellsThePeers) {
    WindowProcHarness h(1);
    COnlineSession session;
    SetOnlineSession(&session);
    CreateBattleModeRecord()->mode = kBattleModeOnline;
    h.Send(WM_CLOSE, 0);
    ASSERT_TRUE(session.LastNotice().has_value());
    EXPECT_EQ(*session.LastNotice(), (CPacket4Byte{15, 1}));
}

// --- size, activation, focus ------------------------------------------------------------

TEST(WindowProcSize, RestoredWindowStoresItsClientSizeUnlessAModeChangeRuns) {
    const int64_t size1280x720 = 1280 | (720 << 16);
    {
        WindowProcHarness h(1);
        EXPECT_EQ(h.Send(WM_SIZE, SIZE_RESTORED, size1280x720), 0);
        EXPECT_EQ(h.settings.clientWidth, 1280u);
        EXPECT_EQ(h.settings.clientHeight, 720u);
        EXPECT_EQ(h.settings.isActive, 1);
        EXPECT_TRUE(h.ResetRequested());
        EXPECT_TRUE(h.DefaultProcSaw(WM_SIZE));

        h.Send(WM_SIZE, SIZE_MINIMIZED, 0);
        EXPECT_EQ(h.settings.isActive, 0);
        EXPECT_EQ(h.settings.clientWidth, 1280u);
    }
    {
        WindowProcHarness h(1);
        h.settings.isChangingMode = 1;
        h.Send(WM_SIZE, SIZE_MAXIMIZED, size1280x720);
        EXPECT_EQ(h.settings.clientWidth, 1920u);
        EXPECT_EQ(h.settings.clientHeight, 1080u);
        EXPECT_EQ(h.settings.isActive, 1);
        EXPECT_FALSE(h.ResetRequested());
    }
    {
        WindowProcHarness h(0);  // exclusive full screen: a restore changes nothing
        h.Send(WM_SIZE, SIZE_RESTORED, size1280x720);
        EXPECT_EQ(h.settings.clientWidth, 1920u);
        EXPECT_EQ(h.settings.isActive, 0);
        EXPECT_FALSE(h.ResetRequested());
    }
}

TEST(WindowProcActivate, FullScreenReturnRequestsAResetOnlyWithAnEngineSystem) {
    struct Case {
        uint8_t windowed;
        uint8_t changingMode;
        bool engineSystem;
        uint8_t closing;
        uint64_t state;
        bool reset;
        uint8_t active;
    };
    const Case cases[] = {
        {0, 0, true, 0, WA_ACTIVE, true, 1},
        {0, 0, true, 0, WA_CLICKACTIVE | (5u << 16), true, 1},
        {0, 0, false, 0, WA_ACTIVE, false, 1},
        {0, 1, true, 0, WA_ACTIVE, false, 1},
        {1, 0, true, 0, WA_ACTIVE, false, 1},
        {0, 0, true, 1, WA_ACTIVE, false, 0},  // closing: nothing of its own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("windowed " + std::to_string(c.windowed) + " changing " +
                     std::to_string(c.changingMode) + " engine " + std::to_string(c.engineSystem) +
                     " closing " + std::to_string(c.closing));
        WindowProcHarness h(c.windowed);
        h.settings.isChangingMode = c.changingMode;
        g_appClosing = c.closing;
        if (c.engineSystem) {
            g_application.system = reinterpret_cast<quon::CQuonSystem*>(&g_engineSystemStandIn);
        }
        h.Send(WM_ACTIVATE, c.state);
        EXPECT_EQ(h.ResetRequested(), c.reset);
        EXPECT_EQ(h.settings.isActive, c.active);
        EXPECT_TRUE(h.DefaultProcSaw(WM_ACTIVATE));
    }
}

TEST(WindowProcActivate, ActivationAfterACancelledFullScreenMakesTheKeyboardAgain) {
    WindowProcHarness h(0);
    platform::input::HeadlessInput directInput;
    directInput.Plug(platform::input::MakeDeviceIdentity(platform::input::DeviceKind::Keyboard, 1, 0, 0));
    h.settings.directInput = &directInput;
    CKeyboardDevice keyboard;
    CInputDeviceLayer layer;
    layer.keyboard = &keyboard;
    g_inputDeviceLayer = &layer;
    ASSERT_TRUE(CreateKeyboardDevice(&keyboard, nullptr, &directInput));

    h.Send(WM_ACTIVATE, WA_ACTIVE);  // nothing to re-make yet
    EXPECT_EQ(keyboard.creations, 1u);

    h.Send(WM_CANCELMODE);
    EXPECT_EQ(h.settings.reacquireKeyboard, 1);
    h.Send(WM_ACTIVATE, WA_ACTIVE);
    EXPECT_EQ(keyboard.creations, 2u);
    EXPECT_TRUE(keyboard.hasDevice);
    EXPECT_EQ(keyboard.window, h.window);
    EXPECT_EQ(keyboard.directInput, &directInput);
    EXPECT_EQ(h.settings.reacquireKeyboard, 0);

    // Without an input layer the request is dropped, not crashed on.
    g_inputDeviceLayer = nullptr;
    h.settings.reacquireKeyboard = 1;
    h.Send(WM_ACTIVATE, WA_ACTIVE);
    EXPECT_EQ(h.settings.reacquireKeyboard, 0);
}

TEST(WindowProcActivate, DeactivationFreesTheCursorAndMinimisesOnlyInFullScreen) {
    for (const uint8_t windowed : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE("windowed " + std::to_string(windowed));
        WindowProcHarness h(windowed);
        h.Send(WM_ACTIVATE, WA_ACTIVE);
        ASSERT_TRUE(h.ws.ClipRect().has_value());
        h.Send(WM_ACTIVATE, WA_INACTIVE);
        EXPECT_EQ(h.settings.isActive, 0);
        EXPECT_FALSE(h.ws.ClipRect().has_value());
        EXPECT_EQ(h.ws.IsIconic(h.window), windowed == 0);

        h.Send(WM_ACTIVATE, WA_ACTIVE);
        h.Send(WM_KILLFOCUS);
        EXPECT_EQ(h.settings.isActive, 0);
        EXPECT_FALSE(h.ws.ClipRect().has_value());
    }
}

// --- cursor, cancel mode, suspend, menu loop, destroy ----------------------------------------

TEST(WindowProcCursor, FullScreenHidesTheCursorAndAWindowShowsTheClassCursor) {
    {
        WindowProcHarness h(0);
        EXPECT_EQ(h.Send(WM_SETCURSOR), 1);
        EXPECT_FALSE(h.ws.CursorVisible());
        EXPECT_FALSE(h.DefaultProcSaw(WM_SETCURSOR));
    }
    {
        WindowProcHarness h(1);
        h.ws.SetCursorVisible(false);
        EXPECT_EQ(h.Send(WM_SETCURSOR), 0);
        EXPECT_TRUE(h.ws.CursorVisible());
        EXPECT_TRUE(h.DefaultProcSaw(WM_SETCURSOR));
    }
}

TEST(WindowProcCancelMode, FullScreenCancelMinimisesAndMarksTheKeyboard) {
    {
        WindowProcHarness h(0);
        jxgl::CGraphicsDevice device;
        jxgl::SetGraphicsDevice(&device);
        h.Send(WM_CANCELMODE);
        EXPECT_TRUE(h.ws.IsIconic(h.window));
        EXPECT_EQ(h.settings.reacquireKeyboard, 1);
        EXPECT_TRUE(h.DefaultProcSaw(WM_CANCELMODE));
    }
    {
        WindowProcHarness h(0);  // no graphics device yet
        h.Send(WM_CANCELMODE);
        EXPECT_EQ(h.settings.reacquireKeyboard, 1);
    }
    {
        WindowProcHarness h(1);
        h.Send(WM_CANCELMODE);
        EXPECT_FALSE(h.ws.IsIconic(h.window));
        EXPECT_EQ(h.settings.reacquireKeyboard, 0);
    }
}

TEST(WindowProcPower, SuspendStopsAPlayingMovieOnly) {
    struct Case {
        EMoviePhase phase;
        uint64_t event;
        uint8_t stop;
    };
    const Case cases[] = {
        {EMoviePhase::Play, PBT_APMSUSPEND, 1},
        {EMoviePhase::Bind, PBT_APMSUSPEND, 1},
        {EMoviePhase::Idle, PBT_APMSUSPEND, 0},
        {EMoviePhase::Play, 7, 0},
    };
    for (const Case& c : cases) {
        WindowProcHarness h(1);
        CMovieManager movies;
        movies.phase = c.phase;
        SetMovieManager(&movies);
        h.Send(WM_POWERBROADCAST, c.event);
        EXPECT_EQ(movies.stopRequest.load(), c.stop);
        EXPECT_TRUE(h.DefaultProcSaw(WM_POWERBROADCAST));
    }
    WindowProcHarness h(1);  // no movie manager at all
    h.Send(WM_POWERBROADCAST, PBT_APMSUSPEND);
}

TEST(WindowProcDestroy, DestroyPostsTheQuitMessage) {
    WindowProcHarness h(1);
    h.Send(WM_DESTROY);
    EXPECT_TRUE(h.DefaultProcSaw(WM_DESTROY));
    EXPECT_TRUE(h.QuitPosted());
}

TEST(WindowProcBeforeSettings, MessagesWithoutTheSettingsRecordAreHarmless) {
    WindowProcHarness h(1);
    g_appSettings = nullptr;
    EXPECT_EQ(h.Send(WM_CLOSE, 0), 0);
    EXPECT_EQ(h.Send(WM_SIZE, SIZE_RESTORED, 5), 0);
    EXPECT_TRUE(h.ws.MessageBoxes().empty());
    EXPECT_EQ(g_appClosing.load(), 0);
}

// --- NotifyModalPause --------------------------------------------------------------------

TEST(NotifyModalPause, ActsOnlyInAnOnlineBattleNotAlreadyHeld) {
    struct Case {
        uint64_t mode;  // ~0: no battle record
        bool session;
        bool pendingSet;
        bool packetSent;
    };
    const Case cases[] = {
        {~0ull, true, false, false},
        {0, true, false, false},
        {kBattleModeBit29, true, false, false},
        {kBattleModeOnline, true, false, true},
        {kBattleModeOnline, false, false, false},
        {kBattleModeOnline | kBattleModeBit29, true, true, true},
        {kBattleModeOnline | kBattleModeBit29, false, true, false},
        {kBattleModeOnline | kBattleModeBit29 | kBattleModeBit31, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " session " + std::to_string(c.session));
        WindowProcHarness h(1);
        COnlineSession session;
        if (c.session) SetOnlineSession(&session);
        if (c.mode != ~0ull) CreateBattleModeRecord()->mode = c.mode;
        h.Send(WM_ENTERMENULOOP);
        EXPECT_TRUE(h.DefaultProcSaw(WM_ENTERMENULOOP));
        if (BattleModeFlags* battle = GetBattleModeFlags()) {
            EXPECT_EQ((battle->pending.load() & kBattlePendingModalPause) != 0, c.pendingSet);
        }
        EXPECT_EQ(session.NoticesSent(), c.packetSent ? 1u : 0u);
        if (c.packetSent) {
            EXPECT_EQ(*session.LastNotice(), (CPacket4Byte{15, 1}));
        }
    }
}

// --- UpdateCursorClip and IsCursorInClient ---------------------------------------------------

TEST(CursorClip, ConfinesToTheClientAreaUnlessInactiveOrInAWindowedMenu) {
    // Captioned window at (100, 50), 800x600 outer: client 784x561 at (108, 81).
    const Rect client = {108, 81, 108 + 784, 81 + 561};
    struct Case {
        uint8_t windowed;
        uint8_t active;
        int menuMode;  // -1: no pad manager
        bool clipped;
    };
    const Case cases[] = {
        {1, 1, -1, true}, {1, 0, -1, false}, {1, 1, 1, false},
        {1, 1, 0, true},  {0, 1, 1, true},   {0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("windowed " + std::to_string(c.windowed) + " active " + std::to_string(c.active) +
                     " menu " + std::to_string(c.menuMode));
        WindowProcHarness h(c.windowed);
        CPadInputManager pads;
        if (c.menuMode >= 0) {
            pads.menuMode = static_cast<uint8_t>(c.menuMode);
            g_padInputManager = &pads;
        }
        h.settings.isActive = c.active;
        const Rect stale = {0, 0, 1, 1};
        h.ws.ClipCursor(&stale);
        UpdateCursorClip(h.settings);
        if (c.clipped) {
            EXPECT_EQ(h.ws.ClipRect(), client);
        } else {
            EXPECT_FALSE(h.ws.ClipRect().has_value());
        }
    }
    // With no window there is nothing to confine to: the cursor is freed.
    WindowProcHarness h(1);
    h.settings.isActive = 1;
    h.settings.hWnd = nullptr;
    const Rect stale = {0, 0, 1, 1};
    h.ws.ClipCursor(&stale);
    UpdateCursorClip(h.settings);
    EXPECT_FALSE(h.ws.ClipRect().has_value());
}

TEST(CursorClip, CursorInClientCountsBothEdges) {
    WindowProcHarness h(1);  // client 784x561 at (108, 81)
    struct Case {
        Point screen;
        bool inside;
    };
    const Case cases[] = {
        {{108, 81}, true},          {{108 + 784, 81 + 561}, true},  {{500, 300}, true},
        {{107, 300}, false},        {{500, 80}, false},             {{108 + 785, 300}, false},
        {{500, 81 + 562}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screen.x) + "," + std::to_string(c.screen.y));
        h.ws.SetCursorPos(c.screen);
        EXPECT_EQ(IsCursorInClient(h.settings), c.inside);
    }
    h.settings.hWnd = nullptr;
    EXPECT_FALSE(IsCursorInClient(h.settings));
}

}  // namespace

}  // namespace window_proc_test
