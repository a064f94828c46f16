// Material layers of textured panes: creation, placement, release and corner queries.

#include "engine/scl/model/pane/material_layer.h"

#include "engine/core/memory/memory_allocator.h"
#include "engine/scl/base/allocator_handle.h"
#include "engine/scl/model/layout/layout.h"
#include "engine/scl/model/pane/pane.h"
#include "engine/scl/model/pane/pane_utilities.h"

#include <cmath>
#include <new>

namespace jxgl::scl {

namespace material_layer_detail {

bool CanServe(const CAllocatorHandle* handle, uint64_t size) {
    return handle != nullptr && handle->Serving() != nullptr && size < handle->Serving()->GetLargestFreeSize();
}

void ReportToPane(void* owner, const char* property, const STextureChange& change) {
    static_cast<CPane*>(owner)->OnPropertyChange(property, &change);
}

void Wire(SMaterialLayerSet& set, SMaterialLayer* layer, uint32_t index) {
    set.layers[index] = layer;
    layer->textureBinding.owner = set.pane;
    layer->textureBinding.onChange = set.pane != nullptr ? ReportToPane : nullptr;
    layer->textureBinding.layerIndex = static_cast<int32_t>(index);
    ++set.createdCount;
    ++set.visibleCount;
}

uint32_t Wanted(const SMaterialLayerSet& set, uint32_t count) {
    const uint32_t n = count > set.minimumCount ? count : set.minimumCount;
    return n < 3 ? n : 3;
}

} // namespace material_layer_detail

void SLayerTextureBinding::SetTexture(const STextureHandle* newHandle, bool byId) {
    const STextureHandle* old = handle;
    handle = newHandle;
    if (owner == nullptr || onChange == nullptr) return;
    const STextureChange change{layerIndex, second, old, handle, old != nullptr ? old->slot : -1,
                                handle != nullptr ? handle->slot : -1};
    onChange(static_cast<uint8_t*>(owner) + ownerOffset, byId ? kTextureHandleByIdProperty : kTextureHandleProperty,
             change);
}

void SLayerTextureBinding::SetTextureHandleById(int32_t id) {
    const STextureHandle* old = handle;
    handle = nullptr;
    if (owner == nullptr || onChange == nullptr) return;
    const STextureChange change{layerIndex, second, old, nullptr, old != nullptr ? old->slot : -1, id};
    onChange(static_cast<uint8_t*>(owner) + ownerOffset, kTextureHandleByIdProperty, change);
}

CAllocatorHandle* SelectAllocatorForSize(const CPane* pane, uint64_t size, CAllocatorHandle* preferred) {
    using material_layer_detail::CanServe;
    if (CanServe(preferred, size)) return preferred;
    CAllocatorHandle* layoutHandle = pane != nullptr && pane->Layout() != nullptr ? pane->Layout()->Allocator() : nullptr;
    if (CanServe(layoutHandle, size)) return layoutHandle;
    CAllocatorHandle* fallback = LayoutFallbackAllocator();
    return CanServe(fallback, size) ? fallback : nullptr;
}

SMaterialLayer* CreateMaterialLayer(void* memory, IMemoryAllocator* allocator, const STextureHandle* texture) {
    if (memory == nullptr) return nullptr;
    auto* layer = new (memory) SMaterialLayer();
    layer->binding = &layer->textureBinding;
    layer->allocator = allocator;
    layer->textureBinding.handle = texture;
    return layer;
}

SMaterialLayer* AllocateMaterialLayer(const CPane* pane, CAllocatorHandle* preferred, const STextureHandle* texture) {
    CAllocatorHandle* handle = SelectAllocatorForSize(pane, kMaterialLayerBytes, preferred);
    if (handle == nullptr) return nullptr;
    IMemoryAllocator* allocator = handle->Serving();
    void* memory = allocator->AllocateAligned(kMaterialLayerBytes, 16, SAllocTag{kLayoutRequester, 0, nullptr});
    return CreateMaterialLayer(memory, allocator, texture);
}

bool CreateMaterialLayers(SMaterialLayerSet& set, uint32_t count, CAllocatorHandle* preferred) {
    const uint32_t wanted = material_layer_detail::Wanted(set, count);
    for (uint32_t i = set.createdCount; i < wanted; ++i) {
        SMaterialLayer* layer = AllocateMaterialLayer(set.pane, preferred, nullptr);
        if (layer == nullptr) return false;
        material_layer_detail::Wire(set, layer, i);
    }
    set.created = 1;
    return true;
}

bool PlaceMaterialLayers(SMaterialLayerSet& set, void* block, uint64_t blockBytes, uint32_t count) {
    const uint32_t wanted = material_layer_detail::Wanted(set, count);
    if (block == nullptr || blockBytes < wanted * kMaterialLayerBytes || set.createdCount != 0) return false;
    for (uint32_t i = 0; i < wanted; ++i) {
        SMaterialLayer* layer = CreateMaterialLayer(static_cast<uint8_t*>(block) + i * kMaterialLayerBytes, nullptr, nullptr);
        material_layer_detail::Wire(set, layer, i);
    }
    set.created = 1;
    return true;
}

void ReleaseMaterialLayers(SMaterialLayerSet& set, bool placed) {
    for (SMaterialLayer*& layer : set.layers) {
        if (layer == nullptr) continue;
        // The owner pane hears of every layer losing its texture while the layer still exists.
        if (layer->binding != nullptr) layer->binding->SetTexture(nullptr, false);
        layer->binding = nullptr;
        IMemoryAllocator* from = layer->allocator;
        layer->~SMaterialLayer();
        if (!placed && from != nullptr) from->Free(layer);
        layer = nullptr;
    }
    set = SMaterialLayerSet{};
}

void SetMaterialLayerCount(SMaterialLayerSet& set, uint32_t count) {
    if (set.created == 0) {
        set.minimumCount = static_cast<uint8_t>(count < 3 ? count : 3);
        return;
    }
    if (count <= set.createdCount) {
        set.visibleCount = static_cast<uint8_t>(count);
        return;
    }
    CPane* pane = set.pane;
    CAllocatorHandle* allocator = nullptr;
    if (pane != nullptr && IsPaneLayoutAlive(pane)) {
        allocator = pane->Layout()->Allocator();
    } else if (pane != nullptr && (pane->Flags() & CPane::kCapacitiesSet)) {
        allocator = pane->ChildAllocator();
    }
    if (allocator == nullptr) return;
    set.visibleCount = set.createdCount;
    for (uint32_t i = set.createdCount; i < count && i < 3; ++i) {
        SMaterialLayer* layer = AllocateMaterialLayer(pane, allocator, nullptr);
        if (layer == nullptr) return;
        material_layer_detail::Wire(set, layer, i);
    }
}

void SetLayerCorner(SMaterialLayerSet& set, uint32_t index, uint32_t corner, SVector2 uv) {
    if (index < set.visibleCount && index < 3 && set.layers[index] != nullptr) set.layers[index]->corners[corner & 3u] = uv;
}

SLayerTextureBinding* GetLayerTextureBinding(SMaterialLayerSet& set, uint32_t index) {
    return index < set.visibleCount && index < 3 && set.layers[index] != nullptr ? set.layers[index]->binding : nullptr;
}

SVector2 GetLayerCorner(const SMaterialLayerSet& set, uint32_t index, uint32_t corner) {
    static constexpr SVector2 kUnit[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    corner &= 3u;
    if (index >= set.visibleCount || index >= 3 || set.layers[index] == nullptr) return kUnit[corner];
    const SMaterialLayer& layer = *set.layers[index];
    const SLayerTextureBinding& binding = layer.textureBinding;
    if (!binding.Tiles()) return layer.corners[corner];
    const CPane* pane = set.pane;
    float u = pane != nullptr ? static_cast<float>(pane->width) / binding.tileWidth : 1.0f;
    float v = pane != nullptr ? static_cast<float>(pane->height) / binding.tileHeight : 1.0f;
    if (binding.tilingMode == 2) {
        u = std::round(u);
        v = std::round(v);
    }
    return {corner & 1u ? u : 0.0f, corner & 2u ? v : 0.0f};
}

} // namespace jxgl::scl
