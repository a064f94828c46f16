#pragma once
// What owners of effect placeables (a model's registered effects) ask of them: their fade and
// the events they are handed. An effect placeable record is reached through the access the
// effect placeable type installs; until one is installed no record answers, so callers never
// guess at an instance's class.
//
//   quon::SetEffectPlaceableAccess(&MyAccess);
//   if (quon::IEffectPlaceableEvents* fx = quon::GetEffectPlaceableEvents(record)) fx->SetFade(-1.0f);

#include <cstdint>

namespace quon {

struct CObjectRecord;

/// An event handed to an effect placeable: a code and four values.
struct SEffectEvent {
    std::uint32_t code = 0;
    float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

/// The effect placeable side of these requests.
class IEffectPlaceableEvents {
public:
    /// The fade value (-1: no fade).
    virtual void SetFade(float fade) = 0;
    /// Takes one event.
    virtual void TakeEvent(const SEffectEvent& event) = 0;

protected:
    ~IEffectPlaceableEvents() = default;
};

/// The events interface of an effect placeable's record, or null.
using EffectPlaceableAccess = IEffectPlaceableEvents* (*)(CObjectRecord* record);
/// Installs the access (null: no record answers); returns the one it replaces.
EffectPlaceableAccess SetEffectPlaceableAccess(EffectPlaceableAccess access);
/// The interface of `record` when it is an effect placeable (type hash 0xE736B039) with an
/// instance and an access is installed; else null.
IEffectPlaceableEvents* GetEffectPlaceableEvents(CObjectRecord* record);

} // namespace quon
