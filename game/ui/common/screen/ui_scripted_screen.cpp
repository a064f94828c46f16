// Screens in their scripted form and the screen makers (ui_scripted_screen.h).

#include "game/ui/common/screen/ui_scripted_screen.h"

#include "game/ui/common/base/ui_pad.h"
#include "game/ui/ui_manager.h"
#include "game/ui/ui_object_cache.h"

namespace ui_scripted_screen {
UIScreenMaker g_makers[CUIManager::kMaxObjectId + 1] = {};
} // namespace ui_scripted_screen

void CUIScriptedScreen::OnUpdateOpen(float dt) {
    (void)dt;
    if (!CanAcceptInput()) return;
    const CPadAccessor pad(GetPadMask());
    if (pad.Pressed(UIPadInput().decide)) {
        Close(false);
        SetStepWord(m_decidedResult);
    } else if (pad.Pressed(UIPadInput().cancel)) {
        Close(false);
        SetStepWord(m_cancelledResult);
    }
}

void RegisterUIScreenMaker(uint32_t id, UIScreenMaker maker) {
    if (id < 1 || id > CUIManager::kMaxObjectId) return;
    ui_scripted_screen::g_makers[id] = maker;
    SetUIObjectCreator(static_cast<int32_t>(id), maker);
}

CUIBase* CreateUIScreenById(uint32_t id) {
    if (id < 1 || id > CUIManager::kMaxObjectId || ui_scripted_screen::g_makers[id] == nullptr) return nullptr;
    if (CUIManager* manager = GetUIManager(); manager != nullptr && manager->objectCache != nullptr) {
        return manager->objectCache->CreateById(static_cast<int32_t>(id), manager->LayoutManager());
    }
    CUIManager* manager = GetUIManager();
    CUIBase* object = ui_scripted_screen::g_makers[id]();
    if (object != nullptr && !object->Init(manager != nullptr ? manager->LayoutManager() : nullptr)) {
        object->Release(false);
        delete object;
        return nullptr;
    }
    // Without the cache nothing polls readiness: a layout already loaded binds here.
    if (object != nullptr) object->IsReady();
    return object;
}

void ReleaseUIScreen(CUIBase* object) {
    if (object == nullptr) return;
    if (CUIManager* manager = GetUIManager(); manager != nullptr && manager->objectCache != nullptr &&
                                              manager->objectCache->Contains(object)) {
        manager->objectCache->Release(object);
        return;
    }
    object->Release(false);
    delete object;
}
