// Particle-effect instances as their owners drive them (effect_instance.h).

#include "engine/effect/effect_instance.h"

namespace jxgl {

namespace effect_instance {

/// The emitter slot of each owner-facing float parameter.
constexpr std::int32_t kParamSlots[kEffectFloatParamCount] = {0, 1, 2, 3, 8, 9, 10, 11, 12, 13, 14, 15};

} // namespace effect_instance

void EffectInstance::Start() {
    playing = true;
    elapsed = 0.0f;
    for (std::uint32_t i = 0; i < emitterCount; ++i) {
        if (emitters[i] != nullptr) emitters[i]->Start();
    }
}

void EffectInstance::ForwardValue(float value) {
    for (std::uint32_t i = 0; i < emitterCount; ++i) {
        if (emitters[i] != nullptr) emitters[i]->TakeValue(value);
    }
}

bool EffectInstance::IsFinished() const {
    if (!playing) return true;
    if (duration >= 0.0f && elapsed >= duration) return true;
    for (std::uint32_t i = 0; i < emitterCount; ++i) {
        if (emitters[i] != nullptr && emitters[i]->IsAlive()) return false;
    }
    return true;
}

std::int32_t EffectParamSlot(std::uint32_t index) {
    return index < kEffectFloatParamCount ? effect_instance::kParamSlots[index] : -1;
}

void SetEffectFloatParam(EffectInstance* instance, std::uint32_t index, float value) {
    const std::int32_t slot = EffectParamSlot(index);
    if (instance == nullptr || slot < 0) return;
    for (std::uint32_t i = 0; i < instance->emitterCount; ++i) {
        if (instance->emitters[i] != nullptr) instance->emitters[i]->TakeParameter(static_cast<std::uint32_t>(slot), value);
    }
}

} // namespace jxgl
