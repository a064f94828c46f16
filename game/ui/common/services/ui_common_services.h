#pragma once
// The services of the common parts: fifteen UI objects the whole game shares, held by the UI
// manager in its common-parts table and reached only through these free functions. Without a
// UI manager, or with an empty slot, a service does nothing and a query answers false (-1
// where it answers a value).
//
//   CreateCommonParts();                   // UI start-up
//   StartCommonFadeOut(0.25f);             // cover the screen
//   OpenCommonMsgWinText(text, true);      // a notice
//   if (CheckCommonMsgWinOk()) ...         // acknowledged; the window is reset
//   UpdateCommonParts(dt);                 // every frame
//   ReleaseCommonParts();                  // shutdown
//
// Main thread only, except the progress reports of the loading screens, which loaders send
// from their own threads (the gauge lock).

#include <cstdint>

class CUIBase;
class CUICommonFade;
class CUICommonMsgWin;

/// Common-parts slots.
enum EUICommonPart : uint32_t {
    kCommonPartFade = 0,
    kCommonPartTutorial = 1,
    kCommonPartFrameCapture = 2,
    kCommonPartOffScreen = 3,
    kCommonPartMsgWin = 4,
    kCommonPartNetworkMsgWin = 5,
    kCommonPartBG = 6,
    kCommonPartLoading = 7,
    kCommonPartLoadingChara = 8,
    kCommonPartLoadingEvent = 9,
    kCommonPartKeyGuide = 10,
    kCommonPartConnecting = 11,
    kCommonPartSaving = 12,
    kCommonPartAnimIn = 13,
    kCommonPartOnlineId = 14,
};

/// Registers the class of every common part under its UI id with the UI object factory, so
/// the UI manager's own start-up (CUIManager::Initialize) makes them through its cache.
void RegisterCommonPartCreators();
/// Creates the common parts the table does not hold yet (in the start-up order) and Inits
/// them: through the UI object cache once the UI manager has one, else directly. False when
/// there is no UI manager or a part cannot be made (nothing left behind).
bool CreateCommonParts();
/// Releases every part (through the cache when it holds the part) and empties the table.
void ReleaseCommonParts();
/// Updates every part in slot order.
void UpdateCommonParts(float dt);
/// The part of a slot, or null.
CUIBase* GetCommonPart(uint32_t slot);

// Slot 0, the fade layer.
/// Covers the screen over `seconds`.
void StartCommonFadeOut(float seconds);
/// Uncovers the screen over `seconds` (nothing on an idle, closed or closing fade).
void StartCommonFadeIn(float seconds);
bool IsCommonFadeOpen();
bool IsCommonFadeClosed();
/// Active with input on: from the start of a fade-out until the fade-in has finished.
bool IsCommonFadeCovering();

// Slot 1, the tutorial window.
/// Shows the first pending tutorial of `pending` (count entries, moved up by one); false
/// when the list is empty, its first entry is not 0..149 or the window is active.
bool ShowNextPendingTutorial(int32_t* pending, uint32_t count);
bool IsTutorialClosed();

// Slots 2 and 3, the frame capture and the off-screen layer.
void OpenBackgroundFrameCapture();
void CloseBackgroundFrameCapture();
bool IsBackgroundFrameCaptureOpen();
void OpenCommonOffScreen();
/// Input on first, so the layer's closing animation plays instead of jumping to its end.
void CloseCommonOffScreen();
bool IsCommonOffScreenActive();
/// Draws group 9 right after group 2 again (the layout manager's default); called together
/// with OpenCommonOffScreen.
void ResetLayoutDrawAnchor();

// Slot 4, the common message window.
void OpenCommonMsgWinText(const char* text, bool openSound);
/// A two-choice window with `text` for message `messageId`; choices of 3 and above give 1.
void OpenCommonMsgWinYesNoText(const char* text, uint32_t messageId, uint32_t initialChoice, bool openSound,
                               int32_t decideSound);
