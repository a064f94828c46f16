#pragma once
// CScreenLayoutManager: the layout manager of the game UI. Layouts are kept in ten variant
// groups, each a list of entries; an entry is live once its layout is loaded and has an
// instance. After a display mode change the display code calls RefreshLayouts so every
// live layout adapts to the new screen size.
//
//   CScreenLayoutManager manager;
//   SetScreenLayoutManager(&manager);
//   SScreenLayoutEntry* e = manager.AddEntry(0, layoutId);
//   e->instance = std::make_unique<CScreenLayout>();
//   e->loaded = true;
//   manager.RefreshLayouts(1920, 1080);
//
// Main thread only.

#include "game/ui/screen_layout.h"

#include <cstdint>
#include <deque>
#include <memory>

/// One layout of a variant group.
struct SScreenLayoutEntry {
    uint32_t layoutId = 0;
    bool loaded = false;
    std::unique_ptr<CScreenLayout> instance;
    /// Loaded and with an instance: the entries a refresh visits.
    bool IsLive() const { return loaded && instance != nullptr; }
};

class CScreenLayoutManager {
public:
    static constexpr uint32_t kVariantGroupCount = 10;

    /// Appends an entry (not yet loaded) to a group; null for a group outside 0..9. The
    /// entry stays where it is while the manager lives.
    SScreenLayoutEntry* AddEntry(uint32_t group, uint32_t layoutId);
    /// The entries of a group; an empty list for a group outside 0..9.
    const std::deque<SScreenLayoutEntry>& Group(uint32_t group) const;
    /// Lets every live layout of every group adapt to the screen size; answers how many
    /// layouts were visited.
    uint32_t RefreshLayouts(uint32_t screenWidth, uint32_t screenHeight);

private:
    std::deque<SScreenLayoutEntry> m_groups[kVariantGroupCount];
};

/// The process-wide layout manager; null while the UI has none.
CScreenLayoutManager* GetScreenLayoutManager();
/// Publishes (or clears, with null) the process-wide layout manager.
void SetScreenLayoutManager(CScreenLayoutManager* manager);
