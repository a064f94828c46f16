#pragma once
// The game views' process-wide objects: the effective graphics settings (refilled from the
// selected preset every frame), the view manager that prepares the views each frame, and the
// effect request table through which game code asks for effects and sounds.
//
//   CViewManager::Create();  CEffectRequestTable::Create(services);
//   FillGraphicsSettings(settings);            // from the preset
//   GetViewManager()->PrepareFrame(system);
//   CEffectRequestTable::Destroy();  CViewManager::Destroy();
//
// Main thread only.

#include "engine/scene/camera/quon_camera.h"
#include "game/memory/app_memory_allocator.h"
#include "game/view/graphics_settings.h"

#include <cstdint>

namespace jxgl {
class CCoreServices;
class CLockObject;
}

static_assert(sizeof(SGraphicsSettings) >= 72);

/// Fills the settings from the selected preset (keeps the resolution index).
void FillGraphicsSettings(SGraphicsSettings& settings);

/// One player's view as the view manager keeps it.
struct SPlayerView {
    /// The viewport in screen pixels of the 1920 by 1080 layout, in stored order: width,
    /// height, left, top.
    int32_t viewport[4] = {1920, 1080, 0, 0};
    /// The 8 bytes that travel with the viewport to the camera.
    uint64_t viewportExtra = 0;
    /// 0 or 1 while the player's view is shown (1: shared with the other player), above 1
    /// while it is not.
    int32_t viewState = 0;
    /// The camera the player's view renders with.
    quon::impl_jxgl::CQUONCamera camera;
};

/// The view manager.
class CViewManager : public CMemoryBase<0> {
public:
    /// Views of player 1 and player 2.
    static constexpr uint32_t kPlayers = 2;
    static bool Create();
    static void Destroy();
    /// The frame's preparation of every view.
    void PrepareFrame(void* system) {
        (void)system;
        ++frames;
    }
    /// Player `player`'s view (0 or 1); null for any other index.
    SPlayerView* PlayerView(uint32_t player) { return player < kPlayers ? &players[player] : nullptr; }
    /// Whether player `player`'s view is shown (view state 0 or 1).
    bool IsPlayerViewShown(uint32_t player) const {
        return player < kPlayers && (players[player].viewState == 0 || players[player].viewState == 1);
    }

    uint64_t frames = 0;
    SPlayerView players[kPlayers];

private:
    CViewManager();
};
CViewManager* GetViewManager();

/// The effect request table: 1024 effect slots (all ones when free), a 3000-entry record array
/// from heap 1 and two lock objects.
class CEffectRequestTable : public CMemoryBase<5> {
public:
    static constexpr uint32_t kSlots = 1024;
    static constexpr uint32_t kRecords = 3000;
    static bool Create(jxgl::CCoreServices* services);
    static void Destroy();

    uint32_t slots[kSlots];
    uint32_t* records = nullptr;  ///< kRecords words
    jxgl::CLockObject* locks[2] = {};

private:
    CEffectRequestTable();
};
CEffectRequestTable* GetEffectRequestTable();
