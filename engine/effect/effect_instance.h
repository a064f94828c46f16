#pragma once
// jxgl::EffectInstance: one playing particle effect, as its owners drive it. An instance has
// an owner and owner id, a 4x4 matrix, a state word and its emitters; an owner starts every
// emitter, hands them a value (a fraction in 0..1), sends them float parameters and asks
// whether the instance has finished.
//
//   jxgl::EffectInstance instance;
//   instance.emitters = emitters;  instance.emitterCount = 2;
//   instance.Start();                                  // plays, every emitter started
//   jxgl::SetEffectFloatParam(&instance, 4, 0.5f);    // parameter 4 to every emitter
//   if (instance.IsFinished()) ...
//
// An instance with a duration below 0 plays until its emitters die out; with one of 0 or
// more it finishes once that many seconds have passed (Advance counts them).

#include "engine/core/math/float_matrix44.h"

#include <cstdint>

namespace jxgl {

/// One emitter of an effect instance.
class IEffectEmitter {
public:
    /// Bit 0 of the state word: the emitter is held (the owner's flag).
    static constexpr std::uint32_t kStateHeld = 0x1u;

    virtual ~IEffectEmitter() = default;
    /// Starts (or restarts) emitting.
    virtual void Start() = 0;
    /// Takes the owner's value, a fraction in 0..1.
    virtual void TakeValue(float value) = 0;
    /// Takes a float parameter message for emitter parameter `slot`.
    virtual void TakeParameter(std::uint32_t slot, float value) = 0;
    /// Whether the emitter still emits or has live particles.
    virtual bool IsAlive() const = 0;

    std::uint32_t state = 0;
};

/// Float parameters an owner may send; the runtime maps each to its emitter slot.
inline constexpr std::uint32_t kEffectFloatParamCount = 12;

/// A playing particle effect.
struct EffectInstance {
    /// Bit 0 of the state word: the instance is held (the owner's flag).
    static constexpr std::uint32_t kStateHeld = 0x1u;

    void* owner = nullptr;
    std::uint32_t ownerId = 0;
    S_FLOAT_MATRIX44 matrix = IdentityMatrix44();
    std::uint32_t state = 0;
    IEffectEmitter** emitters = nullptr;   ///< entries may be null
    std::uint32_t emitterCount = 0;
    bool playing = false;
    float duration = -1.0f;                ///< seconds; below 0 until the emitters die out
    float elapsed = 0.0f;

    /// Plays from the start: the elapsed time back to 0, every emitter started.
    void Start();
    /// Hands `value` to every emitter.
    void ForwardValue(float value);
    /// Counts `seconds` of play.
    void Advance(float seconds) {
        if (playing) elapsed += seconds;
    }
    /// True when not playing, when a fixed duration has elapsed, or when no emitter is alive.
    bool IsFinished() const;
};

/// Sends float parameter `index` (below kEffectFloatParamCount; others are ignored) to every
/// emitter of the instance as a parameter message for the emitter slot the index maps to.
void SetEffectFloatParam(EffectInstance* instance, std::uint32_t index, float value);
/// The emitter slot of float parameter `index`, or -1 outside the table.
std::int32_t EffectParamSlot(std::uint32_t index);

} // namespace jxgl
