// The pane shaders' shared state and the physically based levels' shared helpers
// (shader_classes.h).

#include "engine/gfx/graphics_device.h"
#include "engine/gfx/shader/classes/shader_classes.h"
#include "engine/gfx/shader/shader_package.h"

#include <atomic>
#include <cstring>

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

void ReleasePictureResources() {
    ReleasePaneWorkTextures();
    for (CResource*& object : PaneShaderShared().pictureObjects) {
        if (object != nullptr) object->Release();
        object = nullptr;
    }
}

namespace pane_shaders {

std::atomic<AmbientParameterReader> g_ambientReader{nullptr};

} // namespace pane_shaders

void SetAmbientParameterReader(AmbientParameterReader reader) {
    pane_shaders::g_ambientReader.store(reader, std::memory_order_release);
}

AmbientParameterReader GetAmbientParameterReader() {
    return pane_shaders::g_ambientReader.load(std::memory_order_acquire);
}

uint32_t AmbientFirstRow(const CShader* shader, const char* name) {
    int32_t row = -1;
    const CShaderParameterTable* table = shader->FindParameter(name, &row);
    return table != nullptr && table == shader->ownTable && row >= 0 ? static_cast<uint32_t>(row) : kNoAmbientRows;
}

void ReadAmbientMapOptions(const CShaderPackage* package, int32_t* mapCount, bool* branch) {
    *mapCount = 1;
    *branch = false;
    if (package == nullptr) return;
    for (uint32_t i = 0;; ++i) {
        const SShaderFeatureRecord* record = package->FeatureRecord(i);
        if (record == nullptr) return;
        if (std::strcmp(record->Name(), "MultiAmbientSpecularMap") != 0) continue;
        if (const SShaderOption* count = FindShaderOption(record, "Count")) {
            // The maps and weights hold eight: a larger count would index past them.
            *mapCount = std::clamp<int32_t>(count->value, 0, 8);
        }
        if (const SShaderOption* option = FindShaderOption(record, "Branch")) *branch = option->value != 0;
        return;
    }
}

} // namespace jxgl
