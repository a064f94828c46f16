// The displayset instance base and draw-item release.

#include "engine/scene/display/displayset_instance.h"

#include "engine/render/render_resource_cache.h"

#include <cstring>

namespace quon {

void ReleaseDrawItem(DrawItem* item, CRenderResourceCache* cache, CTaskContext* context) {
    RenderValue** entries = &item->indexBuffer;
    for (std::uint32_t i = 0; i < sizeof(DrawItem) / sizeof(RenderValue*); ++i) {
        const bool borrowed = &entries[i] == &item->shader || &entries[i] == &item->textures;
        if (!borrowed && entries[i] != nullptr && cache != nullptr) cache->Release(context, entries[i]);
    }
    std::memset(item, 0, sizeof *item);
}

std::uint32_t DisplaysetInstance::CopyDrawItems(std::uint32_t category, float variant, DrawItem* out,
                                                std::uint32_t capacity) {
    const DrawItem* items = nullptr;
    std::uint32_t count = 0;
    GetDrawItems(category, variant, &items, &count);
    const std::uint32_t n = items == nullptr ? 0 : (count < capacity ? count : capacity);
    if (n > 0) std::memcpy(out, items, sizeof(DrawItem) * n);
    return n;
}

} // namespace quon
