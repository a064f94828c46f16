// A layout's texture table: binding textures to names, looking them up and their sizes.
//
// BindTexture (name, source, region record, replace):
//   - an existing name: a source without a kind, or a bound entry without `replace`, changes
//     nothing (null). An unbound entry is filled, and when it was the last unbound one every
//     pane hears OnAllTexturesBound once. A bound entry with `replace` tells every pane
//     OnTextureRebound first, then takes the new texture in the same slot;
//   - a new name: refused when the table is full or the name does not fit its 63 characters;
//     otherwise a handle node and an entry are appended, bound when the source has a kind and
//     counted as unbound otherwise.

#include "engine/scl/model/layout/layout.h"
#include "engine/scl/model/layout/layout_host.h"

#include "engine/gfx/graphics_device.h"
#include "engine/gfx/resource/base/gpu_resource.h"
#include "engine/scl/math/texture_region.h"
#include "engine/scl/model/pane/pane.h"

#include <cstring>

namespace jxgl::scl {

namespace layout_textures {

bool HasKind(const STextureSource& source) { return source.isObject || source.isRegion || source.isResource; }

} // namespace layout_textures

using namespace layout_textures;

STextureHandle* CLayout::BindTexture(const char* name, const STextureSource& source,
                                     const STextureRegionRecord* region, bool replace) {
    if (!name) return nullptr;
    SLayoutTextureEntry* entry = nullptr;
    for (uint32_t i = 0; i < m_textures.Count() && !entry; ++i) {
        if (std::strcmp(m_textures[i].name, name) == 0) entry = &m_textures[i];
    }
    if (entry) {
        STextureHandle* handle = entry->handle;
        const bool bound = handle->kind != kTextureHandleNone;
        if (!HasKind(source) || (bound && !replace)) return nullptr;
        if (!bound) {
            source.FillHandle(handle, this);
            if (region) entry->region = *region;
            ++boundTextures;
            if (unboundTextures > 0 && --unboundTextures == 0) {
                for (CPane::ListNode* node = m_panes.First(); node != m_panes.Sentinel(); node = node->next) {
                    if (node->payload) node->payload->OnAllTexturesBound();
                }
            }
        } else {
            for (CPane::ListNode* node = m_panes.First(); node != m_panes.Sentinel(); node = node->next) {
                if (node->payload) node->payload->OnTextureRebound(handle, source);
            }
            const int16_t slot = handle->slot;
            handle->Release();
            source.FillHandle(handle, this);
            handle->slot = slot;
        }
        if (region) entry->region = *region;
        return handle;
    }
    // A name longer than the entry's field would overrun it: refused.
    if (std::strlen(name) > SLayoutTextureEntry::kMaxNameLength) return nullptr;
    if (m_textures.Count() >= m_textures.Capacity() && m_textures.Mode() != 0) return nullptr;
    const auto index = static_cast<int16_t>(m_textures.Count());
    if (!m_textureHandles.Push(STextureHandle::ForSlot(index))) return nullptr;
    STextureHandle* handle = &m_textureHandles.Last()->payload;
    SLayoutTextureEntry fresh;
    fresh.handle = handle;
    std::memcpy(fresh.name, name, std::strlen(name) + 1);
    if (region) fresh.region = *region;
    if (!m_textures.Push(fresh)) {
        m_textureHandles.Pop();
        return nullptr;
    }
    handle->layout = this;
    if (HasKind(source)) {
        source.FillHandle(handle, this);
        ++boundTextures;
    } else {
        ++unboundTextures;
    }
    return handle;
}

STextureHandle* CLayout::BindTextureResource(const char* name, const STextureSlot* resource, bool replace) {
    return BindTexture(name, STextureSource::FromResource(const_cast<STextureSlot*>(resource)), nullptr, replace);
}

STextureHandle* CLayout::BindTextureObject(const char* name, CTexture* texture, bool replace) {
    STextureSource source = STextureSource::FromObject(texture);
    STextureHandle* handle = BindTexture(name, source, nullptr, replace);
    source.Release();
    return handle;
}

STextureHandle* CLayout::BindTextureRegion(const char* name, CTextureRegion* region, bool replace) {
    STextureSource source = STextureSource::FromRegion(region);
    STextureHandle* handle = BindTexture(name, source, nullptr, replace);
    source.Release();
    return handle;
}

STextureHandle* CLayout::FindTextureHandle(const char* name) {
    if (!name) return nullptr;
    for (uint32_t i = 0; i < m_textures.Count(); ++i) {
        if (std::strcmp(m_textures[i].name, name) == 0) return m_textures[i].handle;
    }
    return nullptr;
}

const SLayoutTextureEntry* CLayout::GetTextureEntry(uint32_t id) const {
    return id < m_textures.Count() ? &m_textures[id] : nullptr;
}

const SLayoutTextureEntry* CLayout::GetTextureEntryOf(const STextureHandle* handle) const {
    if (!handle || handle->layout != this || handle->slot < 0) return nullptr;
    return GetTextureEntry(static_cast<uint32_t>(handle->slot));
}

void CLayout::GetTextureSize(const STextureHandle* handle, uint32_t* width, uint32_t* height) const {
    *width = 0;
    *height = 0;
    if (!handle || handle->layout != this || !handle->object) return;
    switch (handle->kind) {
    case kTextureHandleResource:
        TextureSourceSize({handle->object, true}, width, height);
        return;
    case kTextureHandleObject:
        TextureSourceSize({handle->object, false}, width, height);
        return;
    case kTextureHandleRegion: {
        int32_t w = 0, h = 0;
        static_cast<CTextureRegion*>(handle->object)->GetPixelSize(&w, &h);
        *width = static_cast<uint32_t>(w);
        *height = static_cast<uint32_t>(h);
        return;
    }
    default:
        return;
    }
}

bool CLayout::GetHandleTexture(const STextureHandle* handle, bool allowRegion, const STextureSlot** out) const {
    *out = nullptr;
    if (!handle || handle->layout != this || !handle->object) return false;
    switch (handle->kind) {
    case kTextureHandleResource:
        *out = static_cast<const STextureSlot*>(handle->object);
        return true;
    case kTextureHandleObject:
        *out = &static_cast<const CTexture*>(handle->object)->slot;
        return true;
    case kTextureHandleRegion: {
        if (!allowRegion) return false;
        const STextureRegionSource& source = static_cast<const CTextureRegion*>(handle->object)->Source();
        if (source.texture == nullptr) return false;
        *out = source.isResource ? static_cast<const STextureSlot*>(source.texture)
                                 : &static_cast<const CTexture*>(source.texture)->slot;
        return true;
    }
    default:
        return false;
    }
}

namespace layout_textures_detail {

// The output size of the system that owns the layout, or (0, 0).
void OutputSize(const CLayout& layout, int32_t* width, int32_t* height) {
    const auto* host = dynamic_cast<const ILayoutHost*>(layout.Owner());
    *width = host != nullptr ? host->OutputWidth() : 0;
    *height = host != nullptr ? host->OutputHeight() : 0;
}

// A render texture that shaders read: its second view selected.
CTexture* MakeReadableTarget(CGraphicsDevice* device, int32_t width, int32_t height, uint32_t mips) {
    if (device == nullptr || width <= 0 || height <= 0) return nullptr;
    CTexture* texture =
        device->CreateRenderTexture(static_cast<uint32_t>(width), static_cast<uint32_t>(height), mips, 1, 0, 1);
    if (texture != nullptr) texture->SelectShaderView(1);
    return texture;
}

} // namespace layout_textures_detail

CTexture* CLayout::CreateScreenRenderTexture() {
    int32_t width = 0, height = 0;
    layout_textures_detail::OutputSize(*this, &width, &height);
    if (m_device == nullptr || width <= 0 || height <= 0) return nullptr;
    return m_device->CreateRenderTexture(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1, 108, 0, 0);
}

CTexture* CLayout::CreateHalfScreenRenderTexture() {
    int32_t width = 0, height = 0;
    layout_textures_detail::OutputSize(*this, &width, &height);
    return layout_textures_detail::MakeReadableTarget(m_device, width / 2, height / 2, 1);
}

CTexture* CLayout::KeepRenderTexture(CTexture* texture) {
    if (texture == nullptr) return nullptr;
    if (!AddRenderTexture(texture)) {
        texture->Release();
        return nullptr;
    }
    texture->IncrementRefCount();
    return texture;
}

CTexture* CLayout::CreateLayoutRenderTexture(uint32_t mips) {
    int32_t width = 0, height = 0;
    layout_textures_detail::OutputSize(*this, &width, &height);
    if (m_renderTextures.Count() >= kMaxRenderTextures) return nullptr;
    return KeepRenderTexture(layout_textures_detail::MakeReadableTarget(m_device, width, height, mips));
}

CTexture* CLayout::AcquireRenderTexture(int16_t width, int16_t height, uint32_t mips) {
    // A kept texture matches by size and by the mip count the device made it with.
    for (uint32_t i = 0; i < m_renderTextures.Count(); ++i) {
        auto* kept = static_cast<CTexture*>(m_renderTextures[i]);
        if (kept->slot.width == static_cast<uint16_t>(width) && kept->slot.height == static_cast<uint16_t>(height) &&
            kept->slot.MipCount() == (mips & 0x1Fu)) {
            kept->IncrementRefCount();
            return kept;
        }
    }
    if (m_renderTextures.Count() >= kMaxRenderTextures) return nullptr;
    return KeepRenderTexture(layout_textures_detail::MakeReadableTarget(m_device, width, height, mips));
}

void CLayout::ReleaseRenderTexture(CTexture* texture) {
    if (texture == nullptr) return;
    for (uint32_t i = 0; i < m_renderTextures.Count(); ++i) {
        if (m_renderTextures[i] != texture) continue;
        m_renderTextures.Swap(i, m_renderTextures.Count() - 1);
        m_renderTextures.Pop();
        texture->Release();
        return;
    }
}

} // namespace jxgl::scl
