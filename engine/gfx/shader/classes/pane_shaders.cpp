// The pane shaders' shared state (shader_classes.h).

#include "engine/gfx/graphics_device.h"
#include "engine/gfx/shader/classes/shader_classes.h"

namespace jxgl {

SPaneShaderShared& PaneShaderShared() {
    static SPaneShaderShared s_shared;
    return s_shared;
}

bool CreatePaneWorkTextures(CGraphicsDevice* device) {
    if (device == nullptr) return false;
    SPaneShaderShared& shared = PaneShaderShared();
    bool made[3] = {};
    for (uint32_t i = 0; i < 3; ++i) {
        if (shared.workTextures[i] != nullptr) continue;
        shared.workTextures[i] = device->CreateTexture(512, 512, 1, 0, 0);
        made[i] = shared.workTextures[i] != nullptr;
        if (made[i]) continue;
        for (uint32_t j = 0; j < i; ++j) {
            if (!made[j]) continue;
            shared.workTextures[j]->Release();
            shared.workTextures[j] = nullptr;
        }
        return false;
    }
    return true;
}

void ReleasePaneWorkTextures() {
    for (CTexture*& texture : PaneShaderShared().workTextures) {
        if (texture != nullptr) texture->Release();
        texture = nullptr;
    }
}

} // namespace jxgl
