#pragma once
// CTextureRegion: a named quadrilateral part of a texture.
//
// Four texture-coordinate corners (left-top, right-top, left-bottom, right-bottom) over a
// source that is either a texture resource (borrowed) or a texture object (counted). Panes
// ask a region for its size in pixels and map coordinates between the region (0..1 across
// it) and the whole texture. Only the left-top, right-top and left-bottom corners enter the
// mappings; the right-bottom corner is kept for drawing.
//
//   CTextureRegion* region = CreateTextureRegion(&heap, "icon", source, corners);
//   SLayoutPoint uv = region->RegionToTexture({0.5f, 0.5f});
//   region->Release();

#include "engine/core/services/resource_base.h"
#include "engine/scl/math/layout_math.h"

#include <cstdint>

namespace jxgl {
class CTexture;
class IMemoryAllocator;
struct STextureSlot;
}

namespace jxgl::scl {

/// What a region shows: a borrowed texture resource or a counted texture object.
struct STextureRegionSource {
    const void* texture = nullptr;  ///< a jxgl::STextureSlot or a jxgl::CTexture
    bool isResource = false;        ///< true: a texture resource (not counted)
};

/// A counted texture region; the object and its name are one allocation.
class CTextureRegion final : public jxgl::CResource {
public:
    /// Corner order of the four (u, v) pairs.
    enum : int32_t { kLeftTop = 0, kRightTop = 1, kLeftBottom = 2, kRightBottom = 3 };

    ~CTextureRegion() override;
    /// Runs the destructor and frees the block to its allocator.
    void OnFinalRelease() override;

    /// Width and height in pixels, computed from the source's size once and then cached.
    void GetPixelSize(int32_t* width, int32_t* height);
    /// A point inside the region (0..1 across it) as a texture coordinate of the source.
    SLayoutPoint RegionToTexture(SLayoutPoint point) const;
    /// A texture coordinate as a point inside the region; an axis on which the region has no
    /// extent leaves that coordinate unchanged.
    SLayoutPoint TextureToRegion(SLayoutPoint point) const;

    const char* Name() const { return m_name; }
    const SLayoutPoint& Corner(int32_t index) const { return m_corners[index]; }
    const STextureRegionSource& Source() const { return m_source; }

private:
    friend CTextureRegion* CreateTextureRegion(IMemoryAllocator*, const char*, STextureRegionSource,
                                               const SLayoutPoint*);
    CTextureRegion() = default;

    const char* m_name = nullptr;
    SLayoutPoint m_corners[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    STextureRegionSource m_source;
    IMemoryAllocator* m_allocator = nullptr;
    bool m_sizeComputed = false;
    int32_t m_width = 0;
    int32_t m_height = 0;
};

/// The size in texels of a texture resource or object (0 by 0 for null).
void TextureSourceSize(const STextureRegionSource& source, uint32_t* width, uint32_t* height);

/// A region with one reference: the object plus a copy of `name` from `allocator` (tag 40),
/// the source (a reference is taken on a texture object) and four corners (null: the
/// defaults). Null when the allocator has no room.
CTextureRegion* CreateTextureRegion(IMemoryAllocator* allocator, const char* name, STextureRegionSource source,
                                    const SLayoutPoint* corners);

} // namespace jxgl::scl
