// Operations on an effect placeable's instance set (effect_placeable_ops.h).

#include "engine/scene/placeable/effect_placeable_ops.h"

#include "engine/core/math/math_quaternion.h"
#include "engine/effect/effect_instance.h"

#include <cmath>

namespace quon {

namespace effect_placeable_ops {

/// Calls `visit` on every instance of the set (null entries skipped).
template <class Visit>
void ForEachInstance(SEffectInstanceSet* set, const Visit& visit) {
    if (set == nullptr || set->instances == nullptr) return;
    for (std::uint32_t i = 0; i < set->count; ++i) {
        if (set->instances[i] != nullptr) visit(*set->instances[i]);
    }
}

SEffectInstanceSet* SetOf(const SEffectPlaceableParts* placeable) {
    return placeable != nullptr ? placeable->instanceSet : nullptr;
}

float ColumnLength(const jxgl::S_FLOAT_MATRIX44& m, int column) {
    const float x = m.at(0, column), y = m.at(1, column), z = m.at(2, column);
    return std::sqrt(x * x + y * y + z * z);
}

} // namespace effect_placeable_ops

using effect_placeable_ops::ForEachInstance;
using effect_placeable_ops::SetOf;

void SetEffectInstancesParam(SEffectInstanceSet* set, std::uint32_t k, float value) {
    ForEachInstance(set, [&](jxgl::EffectInstance& instance) { jxgl::SetEffectFloatParam(&instance, k, value); });
}

void SetEffectInstancesParam11(SEffectPlaceableParts* placeable, float value) {
    if (placeable == nullptr) return;
    placeable->cachedParam11 = value;
    placeable->flags |= SEffectPlaceableParts::kParam11Cached;
    SetEffectInstancesParam(placeable->instanceSet, 11, value);
}

void SetEffectInstanceOwner(SEffectInstanceSet* set, void* owner, std::uint32_t id) {
    ForEachInstance(set, [&](jxgl::EffectInstance& instance) {
        instance.owner = owner;
        instance.ownerId = id;
    });
}

void ClearEffectInstanceOwner(SEffectPlaceableParts* placeable) { SetEffectInstanceOwner(SetOf(placeable), nullptr, 0); }

void SetEffectPlaceableMatrix(SEffectPlaceableParts* placeable, const jxgl::S_FLOAT_MATRIX44& m) {
    if (placeable == nullptr || placeable->instanceSet == nullptr) return;
    ForEachInstance(placeable->instanceSet, [&](jxgl::EffectInstance& instance) { instance.matrix = m; });
    jxgl::S_FLOAT_VECTOR4 rotation;
    jxgl::QuaternionFromMatrix(&rotation, &m);
    jxgl::NormalizeQuaternion(&placeable->rotation, &rotation);
    placeable->position = {m.at(0, 3), m.at(1, 3), m.at(2, 3), 1.0f};
    for (int column = 0; column < 3; ++column) placeable->scale[column] = effect_placeable_ops::ColumnLength(m, column);
}

void RestartEffectEmitters(SEffectPlaceableParts* placeable) {
    ForEachInstance(SetOf(placeable), [](jxgl::EffectInstance& instance) { instance.Start(); });
}

void ForwardEffectValue(SEffectInstanceSet* set, float value) {
    ForEachInstance(set, [value](jxgl::EffectInstance& instance) { instance.ForwardValue(value); });
}

bool IsAnyEffectInstanceActive(const SEffectPlaceableParts* placeable) {
    bool active = false;
    ForEachInstance(SetOf(placeable), [&](jxgl::EffectInstance& instance) { active = active || !instance.IsFinished(); });
    return active;
}

bool IsEffectPlaceableStillActive(const SEffectPlaceableParts* placeable) {
    return placeable != nullptr && (placeable->playsLeft != 0 || IsAnyEffectInstanceActive(placeable));
}

bool SetEffectInstancesFlag(SEffectPlaceableParts* placeable, bool on) {
    bool last = false;
    const auto apply = [on, &last](std::uint32_t& state) {
        state = on ? (state | 1u) : (state & ~1u);
        last = on;
    };
    ForEachInstance(SetOf(placeable), [&](jxgl::EffectInstance& instance) {
        apply(instance.state);
        for (std::uint32_t e = 0; e < instance.emitterCount; ++e) {
            if (instance.emitters[e] != nullptr) apply(instance.emitters[e]->state);
        }
    });
    return last;
}

} // namespace quon