/// A two-choice window with game string `messageId` (ids past 399 show the table's empty
/// default row) for message `messageId`; choices of 3 and above give 1.
void OpenCommonMsgWinYesNo(uint32_t messageId, uint32_t initialChoice, bool openSound, int32_t decideSound);
/// A general open: type 0 acknowledge, 1 two choices.
void OpenCommonMsgWin(const char* text, int32_t type, int32_t choice, int32_t messageId);
void OpenCommonMsgWinWithHead(const char* text, const char* head);
void CloseCommonMsgWin();
void SetCommonMsgWinPlayer(uint8_t playerSlot);
bool CheckCommonMsgWinOk();
bool CheckCommonMsgWinYes();
bool CheckCommonMsgWinNo();
bool IsCommonMsgWinPosted(int32_t messageId);
bool IsCommonMsgWinClosed();
/// The window itself (null without a UI manager).
CUICommonMsgWin* GetCommonMsgWin();

// Slot 5, the network message window.
void CloseNetworkMessageWin();
bool IsNetworkMessageWinPosted();
bool IsNetworkMessageWinClosedAnswered();

// Slot 6, the plain background.
void HideCommonBG();
bool IsCommonBGActive();

// Slot 7, the loading indicator.
void ShowCommonLoading(bool small);
void HideCommonLoading();
bool IsCommonLoadingShown();

// Slot 8, the officer loading screen.
void OpenCommonLoadingChara();
void HideCommonLoadingChara();
bool IsCommonLoadingCharaShown();
/// Any thread: one progress report.
void AddCommonLoadingCharaProgress(float amount);
/// Any thread: loading complete; with `instant` the gauge is full at once.
void CompleteCommonLoadingCharaProgress(bool instant);
/// A new random officer for the next opening, its pictures requested.
void PickCommonLoadingCharaOfficer();

// Slot 9, the event loading screen.
void ShowCommonLoadingEvent(bool fast, float start);
void HideCommonLoadingEvent();
bool IsCommonLoadingEventShown();
void AddCommonLoadingEventProgress(float amount);
void CompleteCommonLoadingEventProgress();
bool IsCommonLoadingEventGaugeFull();
/// The event's officer and pictures for the next opening (loaded before it returns); the
/// release queues their unloading.
void SetUpCommonLoadingEventPictures(int32_t event);
void ReleaseCommonLoadingEventPictures();

// Slot 10, the key guide.
void ShowCommonKeyGuide(const int32_t* textId);
void HideCommonKeyGuide(bool forget);
bool IsCommonKeyGuideShown(const int32_t* textId);
int32_t GetCommonKeyGuideValue();
void SetCommonKeyGuideMainVisible(bool visible);
/// The second line with game string `textId`, its group moved down by `offsetY`.
void ShowCommonKeyGuideSub(const int32_t* textId, int32_t offsetY);
/// The second line with platform string `textId` (ids below 150), at its rest position.
void ShowCommonKeyGuideSubPlatform(const int32_t* textId);
void HideCommonKeyGuideSub(bool forget);
bool IsCommonKeyGuideSubShown(const int32_t* textId);
bool IsCommonKeyGuideSubPlatformShown(const int32_t* textId);

// Slot 11, the connecting indicator.
void ShowConnectingIndicator();
void HideConnectingIndicator();
bool IsConnectingIndicatorShown();

// Slot 12, the saving indicator.
void ShowSavingIndicator(bool first);
void HideSavingIndicator();
bool IsSavingIndicatorShown();

// Slot 13, the opening-animation group.
/// Opens the group when it is closed or idle, then its special-attack cut-in end layout (when
/// the group has one).
void OpenCommonAnimIn();

// The loading display the game flow opens and closes around its background work: the
// officer loading screen when `chara`, else the spinning indicator.
void OpenCommonLoadingDisplay(bool chara);
void CloseCommonLoadingDisplay();
bool IsCommonLoadingDisplayOpen();
