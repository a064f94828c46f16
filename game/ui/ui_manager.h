#pragma once
// CUIManager: the game UI's top object. It owns the slots of the UI objects the game shows
// (slot 12's flag bit 2 says the battle UI is shown), the top-screen table, and the switch
// that defers layout requests while a batch of UI objects is made. Beside it the UI keeps
// two 32-entry lists and a marker byte (SUILists).
//
//   CUIManager::Create();  GetUIManager()->Initialize();
//   manager->SetLayoutRequestsDeferred(true);  ... manager->SetLayoutRequestsDeferred(false);
//   CUIManager::Destroy();
//
// Main thread only. Both live in application heap 4.

#include "engine/core/math/float_matrix44.h"
#include "game/memory/app_memory_allocator.h"
#include "game/ui/resource/ui_layout_resource_list.h"

#include <cstdint>

class CUIBase;
class CUIObjectCache;
class CCommonPartsTexture;
class CScreenLayoutManager;

/// Answers the current device values of pad 0 (pad button, second pad button, keyboard key,
/// fourth value; 255 each when nothing is pressed).
using UIInputDeviceQuery = void (*)(uint8_t values[4]);

/// The UI's two lists and their marker.
struct SUILists : public CMemoryBase<4> {
    uint8_t marker = 0;
    uint32_t first[32] = {};
    uint32_t second[32] = {};
};

/// The state of one UI slot's object that the battle stop reads: the layouts it uses, whether
/// they must be loaded again, and its resets.
struct SUIObjectLayouts {
    static constexpr uint32_t kLayouts = 36;
    uint16_t layoutIds[kLayouts] = {};
    uint8_t reload = 0;    ///< the reload flag
    uint32_t resets = 0;
};

/// The UI manager (see the file comment).
class CUIManager : public CMemoryBase<4> {
public:
    static constexpr uint32_t kSlotCount = 16;
    /// UI object ids are 1..368; 0 marks an empty slot.
    static constexpr uint32_t kMaxObjectId = 368;

    static bool Create();
    static void Destroy();

    /// Start-up: the 2D drawing state, the object cache (published for the factory), the
    /// common objects made and waited for in immediate mode. False only when the cache
    /// cannot be made.
    bool Initialize();
    /// The frame step, after the game-state update and before the layout manager's: the
    /// matrices, the input device switch, the queued layout requests, the readiness poll, the
    /// common objects.
    void Update(float dt);
    /// Releases the common objects and every object of the cache, the layout requests and
    /// the cache.
    void Shutdown();
    /// Immediate mode: layout requests apply at once and the per-frame readiness poll is
    /// held (creators then wait with WaitUntilAllReady).
    void SetImmediateLoading(bool on);
    /// The game flow's name for SetImmediateLoading.
    void SetLayoutRequestsDeferred(bool deferred) { SetImmediateLoading(deferred); }
    /// While set, queued layout requests wait.
    void SetLayoutRequestsHeld(bool on) { layoutResources.SetHeld(on); }
    /// Completes pending loads and polls readiness until every cached object is ready. An
    /// object whose layout can never load (its instance's error bit 1) counts as ready, so
    /// the wait ends; it is logged.
    void WaitUntilAllReady();
    /// Makes the fifteen common objects through the factory in their order; false at the
    /// first that cannot be made.
    bool CreateCommonParts();
    /// Waits until every common object is held by the cache and ready.
    bool WaitCommonPartsReady();
    /// The layout manager the UI creates its objects with (null: the process-wide one).
    void SetLayoutManager(CScreenLayoutManager* manager);
    CScreenLayoutManager* LayoutManager() const;
    /// Where Update reads the input device from (null: the device never changes).
    void SetInputDeviceQuery(UIInputDeviceQuery query) { m_inputQuery = query; }
    /// Puts UI object `id` into an empty `slot`; false when the slot is taken or out of range.
    bool CreateObject(uint32_t id, uint32_t slot);
    /// Releases the object of `slot`.
    void ReleaseObject(uint32_t slot);
    /// When the object of `slot` has its reload flag: each of its 36 layouts is requested
    /// again with flag value 19 and the flag is cleared; then the object's reset. Nothing for
    /// an empty slot.
    void ReloadObjectLayouts(uint32_t slot);
    /// The flag value layouts are requested again with.
    static constexpr uint32_t kReloadFlag = 19;
    void FrameUpdate() { ++frames; }

