#pragma once
// Texture handles, texture table entries and the sources textures are bound from.
//
// A layout's texture table holds one SLayoutTextureEntry per named texture; each entry points
// at an STextureHandle in the layout's handle list. A handle names its texture by kind: a
// texture resource (not counted), a texture object or a texture region (both counted, so the
// handle keeps them alive until it is released). Bindings arrive as an STextureSource, which
// holds its own reference for the counted kinds while it is passed around.
//
//   STextureSource source = STextureSource::FromObject(texture);   // +1 on texture
//   source.FillHandle(entry.handle, layout);                         // +1 for the handle
//   source.Release();                                                // -1

#include "engine/core/services/resource_base.h"

#include <cstdint>

namespace jxgl::scl {

class CLayout;

/// What a texture handle holds.
enum E_TextureHandleKind : int32_t {
    kTextureHandleNone = -1,
    kTextureHandleResource = 0,  ///< a texture resource; not counted
    kTextureHandleObject = 1,    ///< a texture object; counted
    kTextureHandleRegion = 2,    ///< a texture region; counted
};

/// One texture slot of a layout (32 bytes).
struct STextureHandle {
    int32_t kind = kTextureHandleNone;
    void* object = nullptr;     ///< kind 0 a jxgl::STextureSlot, 1 a jxgl::CTexture, 2 a CTextureRegion
    CLayout* layout = nullptr;  ///< owning layout
    int16_t slot = -1;          ///< index in the texture table; -1 when free

    /// A free handle of `slot` (kind -1, no object, no layout).
    static STextureHandle ForSlot(int16_t slot) {
        STextureHandle handle;
        handle.slot = slot;
        return handle;
    }
    /// The counted object of kinds 1 and 2, else null.
    jxgl::CResource* Counted() const {
        return kind == kTextureHandleObject || kind == kTextureHandleRegion ? static_cast<jxgl::CResource*>(object)
                                                                            : nullptr;
    }
    /// Kinds 1 and 2 drop their reference; then kind -1, slot -1, object and layout null.
    void Release();
};
static_assert(sizeof(STextureHandle) == 32, "texture handles are 32 bytes");

/// The region record remembered with a table entry: 40 bytes copied from the binder (the
/// layout file stores its texture flag bit 0 in the first byte).
struct STextureRegionRecord {
    uint8_t bytes[40] = {};
};

/// One named slot of a layout's texture table; its index is the texture id.
struct SLayoutTextureEntry {
    /// Longest name the entry holds, without its terminator.
    static constexpr uint32_t kMaxNameLength = 63;

    STextureHandle* handle = nullptr;  ///< a node payload of the layout's handle list
    STextureRegionRecord region;
    char name[kMaxNameLength + 1] = {};
};

/// The argument of every binding: an object and which kind of texture it is.
struct STextureSource {
    void* object = nullptr;
    uint8_t isObject = 0;    ///< texture object (handle kind 1); holds a reference
    uint8_t isRegion = 0;    ///< texture region (handle kind 2); holds a reference
    uint8_t isResource = 0;  ///< texture resource (handle kind 0); no reference

    /// A texture resource; no reference is taken.
    static STextureSource FromResource(void* resource);
    /// A texture object with one reference of its own.
    static STextureSource FromObject(jxgl::CResource* texture);
    /// A texture region with one reference of its own.
    static STextureSource FromRegion(jxgl::CResource* region);

    /// Drops the reference of a counted source and clears its flag; else clears the resource
    /// flag. The object becomes null.
    void Release();
    /// Makes `handle` name this source (kind 1 or 2 with a reference of its own, kind 0
    /// without; nothing for a source without a flag); the handle's layout := `layout` always.
    void FillHandle(STextureHandle* handle, CLayout* layout) const;
};

} // namespace jxgl::scl
