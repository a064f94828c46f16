// The screen-layout manager: variant groups of layout entries and the refresh after a
// display mode change.

#include "game/ui/screen_layout_manager.h"

#include "platform/base/log.h"

#include <string>

namespace {
CScreenLayoutManager* g_screenLayoutManager = nullptr;
const std::deque<SScreenLayoutEntry> kNoEntries;
} // namespace

SScreenLayoutEntry* CScreenLayoutManager::AddEntry(uint32_t group, uint32_t layoutId) {
    if (group >= kVariantGroupCount) {
        platform::Log(platform::LogLevel::Warning,
                      "screen layouts: variant group " + std::to_string(group) + " refused (0..9)");
        return nullptr;
    }
    SScreenLayoutEntry& entry = m_groups[group].emplace_back();
    entry.layoutId = layoutId;
    return &entry;
}

const std::deque<SScreenLayoutEntry>& CScreenLayoutManager::Group(uint32_t group) const {
    return group < kVariantGroupCount ? m_groups[group] : kNoEntries;
}

uint32_t CScreenLayoutManager::RefreshLayouts(uint32_t screenWidth, uint32_t screenHeight) {
    uint32_t visited = 0;
    for (auto& group : m_groups) {
        for (auto& entry : group) {
            if (!entry.IsLive()) continue;
            entry.instance->AdaptToScreenSize(screenWidth, screenHeight);
            ++visited;
        }
    }
    return visited;
}

CScreenLayoutManager* GetScreenLayoutManager() { return g_screenLayoutManager; }
void SetScreenLayoutManager(CScreenLayoutManager* manager) { g_screenLayoutManager = manager; }