    /// The twelve screen slots: the screen groups the game flow makes through the factory.
    enum EScreenSlot : uint32_t {
        kScreenBattle, kScreenMinimap, kScreenPauseMenu, kScreenBriefing, kScreenResult, kScreenCharaSelect,
        kScreenVudizCharaSelect, kScreenCastle, kScreenTitle, kScreenGalleryModelViewer, kScreenSetupOption,
        kScreenSaveStartupLoad, kScreenSlotCount
    };
    /// UI ids of the screen slots, by slot.
    static constexpr int32_t kScreenIds[kScreenSlotCount] = {255, 349, 263, 310, 271, 283, 335, 275, 316, 126, 353, 356};
    /// Makes the slot's screen through the factory unless the slot holds one; the slot's
    /// screen (null for a slot past 11 or a screen the factory cannot make).
    CUIBase* CreateScreen(uint32_t slot);
    /// Gives the slot's screen back to the factory and empties the slot.
    void ReleaseScreen(uint32_t slot);
    /// The slot's screen, or null.
    CUIBase* Screen(uint32_t slot) const { return slot < kScreenSlotCount ? screens[slot] : nullptr; }
    CUIBase* screens[kScreenSlotCount] = {};

    /// Refreshes the matrices (the first step of Update): the view-projection matrices of the
    /// two players' view cameras (identity while there is no view system) and the inverse of
    /// display target 1's view-projection (identity without a screen-layout system or for a
    /// matrix that cannot be inverted).
    void CaptureMatrices();
    jxgl::S_FLOAT_MATRIX44 viewMatrix[2] = {jxgl::IdentityMatrix44(), jxgl::IdentityMatrix44()};
    jxgl::S_FLOAT_MATRIX44 screenMatrix = jxgl::IdentityMatrix44();

    /// The common UI objects every screen may use; index 0 is the fade, 5 the network
    /// message window (both gate every UI object's input).
    static constexpr uint32_t kCommonPartCount = 15;
    static constexpr uint32_t kCommonFade = 0;
    static constexpr uint32_t kCommonNetworkMessage = 5;
    CUIBase* commonParts[kCommonPartCount] = {};
    /// UI ids of the common objects by index, and the order they are made in.
    static constexpr int32_t kCommonPartIds[kCommonPartCount] = {56, 57, 58, 59, 61, 104, 62, 63,
                                                                 354, 65, 66, 67, 68, 363, 251};
    static constexpr uint32_t kCommonPartOrder[kCommonPartCount] = {0, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 2, 3, 13, 14};
    /// The icon texture set of layout 251, made by Initialize.
    CCommonPartsTexture* commonPartsTexture = nullptr;
    /// The factory's cache, made by Initialize.
    CUIObjectCache* objectCache = nullptr;
    /// The mode chosen in the title menu; -1 none.
    int32_t titleMode = -1;
    /// Set while the menus run in the two-player split layout.
    uint8_t twoPlayerLayout = 0;
    /// Set while the player uses the keyboard rather than a pad (button glyphs follow it).
    uint8_t keyboardMode = 0;

    uint32_t slots[kSlotCount] = {};      ///< UI object id per slot, 0 empty
    uint32_t slotFlags[kSlotCount] = {};
    uint8_t topScreens[15] = {};
    uint8_t table[120] = {};
    float neutralColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    SUIObjectLayouts objectLayouts[kSlotCount];
    CUILayoutResourceList layoutResources;
    uint8_t initialized = 0;
    uint8_t layoutRequestsDeferred = 0;
    uint64_t frames = 0;

private:
    CUIManager() = default;
    /// Polls the cache until every object is ready (or can never be); see WaitUntilAllReady.
    void PollUntilReady();

    CScreenLayoutManager* m_layoutManager = nullptr;
    UIInputDeviceQuery m_inputQuery = nullptr;
};

/// The process-wide manager and lists, or null.
CUIManager* GetUIManager();
/// Shows texture `textureIndex` of layout `layoutId`'s texture resource in pane n of
/// `instance` through the UI system's resource list; false without a UI system or when the
/// resource list refuses (see CUILayoutResourceList::BindTextureToPane).
bool BindLayoutTextureToPane(CUILayoutInstance* instance, uint32_t n, uint32_t layoutId, uint32_t textureIndex);
SUILists*& UILists();
