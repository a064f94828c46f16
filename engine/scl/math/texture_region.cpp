// Texture regions: size, coordinate mappings and their single-block lifetime.

#include "engine/scl/math/texture_region.h"

#include "engine/core/memory/memory_allocator.h"
#include "engine/gfx/resource/base/gpu_resource.h"
#include "engine/scl/base/layout_memory.h"

#include <cmath>
#include <cstring>
#include <new>

namespace jxgl::scl {

void TextureSourceSize(const STextureRegionSource& source, uint32_t* width, uint32_t* height) {
    *width = 0;
    *height = 0;
    if (!source.texture) return;
    const STextureSlot* slot = source.isResource ? static_cast<const STextureSlot*>(source.texture)
                                                 : &static_cast<const CTexture*>(source.texture)->slot;
    *width = slot->width;
    *height = slot->height;
}

CTextureRegion::~CTextureRegion() {
    if (!m_source.isResource && m_source.texture) {
        const_cast<CTexture*>(static_cast<const CTexture*>(m_source.texture))->Release();
    }
    m_source = {};
    m_name = nullptr;
    m_corners[0] = {0, 0};
    m_corners[1] = {1, 0};
    m_corners[2] = {0, 1};
    m_corners[3] = {1, 1};
    m_sizeComputed = false;
    m_width = m_height = 0;
}

void CTextureRegion::OnFinalRelease() {
    IMemoryAllocator* allocator = m_allocator;
    this->~CTextureRegion();
    allocator->Free(this);
}

void CTextureRegion::GetPixelSize(int32_t* width, int32_t* height) {
    if (!m_sizeComputed) {
        uint32_t w = 0, h = 0;
        TextureSourceSize(m_source, &w, &h);
        const float fw = static_cast<float>(w);
        const float fh = static_cast<float>(h);
        m_width = static_cast<int32_t>(std::fabs(fw * m_corners[kRightTop].x - fw * m_corners[kLeftTop].x) + 0.5f);
        m_height = static_cast<int32_t>(std::fabs(fh * m_corners[kLeftBottom].y - fh * m_corners[kLeftTop].y) + 0.5f);
        m_sizeComputed = true;
    }
    *width = m_width;
    *height = m_height;
}

SLayoutPoint CTextureRegion::RegionToTexture(SLayoutPoint point) const {
    const SLayoutPoint& lt = m_corners[kLeftTop];
    return {(m_corners[kRightTop].x - lt.x) * point.x + lt.x, (m_corners[kLeftBottom].y - lt.y) * point.y + lt.y};
}

SLayoutPoint CTextureRegion::TextureToRegion(SLayoutPoint point) const {
    const SLayoutPoint& lt = m_corners[kLeftTop];
    const float spanX = m_corners[kRightTop].x - lt.x;
    const float spanY = m_corners[kLeftBottom].y - lt.y;
    SLayoutPoint out = point;
    if (spanX != 0.0f) out.x = (point.x - lt.x) / spanX;
    if (spanY != 0.0f) out.y = (point.y - lt.y) / spanY;
    return out;
}

CTextureRegion* CreateTextureRegion(IMemoryAllocator* allocator, const char* name, STextureRegionSource source,
                                    const SLayoutPoint* corners) {
    if (!allocator) return nullptr;
    if (!name) name = "";
    const size_t length = std::strlen(name);
    void* memory = allocator->Allocate(sizeof(CTextureRegion) + length + 1, kLayoutTag);
    if (!memory) return nullptr;
    auto* region = new (memory) CTextureRegion();
    char* text = reinterpret_cast<char*>(region + 1);
    std::memcpy(text, name, length + 1);
    region->m_name = text;
    region->m_allocator = allocator;
    region->m_source = source;
    if (!source.isResource && source.texture) {
        const_cast<CTexture*>(static_cast<const CTexture*>(source.texture))->IncrementRefCount();
    }
    if (corners) {
        for (int i = 0; i < 4; ++i) region->m_corners[i] = corners[i];
    }
    region->IncrementRefCount();
    return region;
}

} // namespace jxgl::scl
