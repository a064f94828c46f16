// Shader switches, noise rows and finished passes (shader_switches.h).

#include "engine/gfx/shader/shader_switches.h"

#include <cstring>

namespace jxgl {

namespace shader_switches_detail {

void SetSwitch(CShader* shader, uint32_t index, int32_t value) {
    if (shader == nullptr || index >= shader->switchCount || shader->switches[index] == value) return;
    shader->switches[index] = value;
    shader->flags |= CShader::kVariantDirty;
}

} // namespace shader_switches_detail

bool IsStandardShaderReady(const CShader* shader) { return shader != nullptr && shader->loaded; }

void SetShaderSwitch0Direct(CShader* shader, int32_t value) {
    if (shader == nullptr || shader->switchCount == 0) return;
    shader->switches[0] = value;
    shader->flags |= CShader::kVariantDirty;
}

void SetShaderSwitch1Flag(CShader* shader, bool value) { shader_switches_detail::SetSwitch(shader, 1, value ? 1 : 0); }

void SetLayeredNoiseSwitch(CShader* shader, bool value) {
    if (shader != nullptr && shader->switchCount > 15) shader_switches_detail::SetSwitch(shader, 15, value ? 1 : 0);
}

void SetStandardValueSwitch(CShader* shader, int32_t value) {
    if (shader != nullptr && shader->switchCount >= 20) shader_switches_detail::SetSwitch(shader, 19, value);
}

void SetNoiseParameters2D(CShader* shader, const float (&block)[3][4]) {
    if (shader != nullptr) std::memcpy(shader->noise2D, block, sizeof block);
}

void SetNoiseParametersLayered(CShader* shader, const float (&block)[6][4]) {
    if (shader != nullptr) std::memcpy(shader->noiseLayered, block, sizeof block);
}

void FinishPass(CShader* shader) {
    if (shader != nullptr) ++shader->passesFinished;
}

} // namespace jxgl
