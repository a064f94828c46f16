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

#include "game/memory/app_memory_allocator.h"

#include <cstdint>

class CUIBase;

/// The UI's two lists and their marker.
struct SUILists : public CMemoryBase<4> {
    uint8_t marker = 0;
    uint32_t first[32] = {};
    uint32_t second[32] = {};
};

/// The UI's layout resource list: a load request per layout id (0..1077) with its flag value.
class CUILayoutResourceList {
public:
    static constexpr uint32_t kLayoutCount = 1078;
    /// Requests layout `id` with `flag`; false (nothing recorded) for an id past 1077.
    bool RequestLoadWithFlag(uint32_t id, uint32_t flag);
    uint32_t requestFlags[kLayoutCount] = {};  ///< the flag of the last request, 0 none
    uint32_t requests = 0;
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

    /// Ready for frames.
    void Initialize() { initialized = 1; }
    void SetLayoutRequestsDeferred(bool deferred) { layoutRequestsDeferred = deferred ? 1 : 0; }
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

    /// The common UI objects every screen may use; index 0 is the fade, 5 the network
    /// message window (both gate every UI object's input).
    static constexpr uint32_t kCommonPartCount = 15;
    static constexpr uint32_t kCommonFade = 0;
    static constexpr uint32_t kCommonNetworkMessage = 5;
    CUIBase* commonParts[kCommonPartCount] = {};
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
};

/// The process-wide manager and lists, or null.
CUIManager* GetUIManager();
SUILists*& UILists();
