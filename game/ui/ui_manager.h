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

/// The UI's two lists and their marker.
struct SUILists : public CMemoryBase<4> {
    uint8_t marker = 0;
    uint32_t first[32] = {};
    uint32_t second[32] = {};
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
    void FrameUpdate() { ++frames; }

    uint32_t slots[kSlotCount] = {};      ///< UI object id per slot, 0 empty
    uint32_t slotFlags[kSlotCount] = {};
    uint8_t topScreens[15] = {};
    uint8_t table[120] = {};
    float neutralColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    uint8_t initialized = 0;
    uint8_t layoutRequestsDeferred = 0;
    uint64_t frames = 0;

private:
    CUIManager() = default;
};

/// The process-wide manager and lists, or null.
CUIManager* GetUIManager();
SUILists*& UILists();
