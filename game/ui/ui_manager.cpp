// The UI manager (ui_manager.h).

#include "game/ui/ui_manager.h"

#include "engine/core/math/matrix_math.h"
#include "engine/scl/system/screen_layout_system.h"
#include "game/ui/draw/ui_2d_state.h"
#include "game/ui/layout/layout_instance.h"
#include "game/ui/layout/screen_layout_manager.h"
#include "game/ui/lookup/ui_lookups.h"
#include "game/ui/layout/ui_text.h"
#include "game/ui/resource/ui_texture.h"
#include "game/ui/ui_base.h"
#include "game/ui/ui_object_cache.h"
#include "game/ui/ui_screen_layout_base.h"
#include "game/view/view_manager.h"
#include "platform/base/log.h"

#include <cmath>
#include <string>
#include <thread>

namespace ui_manager {
CUIManager* g_manager = nullptr;
SUILists* g_lists = nullptr;

bool KeyboardMode() { return g_manager != nullptr && g_manager->keyboardMode != 0; }
bool MenuTwoPlayer() { return g_manager != nullptr && g_manager->twoPlayerLayout != 0; }
}

CUIManager* GetUIManager() { return ui_manager::g_manager; }
SUILists*& UILists() { return ui_manager::g_lists; }

bool CUIManager::Create() {
    if (ui_manager::g_manager == nullptr) ui_manager::g_manager = new CUIManager();
    SetUIKeyboardModeQuery(&ui_manager::KeyboardMode);
    SetMenuTwoPlayerQuery(&ui_manager::MenuTwoPlayer);
    return ui_manager::g_manager != nullptr;
}

