// The UI manager (ui_manager.h).

#include "game/ui/ui_manager.h"

namespace ui_manager {
CUIManager* g_manager = nullptr;
SUILists* g_lists = nullptr;
}

CUIManager* GetUIManager() { return ui_manager::g_manager; }
SUILists*& UILists() { return ui_manager::g_lists; }

bool CUIManager::Create() {
    if (ui_manager::g_manager == nullptr) ui_manager::g_manager = new CUIManager();
    return ui_manager::g_manager != nullptr;
}

void CUIManager::Destroy() {
    delete ui_manager::g_manager;
    ui_manager::g_manager = nullptr;
}

bool CUIManager::CreateObject(uint32_t id, uint32_t slot) {
    if (slot >= kSlotCount || id == 0 || id > kMaxObjectId || slots[slot] != 0) return false;
    slots[slot] = id;
    slotFlags[slot] = 0;
    objectLayouts[slot] = SUIObjectLayouts{};
    return true;
}

void CUIManager::ReleaseObject(uint32_t slot) {
    if (slot >= kSlotCount) return;
    slots[slot] = 0;
    slotFlags[slot] = 0;
    objectLayouts[slot] = SUIObjectLayouts{};
}

bool CUILayoutResourceList::RequestLoadWithFlag(uint32_t id, uint32_t flag) {
    if (id >= kLayoutCount) return false;
    requestFlags[id] = flag;
    ++requests;
    return true;
}

void CUIManager::ReloadObjectLayouts(uint32_t slot) {
    if (slot >= kSlotCount || slots[slot] == 0) return;
    SUIObjectLayouts& object = objectLayouts[slot];
    if (object.reload != 0) {
        for (uint16_t id : object.layoutIds) layoutResources.RequestLoadWithFlag(id, kReloadFlag);
        object.reload = 0;
    }
    ++object.resets;
}
