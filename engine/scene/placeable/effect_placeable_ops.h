#pragma once
// Operations on an effect placeable's instance set that game, script and engine code call
// directly: float parameters, the owner, the matrix, restarting and feeding the emitters,
// the still-playing test and the held flag. Each walks every instance of the set; a
// placeable without an instance set does nothing (and answers false).
//
//   quon::SetEffectInstancesParam11(&placeable, 0.5f);   // cached, flag bit 9, forwarded
//   quon::SetEffectPlaceableMatrix(&placeable, m);        // instances, position, rotation, scales
//   if (!quon::IsAnyEffectInstanceActive(&placeable)) ...
//
// The effect code's matrices carry the translation in column 3.

#include "engine/core/base/float_vector4.h"
#include "engine/core/math/float_matrix44.h"

#include <cstdint>

namespace jxgl {
struct EffectInstance;
}

namespace quon {

/// The particle-effect instances of an effect placeable (entries may be null).
struct SEffectInstanceSet {
    std::uint32_t count = 0;
    jxgl::EffectInstance** instances = nullptr;
};

/// The effect placeable's members these operations use.
struct SEffectPlaceableParts {
    /// Flag word bit 9: cached parameter 11 was written.
    static constexpr std::uint32_t kParam11Cached = 0x200u;
    /// Flag word bit 20: a second-list attachment dies with its model.
    static constexpr std::uint32_t kDiesWithModel = 0x100000u;

    std::uint32_t flags = 0;
    float cachedParam11 = 0.0f;
    jxgl::S_FLOAT_VECTOR4 position = {0.0f, 0.0f, 0.0f, 1.0f};
    jxgl::S_FLOAT_VECTOR4 rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    float scale[3] = {1.0f, 1.0f, 1.0f};
    /// Plays left after the current one: -1 endlessly, 0 none.
    std::int32_t playsLeft = 0;
    SEffectInstanceSet* instanceSet = nullptr;
};

/// Float parameter k (0, 4, 5, 8, 9, 10 or 11) to every instance of the set.
void SetEffectInstancesParam(SEffectInstanceSet* set, std::uint32_t k, float value);
/// Parameter 11 on the placeable: cached, flag bit 9 set, then sent to every instance.
void SetEffectInstancesParam11(SEffectPlaceableParts* placeable, float value);

/// Writes the owner and owner id into every instance of the set.
void SetEffectInstanceOwner(SEffectInstanceSet* set, void* owner, std::uint32_t id);
/// Clears the owner of every instance of the placeable.
void ClearEffectInstanceOwner(SEffectPlaceableParts* placeable);
/// Copies `m` into every instance; the placeable's rotation becomes the normalised rotation
/// of `m`, its position column 3 and its scales the lengths of columns 0, 1 and 2.
void SetEffectPlaceableMatrix(SEffectPlaceableParts* placeable, const jxgl::S_FLOAT_MATRIX44& m);
/// Starts every emitter of every instance.
void RestartEffectEmitters(SEffectPlaceableParts* placeable);
/// Hands `value` (a fraction in 0..1) to every emitter of every instance of the set.
void ForwardEffectValue(SEffectInstanceSet* set, float value);
inline void ForwardEffectValue(SEffectPlaceableParts* placeable, float value) {
    if (placeable != nullptr) ForwardEffectValue(placeable->instanceSet, value);
}
/// True as soon as one instance has not finished; false without instances.
bool IsAnyEffectInstanceActive(const SEffectPlaceableParts* placeable);
/// Whether the effect still plays or will play again (plays left).
bool IsEffectPlaceableStillActive(const SEffectPlaceableParts* placeable);
/// Sets (on) or clears bit 0 of every instance's state word and of its emitters'; answers
/// the last value written (false when nothing was written).
bool SetEffectInstancesFlag(SEffectPlaceableParts* placeable, bool on);

} // namespace quon
