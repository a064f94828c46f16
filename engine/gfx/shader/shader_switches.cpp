// Shader switches, noise rows and finished passes (shader_switches.h).

#include "engine/gfx/shader/shader_switches.h"

#include "engine/gfx/shader/shader_package.h"

#include <cmath>
#include <cstring>

namespace jxgl {

namespace shader_switches_detail {

void SetSwitch(CShader* shader, uint32_t index, int32_t value) {
    if (shader == nullptr || index >= shader->switchCount || shader->switches[index] == value) return;
    shader->switches[index] = value;
    shader->flags |= CShader::kVariantDirty;
}

/// Word `index` of the requested technique block, or null when the block does not hold it.
uint8_t* StaticSwitchWord(const CShader* shader, uint32_t index) {
    if (shader == nullptr || shader->requestedTechniqueBlock == nullptr || shader->package == nullptr) return nullptr;
    const uint32_t size = shader->package->Word(shader_package_word::kTechniqueBlockSize);
    if (index >= size / 4) return nullptr;
    return shader->requestedTechniqueBlock + 4u * index;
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

bool SetStaticSwitch(CShader* shader, uint32_t index, int32_t value) {
    uint8_t* word = shader_switches_detail::StaticSwitchWord(shader, index);
    if (word == nullptr) return false;
    int32_t old = 0;
    std::memcpy(&old, word, 4);
    if (old != value) {
        std::memcpy(word, &value, 4);
        shader->flags |= CShader::kVariantDirty;
    }
    return true;
}

int32_t GetStaticSwitch(const CShader* shader, uint32_t index) {
    const uint8_t* word = shader_switches_detail::StaticSwitchWord(shader, index);
    int32_t value = 0;
    if (word != nullptr) std::memcpy(&value, word, 4);
    return value;
}

void SetShaderFlagBytes(CShader* shader, uint8_t a, uint8_t b, uint8_t c) {
    if (shader == nullptr) return;
    const uint8_t values[3] = {a, b, c};
    for (uint32_t i = 0; i < 3; ++i) {
        if (shader->flagBytes[i] != values[i]) shader->flagBytes[i] = values[i];
    }
}

void SetTreeWindConstants(CShader* shader, const float (&direction)[3], float strength, float phase, float scale) {
    if (shader == nullptr) return;
    // The setters compare with the stored value, so an unchanged row stays clean.
    const float windScale = std::sqrt(strength * scale * 0.01f) * 0.1f;
    shader->SetParameterByName("vWndDir", kShaderFloat3, 1, direction);
    shader->SetParameterByName("fWndScale", kShaderFloat, 1, &windScale);
    shader->SetParameterByName("fWndPhase", kShaderFloat, 1, &phase);
    shader->SetParameterByName("fAllWndScl", kShaderFloat, 1, &scale);
}

void SetShaderMaterialDefaults(CShader* shader) {
    if (shader == nullptr) return;
    static constexpr float kOne[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (const char* name : {"vDifScl", "vSpcScl", "vAmbScl"}) shader->SetParameterByName(name, kShaderFloat4, 1, kOne);
}

} // namespace jxgl