void CUIManager::Destroy() {
    if (ui_manager::g_manager != nullptr) ui_manager::g_manager->Shutdown();
    SetUIKeyboardModeQuery(nullptr);
    SetMenuTwoPlayerQuery(nullptr);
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

void CUIManager::ReloadObjectLayouts(uint32_t slot) {
    if (slot >= kSlotCount || slots[slot] == 0) return;
    SUIObjectLayouts& object = objectLayouts[slot];
    if (object.reload != 0) {
        for (uint16_t id : object.layoutIds) layoutResources.RequestLoadWithFlag(id, kReloadFlag);
        object.reload = 0;
    }
    ++object.resets;
}

namespace ui_manager {

/// Readiness passes before a wait gives up.
constexpr uint32_t kMaxReadinessPasses = 1000000;

/// Readiness of a cached object for the waits: ready, or never able to be (its layout was
/// not loaded and nothing loads it).
bool GivenUp(CUIBase* object) {
    auto* layoutObject = dynamic_cast<CUIScreenLayoutBase*>(object);
    return layoutObject != nullptr && layoutObject->GetInstance() != nullptr &&
           (layoutObject->GetInstance()->ErrorBits() & kLayoutErrorNotLoaded) != 0;
}

} // namespace ui_manager

void CUIManager::SetLayoutManager(CScreenLayoutManager* manager) {
    m_layoutManager = manager;
    layoutResources.SetLayoutManager(manager);
}

CScreenLayoutManager* CUIManager::LayoutManager() const {
    return m_layoutManager != nullptr ? m_layoutManager : GetScreenLayoutManager();
}

bool CUIManager::Initialize() {
    initialized = 1;
    Reset2DState();
    if (commonPartsTexture == nullptr) commonPartsTexture = new CCommonPartsTexture();
    if (objectCache == nullptr) {
        objectCache = new CUIObjectCache();
        if (objectCache == nullptr) return false;
        SetUIObjectCache(objectCache);
    }
    SetImmediateLoading(true);
    CreateCommonParts();
    WaitCommonPartsReady();
    SetImmediateLoading(false);
    return true;
}

void CUIManager::SetImmediateLoading(bool on) {
    layoutRequestsDeferred = on ? 1 : 0;
    layoutResources.SetImmediateMode(on);
    if (objectCache != nullptr) objectCache->SetReadinessPollingHeld(on);
}

bool CUIManager::CreateCommonParts() {
    if (commonPartsTexture != nullptr && !commonPartsTexture->loaded && commonPartsTexture->binding == nullptr) {
        commonPartsTexture->SetLayout(251, LayoutManager());
    }
    if (objectCache == nullptr) return false;
    for (uint32_t index : kCommonPartOrder) {
        if (commonParts[index] != nullptr) continue;
        commonParts[index] = objectCache->CreateById(kCommonPartIds[index], LayoutManager());
        if (commonParts[index] == nullptr) return false;
    }
    return true;
}

void CUIManager::PollUntilReady() {
    if (objectCache == nullptr) return;
    bool logged = false;
    // Bounded as well: an object whose IsReady never answers true is logged and left.
    for (uint32_t pass = 0; !objectCache->PollReadiness(true); ++pass) {
        if (pass >= ui_manager::kMaxReadinessPasses) {
            platform::Log(platform::LogLevel::Error, "ui: objects still not ready; the wait gives up");
            return;
        }
        // An object that can never become ready would hold the wait for ever: it counts
        // as ready (and shows nothing).
        const uint32_t givenUp = objectCache->MarkReadyWhere(&ui_manager::GivenUp);
        if (givenUp > 0 && !logged) {
            platform::Log(platform::LogLevel::Warning,
                          "ui: " + std::to_string(givenUp) + " object(s) wait for layouts that cannot load");
            logged = true;
        }
        std::this_thread::yield();
    }
}

bool CUIManager::WaitCommonPartsReady() {
    if (commonPartsTexture != nullptr && commonPartsTexture->binding != nullptr && !commonPartsTexture->loaded &&
        !commonPartsTexture->Acquire()) {
        return false;
    }
    if (objectCache == nullptr) return false;
    PollUntilReady();
    return true;
}

void CUIManager::WaitUntilAllReady() {
    layoutResources.CompletePending();
    PollUntilReady();
}

void CUIManager::CaptureMatrices() {
    CViewManager* views = GetViewManager();
    for (uint32_t i = 0; i < 2; ++i) {
        const SPlayerView* view = views != nullptr ? views->PlayerView(i) : nullptr;
        viewMatrix[i] = view != nullptr ? view->camera.m_viewProjection : jxgl::IdentityMatrix44();
    }
    screenMatrix = jxgl::IdentityMatrix44();
    jxgl::scl::CScreenLayoutSystem* layouts = jxgl::scl::CScreenLayoutSystem::Get();
    const jxgl::scl::SDisplayTarget* target = layouts != nullptr ? layouts->GetDisplayTargetRecord(1) : nullptr;
    if (target == nullptr) return;
    jxgl::S_FLOAT_MATRIX44 inverse;
    jxgl::S_FLOAT_VECTOR4 determinant;
    jxgl::InvertMatrix4x4Simd(&inverse, &determinant, &target->camera.m_viewProjection);
    // A matrix without an inverse would fill the screen matrix with infinities.
    if (determinant.x != 0.0f && std::isfinite(determinant.x)) screenMatrix = inverse;
}

CUIBase* CUIManager::CreateScreen(uint32_t slot) {
    if (slot >= kScreenSlotCount) return nullptr;
    if (screens[slot] == nullptr && objectCache != nullptr) {
        screens[slot] = objectCache->CreateById(kScreenIds[slot], LayoutManager());
    }
    return screens[slot];
}

void CUIManager::ReleaseScreen(uint32_t slot) {
    if (slot >= kScreenSlotCount || screens[slot] == nullptr) return;
    if (objectCache != nullptr && objectCache->Contains(screens[slot])) objectCache->Release(screens[slot]);
    screens[slot] = nullptr;
}

void CUIManager::Update(float dt) {
    ++frames;
    CaptureMatrices();
    if (m_inputQuery != nullptr) {
        uint8_t values[4] = {255, 255, 255, 255};
        m_inputQuery(values);
        const bool anything = values[0] != 255 || values[1] != 255 || values[2] != 255 || values[3] != 255;
        if (anything) {
            const uint8_t keyboard = values[0] == 255 && values[1] == 255 ? 1 : 0;
            if (keyboard != keyboardMode) {
                keyboardMode = keyboard;
                if (objectCache != nullptr) objectCache->NotifyInputDeviceChanged();
                if (CScreenLayoutManager* layouts = LayoutManager()) layouts->RefreshAllLayouts();
            }
        }
    }
    layoutResources.ApplyQueued();
    if (objectCache != nullptr) objectCache->PollReadiness(false);
    for (CUIBase* part : commonParts) {
        if (part != nullptr) part->Update(dt);
    }
}

void CUIManager::Shutdown() {
    if (objectCache != nullptr) {
        // Common objects made through the factory go back through it; any other owner
        // keeps its own.
        for (CUIBase*& part : commonParts) {
            if (part == nullptr || !objectCache->Contains(part)) continue;
            objectCache->Release(part);
            part = nullptr;
        }
        if (GetUIObjectCache() == objectCache) SetUIObjectCache(nullptr);
        delete objectCache;  // releases and destroys what is left, the screens among them
        for (CUIBase*& screen : screens) screen = nullptr;
        objectCache = nullptr;
    }
    if (commonPartsTexture != nullptr) {
        commonPartsTexture->Release();
        delete commonPartsTexture;
        commonPartsTexture = nullptr;
    }
    for (uint32_t id = 0; id < CUILayoutResourceList::kLayoutCount; ++id) {
        if (layoutResources.FindEntry(id) != nullptr) layoutResources.ApplyRelease({id, 0, 0, 1});
    }
    // Packets queued for a frame that will not come are dropped.
    Reset2DPacketPool();
}

bool BindLayoutTextureToPane(CUILayoutInstance* instance, uint32_t n, uint32_t layoutId, uint32_t textureIndex) {
    CUIManager* ui = GetUIManager();
    return ui != nullptr && ui->layoutResources.BindTextureToPane(instance, layoutId, n, textureIndex);
}
