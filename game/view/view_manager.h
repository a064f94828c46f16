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

/// The view manager.
class CViewManager : public CMemoryBase<0> {
public:
    static bool Create();
    static void Destroy();
    /// The frame's preparation of every view.
    void PrepareFrame(void* system) {
        (void)system;
        ++frames;
    }
    uint64_t frames = 0;

private:
    CViewManager() = default;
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
