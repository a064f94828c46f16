#pragma once
// Material layers: what a textured pane shows in each of its (up to three) layers. A layer
// record pairs a texture binding, which tells its owner pane when its texture changes, with
// the texture-coordinate corners and the 2D transform the layer animation channels write.
//
//   SMaterialLayerSet& layers = pane->Layers();
//   if (!CreateMaterialLayers(layers, 2, nullptr)) return false;   // at least the minimum
//   SVector2 uv = GetLayerCorner(layers, 0, 3);                     // bottom-right corner
//
// Layers come from the first allocator that can still serve one: the preferred one, the
// pane's layout's, then the screen-layout system's fallback.

#include "engine/scl/base/layout_array.h"
#include "engine/scl/model/texture/texture_handle.h"

#include <cstdint>

namespace jxgl::scl {

class CAllocatorHandle;
class CPane;

/// Property names a texture binding reports its changes under.
inline constexpr const char* kTextureHandleProperty = "TextureHandle";
inline constexpr const char* kTextureHandleByIdProperty = "TextureHandleByID";

/// What a texture change reports: the layer, the binding's second value and both handles.
struct STextureChange {
    int32_t layerIndex = 0;
    int32_t second = 0;
    const STextureHandle* oldHandle = nullptr;
    const STextureHandle* newHandle = nullptr;
    int32_t oldId = -1;   ///< texture ids ("TextureHandleByID"); -1 for none
    int32_t newId = -1;
};

/// Called on a texture change with (owner + owner offset, property name, change).
using TextureChangeCallback = void (*)(void* owner, const char* property, const STextureChange& change);

/// The texture slot of one material layer (128 bytes).
struct SLayerTextureBinding {
    uint8_t sampler[3] = {4, 0, 0};
    uint8_t tilingMode = 0;  ///< 0 none; 1 tiles; 2 tiles a whole number of times
    float tileWidth = 1.0f;
    float tileHeight = 1.0f;
    void* owner = nullptr;
    TextureChangeCallback onChange = nullptr;
    int32_t ownerOffset = 0;
    int32_t layerIndex = 0;
    int32_t second = 0;
    CLayoutArray<void*> patterns;
    const STextureHandle* handle = nullptr;  ///< the layout's handle the layer shows; not owned

    /// Stores `handle` and reports the change to the owner ("TextureHandleByID" when set by
    /// id, else "TextureHandle").
    void SetTexture(const STextureHandle* handle, bool byId);
    /// Clears the stored handle and reports "TextureHandleByID" with the old id (the stored
    /// handle's slot, -1 for none) and `id`; the owner pane looks the new handle up.
    void SetTextureHandleById(int32_t id);
    /// Gives the pattern array `allocator` unless it lies in a caller's buffer.
    void SetAllocator(CAllocatorHandle* allocator) {
        if (patterns.Mode() != 1) patterns.BindAllocator(allocator);
    }
    /// Whether the binding repeats its texture over the pane.
    bool Tiles() const { return tilingMode != 0 && tileWidth != 0.0f && tileHeight != 0.0f; }
};

/// A 2D value.
struct SVector2 {
    float x = 0.0f;
    float y = 0.0f;
};

/// One material layer (240 bytes, 16-byte aligned).
struct alignas(16) SMaterialLayer {
    SLayerTextureBinding* binding = nullptr;  ///< the binding inside this record
    SVector2 corners[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    float translation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float rotation[3] = {0.0f, 0.0f, 0.0f};  ///< the third is the animated angle
    float scale[2] = {1.0f, 1.0f};
    IMemoryAllocator* allocator = nullptr;    ///< where the record came from
    SLayerTextureBinding textureBinding;
};

/// Bytes of one layer record: 240, or more should the record ever outgrow them.
inline constexpr uint64_t kMaterialLayerBytes = sizeof(SMaterialLayer) > 240 ? (sizeof(SMaterialLayer) + 15) & ~15ull : 240;

/// The layers of a pane kind.
struct SMaterialLayerSet {
    CPane* pane = nullptr;
    SMaterialLayer* layers[3] = {};
    uint8_t createdCount = 0;
    uint8_t visibleCount = 0;   ///< accessors answer only below it
    uint8_t minimumCount = 0;
    uint8_t created = 0;
};

/// The preferred handle when it can still serve `size` bytes, else the pane's layout's,
/// else the screen-layout system's fallback; null when none can.
CAllocatorHandle* SelectAllocatorForSize(const CPane* pane, uint64_t size, CAllocatorHandle* preferred);

/// Lays a layer record out in `memory` (240 bytes): defaults, the binding inside it bound to
/// `texture` (when given), and the allocator it came from. Null memory yields null.
SMaterialLayer* CreateMaterialLayer(void* memory, IMemoryAllocator* allocator, const STextureHandle* texture);

/// One layer from the allocator SelectAllocatorForSize picks (the texture's own allocator
/// preferred); null when none can serve it.
SMaterialLayer* AllocateMaterialLayer(const CPane* pane, CAllocatorHandle* preferred, const STextureHandle* texture);

/// Creates max(count, minimum) layers wired to the set's pane; false at the first failure
/// (the layers made before it stay counted).
bool CreateMaterialLayers(SMaterialLayerSet& set, uint32_t count, CAllocatorHandle* preferred);

/// The same, laying the layers out 240 bytes apart in `block`; false, creating nothing, when
/// the block cannot hold them all.
bool PlaceMaterialLayers(SMaterialLayerSet& set, void* block, uint64_t blockBytes, uint32_t count);

/// Clears the texture of every layer (the owner pane is told of each), returns each layer to
/// its allocator (placed layers are only destroyed) and empties the set, owner included.
void ReleaseMaterialLayers(SMaterialLayerSet& set, bool placed);

/// Before the set is created: the minimum count. Up to the created count: the visible count.
/// Beyond it: creates the missing layers (at most three) from the pane's layout's allocator
/// while the layout lives, else from its children's allocator once its capacities are set,
/// stopping at the first failure; nothing without either.
void SetMaterialLayerCount(SMaterialLayerSet& set, uint32_t count);
/// Stores corner `corner` (0..3) of layer `index` when the layer is visible.
void SetLayerCorner(SMaterialLayerSet& set, uint32_t index, uint32_t corner, SVector2 uv);

/// The binding of layer `index`, or null at or above the visible count.
SLayerTextureBinding* GetLayerTextureBinding(SMaterialLayerSet& set, uint32_t index);

/// Texture coordinate of `corner` (0..3) of layer `index`: the unit rectangle's corner for
/// an index not visible, the tile counts over the pane for a tiling binding, else the
/// layer's stored corner.
SVector2 GetLayerCorner(const SMaterialLayerSet& set, uint32_t index, uint32_t corner);

} // namespace jxgl::scl
