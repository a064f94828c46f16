#pragma once
// The smaller common parts in the form the start-up and the title need today: the key guide
// (a main and a second line with their text ids), the tutorial window (one page per pending
// tutorial, closed by decide), the network message window (a message window whose posted
// message blocks every other UI object's input), the frame-capture and off-screen layers,
// the connecting, saving and online id indicators and the opening-animation group. Each is
// the UI object of its common-parts slot on its own layout.

#include "game/ui/common/parts/ui_msg_win.h"
#include "game/ui/ui_group_base.h"

/// A common part that only shows and hides on its layout; the opening, looping and closing
/// lists hold the given animation ids (-1 none).
class CUICommonSimplePart : public CUIScreenLayoutBase {
public:
    CUICommonSimplePart(uint32_t layout, uint32_t variant, int32_t opening = -1, int32_t looping = -1,
                        int32_t closing = -1)
        : m_layout(layout), m_variant(variant), m_lists{opening, looping, closing} {}
    uint32_t GetLayoutId() override { return m_layout; }
    uint32_t GetLayoutVariant() override { return m_variant; }
    bool OnCreate() override;
    void OnRelease() override {}
    void OnUpdate(float dt) override { (void)dt; }
    void OnUpdateOpen(float dt) override { (void)dt; }

private:
    uint32_t m_layout;
    uint32_t m_variant;
    int32_t m_lists[3];
};

/// The frame-capture layer (factory id 58, layout 16, draw layer 0): the captured frame at
/// half brightness.
class CUIBackgroundFrameCapture : public CUICommonSimplePart {
public:
    CUIBackgroundFrameCapture() : CUICommonSimplePart(16, 0) {}
    /// Every pane opaque with its corners at 0xff808080.
    void OnOpen(bool flag) override;
};

/// The off-screen picture layer (factory id 59, layout 17, draw layer 9): opening "IN",
/// closing "OUT".
class CUICommonOffScreen : public CUICommonSimplePart {
public:
    static constexpr int32_t kPanePicture = 1;  ///< "PS4_tolvan"
    /// Name hash of the off-screen object in the layout database.
    static constexpr uint32_t kObjectHash = 0xc08c32d4u;
    CUICommonOffScreen() : CUICommonSimplePart(17, 9, 0, -1, 2) {}
    /// Makes the off-screen object from the layout loader's database (once). Without a
    /// layout loader, or without that object (logged), the layer binds without it, so it can
    /// still show.
    bool PrepareExtraPanes() override;
    /// Publishes the picture pane's width / height as the off-screen aspect ratio.
    void OnOpen(bool flag) override;
    /// Releases the off-screen object.
    void OnRelease() override;
    /// The off-screen object record, or null.
    void* Object() const { return m_object; }

private:
    void* m_object = nullptr;
    class CScreenLayoutResourceLoader* m_loader = nullptr;
};

/// The off-screen picture's aspect ratio (width / height of its pane) for the renderer; the
/// off-screen layer sets it at each opening (1 until then).
float& OffScreenAspectRatio();

/// The connecting indicator (factory id 67, layout 54): "all_IN", "icon_LOOP", "all_OUT".
class CUICommonConnecting : public CUICommonSimplePart {
public:
    CUICommonConnecting() : CUICommonSimplePart(54, 6, 0, 1, 2) {}
};

/// What the online id display knows of the online session (each entry optional; without
/// them the game is not in a two-player session).
struct SOnlineIdSources {
    /// In an online session with at least two players.
    bool (*twoPlayerSession)() = nullptr;
    /// The partner's online id text.
    const char* (*partnerId)() = nullptr;
};
SOnlineIdSources& OnlineIdSources();

/// The online id display (factory id 251, layout 152): the partner's online id at the
/// bottom or the top of the screen while two players play online.
class CUICommonOnlineIDDisp : public CUICommonSimplePart {
public:
    static constexpr int32_t kPaneText = 2;
    enum EAnimation : int32_t { kAnimInBottom = 0, kAnimOutBottom = 2, kAnimInTop = 3, kAnimOutTop = 5 };
    enum EPosition : int32_t { kPositionBottom = 0, kPositionTop = 1, kPositionNone = 2 };
    CUICommonOnlineIDDisp() : CUICommonSimplePart(152, 8) {}
    /// Shows the display at the bottom (0) or the top (1), jumping an open display to the
    /// new corner; position 2, or no two-player session, closes it. Nothing while it opens
    /// or closes.
    void SetPosition(int32_t where);
    /// Writes the label: "<label>:<partner id>" in a two-player session, else empty.
    void OnUpdate(float dt) override;
    /// Closes once the two-player session is over.
    void OnUpdateOpen(float dt) override;
    int32_t position = kPositionNone;

private:
    char m_text[1024] = {};
    bool m_textWritten = false;
};

