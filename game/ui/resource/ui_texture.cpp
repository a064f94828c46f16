// UI textures (ui_texture.h).

#include "game/ui/resource/ui_texture.h"

#include "engine/scl/model/layout/layout.h"
#include "game/ui/layout/layout_registry.h"
#include "game/ui/layout/screen_layout_manager.h"

namespace ui_texture {

CScreenLayoutManager* ManagerOf(const SLayoutTextureBinding& binding) {
    return binding.manager != nullptr ? binding.manager : GetScreenLayoutManager();
}

} // namespace ui_texture

bool SLayoutTextureBinding::Acquire() {
    if (done != 0 || layoutId < 0 || layoutId >= int32_t(kLayoutIdCount)) return true;
    CScreenLayoutManager* owner = ui_texture::ManagerOf(*this);
    SLayoutManagerEntry* entry = owner != nullptr ? owner->Entry(uint32_t(layoutId)) : nullptr;
    if (entry == nullptr) return false;
    // The caller needs the texture now, and the layouts asked for alongside it (the common
    // parts, whose readiness is polled next): one wait covers every load on its way.
    if (owner->PendingLoadCount() != 0) owner->ServicePendingLoads(true);
    if ((entry->state & kLayoutEntryLoading) != 0) owner->CompleteLoad(uint32_t(layoutId));
    if (entry->pool == nullptr) return false;
    layout = owner->TakeLayoutObject(uint32_t(layoutId));
    if (layout == nullptr) return false;
    baseTextures = entry->baseTextures;
    localizedTextures = entry->localizedTextures;
    acquired = 1;
    done = 1;
    return true;
}

void SLayoutTextureBinding::Release() {
    CScreenLayoutManager* owner = ui_texture::ManagerOf(*this);
    if (layout != nullptr && owner != nullptr && layoutId >= 0) owner->ReturnLayoutObject(uint32_t(layoutId), layout);
    layout = nullptr;
    baseTextures = localizedTextures = nullptr;
    layoutId = -1;
    acquired = 0;
    done = 1;
}

CTextureBase::~CTextureBase() { CTextureBase::Release(); }

void CTextureBase::Release() {
    if (binding != nullptr) {
        binding->Release();
        delete binding;
        binding = nullptr;
    }
    layoutId = -1;
    loaded = false;
}

void CTextureBase::SetLayout(int32_t id, CScreenLayoutManager* manager) {
    Release();
    layoutId = id;
    binding = new SLayoutTextureBinding();
    binding->layoutId = id;
    binding->manager = manager;
    CScreenLayoutManager* owner = ui_texture::ManagerOf(*binding);
    if (owner == nullptr || id < 0 || id >= int32_t(kLayoutIdCount)) return;
    const SLayoutManagerEntry* entry = owner->Entry(uint32_t(id));
    if ((entry->state & kLayoutEntryLoading) == 0 && entry->pool == nullptr) owner->LoadLayout(uint32_t(id));
}

bool CTextureBase::Acquire() {
    if (binding == nullptr || !binding->Acquire()) return false;
    loaded = true;
    return true;
}

const void* GetLayoutResourceItem(const CTextureBase* texture, uint32_t n) {
    if (texture == nullptr || texture->binding == nullptr || texture->binding->layout == nullptr) return nullptr;
    const int32_t id = texture->layoutId;
    if (id < 0 || id >= int32_t(kLayoutIdCount)) return nullptr;
    const char* name = GetLayoutRegistryEntry(uint32_t(id)).packageTextures.Name(n);
    return name != nullptr ? texture->binding->layout->FindTextureHandle(name) : nullptr;
}
