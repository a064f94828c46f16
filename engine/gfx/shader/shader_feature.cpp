// Shader feature chains.

#include "engine/gfx/shader/shader_feature.h"

#include <cstring>

namespace jxgl {

uint32_t ShaderFeatureNameHash(const char* name) {
    uint32_t h = 0;
    for (const char* c = name; *c != '\0'; ++c) h = h * 27u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*c)));
    return h;
}

const SShaderOption* FindShaderOption(const SShaderFeatureRecord* record, const char* name) {
    if (record == nullptr || name == nullptr) return nullptr;
    const uint32_t hash = ShaderFeatureNameHash(name);
    const SShaderOption* options = record->Options();
    for (uint32_t i = 0; i < record->optionCount; ++i) {
        if (options[i].nameHash == hash) return &options[i];
    }
    return nullptr;
}

bool ShaderFeature::IsNamed(const char* name, uint32_t hash) const {
    return record != nullptr && name != nullptr && record->nameHash == hash && std::strcmp(record->Name(), name) == 0;
}

ShaderFeature* FindFeatureInChain(ShaderFeature* first, const char* name) {
    if (name == nullptr) return nullptr;
    const uint32_t hash = ShaderFeatureNameHash(name);
    for (ShaderFeature* f = first; f != nullptr; f = f->next) {
        if (f->IsNamed(name, hash)) return f;
    }
    return nullptr;
}

} // namespace jxgl