/// The key guide (factory id 66, layout 46): opening "in", closing "out". Each line's window
/// ("window_width", "window_width_l") stretches to its text's laid-out width.
class CUICommonKeyGuide : public CUICommonSimplePart {
public:
    enum EPane : int32_t {
        kPaneMainGroup = 1, kPaneMainWindow = 2, kPaneMainButton = 3, kPaneMainText = 4, kPaneSubGroup = 5,
        kPaneSubWindow = 6, kPaneSubText = 7
    };
    enum EAnimation : int32_t { kAnimWindowWidth = 3, kAnimWindowWidthSub = 7 };
    CUICommonKeyGuide() : CUICommonSimplePart(46, 8, 0, -1, 2) {}
    void OnOpened() override;
    /// Writes the main line's text (the platform row when set, else the key-help row), opens
    /// the guide when needed (the second line hidden then), fits and shows the main line.
    /// Nothing without a text id.
    void ApplyGuideText();
    /// Opens the guide when needed (the main line hidden then), fits and shows the second
    /// line. Nothing without a text id.
    void ApplySubText();
    /// The window of a line follows its text: "window_width" at max(1, text width) / pane
    /// width of its frame range; unchanged when the text cannot be laid out.
    void FitWindow(int32_t textPane, int32_t widthAnimation);
    int32_t mainTextId = -1;
    int32_t mainPlatformId = -1;
    int32_t subTextId = -1;
    int32_t subPlatformTextId = -1;
    uint8_t mainShown = 0;
    uint8_t subShown = 0;
    uint8_t mainVisible = 1;  ///< the main line's text and window panes (message windows hide them)
};

/// The saving indicator (factory id 68, layout 193): word string row 293 or 294 in
/// "text_saving"; "all_IN", "icon_text_LOOP", "all_OUT".
class CUICommonSaving : public CUICommonSimplePart {
public:
    static constexpr int32_t kPaneText = 4;
    CUICommonSaving() : CUICommonSimplePart(193, 8, 0, 1, 2) {}
    int32_t textRow = -1;
};

/// The tutorial window (factory id 57, layout 27): one tutorial at a time, closed by the
/// decide button.
class CUITutorial : public CUICommonSimplePart {
public:
    enum EAnimation : int32_t { kAnimIn = 0, kAnimStop = 1, kAnimOut = 2, kAnimCursorLeft = 3, kAnimCursorRight = 4 };
    CUITutorial() : CUICommonSimplePart(27, 6, kAnimIn, kAnimStop, kAnimOut) {}
    /// Opening "IN_all"; looping "STOP_window" and both cursor loops; closing "OUT_all".
    bool OnCreate() override;
    /// Sets the window up for `tutorial` (0..149); false for another id.
    bool Setup(int32_t tutorial);
    void OnUpdateOpen(float dt) override;
    int32_t tutorial = -1;
};

/// The opening-animation group (factory id 363): the event wipe-in (77) and the special-attack
/// cut-in end layout (26), neither opening with the group; users open the group and then the
/// child they need. The children come from the UI object cache; an id whose class is not
/// registered (or no cache) leaves its child empty, so the common parts still come up.
class CUIAnimIn : public CUIGroupBase {
public:
    static constexpr int32_t kFactoryId = 363;
    static constexpr int32_t kWipeInId = 77;
    static constexpr int32_t kCutInEndId = 26;
    bool OnCreate() override;
    void OnRelease() override;
    void OnUpdate(float dt) override { (void)dt; }
    void OnUpdateOpen(float dt) override { (void)dt; }
    CUIBase* WipeIn() const { return m_wipeIn; }
    CUIBase* CutInEnd() const { return m_cutInEnd; }

private:
    CUIBase* MakeChild(int32_t id);
    CUIBase* m_wipeIn = nullptr;
    CUIBase* m_cutInEnd = nullptr;
};

/// The network message window (factory id 104, the message window's layout in draw layer 6).
class CUINetworkMessageWin : public CUIMsgWinBase {
public:
    uint32_t GetLayoutVariant() override { return 6; }
    /// The window answers its own posted message: only the fade keeps the pad from it.
    bool CanAcceptInput() override;
    bool OnCreate() override { return true; }
    void OnRelease() override {}
    void OnUpdate(float dt) override { (void)dt; }
    void OnUpdateOpen(float dt) override {
        (void)dt;
        HandleInput();
    }
};
