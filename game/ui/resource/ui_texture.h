#pragma once
// UI textures taken from a screen layout: a texture binding borrows one layout object of a
// loaded layout (SLayoutTextureBinding), and a texture object (CTextureBase) holds one; the
// common parts texture is the icon set of layout 251 (button icons 0..20, skill marks 21..23,
// keyboard keys from 24), through which lists and guides get their icons.
//
//   CCommonPartsTexture icons;
//   icons.SetLayout(251);                          // requests the layout's load
//   if (icons.Acquire()) texture = GetLayoutResourceItem(&icons, 3);
//   icons.Release();
//
// UI thread only.

#include "game/memory/app_memory_allocator.h"

#include <cstdint>

namespace jxgl::scl {
class CLayout;
}
class CScreenLayoutManager;

/// The record through which a UI texture borrows one layout object.
struct SLayoutTextureBinding {
    jxgl::scl::CLayout* layout = nullptr;
    const void* baseTextures = nullptr;
    const void* localizedTextures = nullptr;
    int32_t layoutId = -1;
    uint8_t acquired = 0;
    uint8_t done = 0;
    CScreenLayoutManager* manager = nullptr;  ///< null: the process-wide one

    /// True at once when done or the id is past 1077; waits once for every layout load still
    /// waiting for its file (this one and those asked for alongside it), completes a loading
    /// layout; false when the layout holds no pool or no object is free; else takes an object.
    bool Acquire();
    /// Gives the object back (the layout unloads after its last user); the record is done.
    void Release();
};

class CTextureBase : public CMemoryBase<4> {
public:
    virtual ~CTextureBase();
    /// Releases and frees the binding; layout id -1, not loaded.
    virtual void Release();
    /// Gives the texture a layout and a fresh binding, requesting the layout's load when
    /// nothing loads it yet.
    void SetLayout(int32_t layoutId, CScreenLayoutManager* manager = nullptr);
    /// Acquires the binding; marks the texture loaded.
    bool Acquire();

    SLayoutTextureBinding* binding = nullptr;
    int32_t layoutId = -1;
    bool loaded = false;
};

/// The icon texture set of layout 251.
class CCommonPartsTexture : public CTextureBase {};

/// Package texture n of the texture's layout (the registry's package name n looked up in the
/// borrowed layout object); null past the list or without a layout.
const void* GetLayoutResourceItem(const CTextureBase* texture, uint32_t n);
