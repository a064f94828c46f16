// The texture extent query; see texture_extent.h.

#include "engine/physics/culling/texture_extent.h"

#include "engine/gfx/resource/base/gpu_resource.h"

#include <cstring>

namespace jxgl {

bool TextureExtentInfo(uint32_t* out, const STextureSlot& texture, CGraphicsDevice* device) {
    out[0] = texture.width;
    out[1] = texture.height;
    out[2] = texture.depth;
    for (int i = 3; i < kTextureExtentWords; ++i) out[i] = 0;
    const void* data = nullptr;
    uint32_t bytes = 0;
    if (!texture.FindMetadataBlock(device, kTextureExtentBlockTag, &data, &bytes) || bytes < 16) return false;
    uint32_t words[4];
    std::memcpy(words, data, sizeof(words));
    out[3] = words[3];
    out[4] = words[0];
    out[5] = words[1];
    out[6] = words[2];
    return true;
}

} // namespace jxgl
