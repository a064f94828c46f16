#pragma once
// The pair play of the blend and full-body IK players (their ApplyPair): each animation is
// played onto its target's animation target at one time, each target's realtime rig runs
// when asked, then each target's update runs with the owner's flag words, timed into the
// owner's counter. Nothing is played unless every target has its instance and animation
// target.
//
//   const quon::SPairPlay plays[2] = {{source, first}, {destination, second}};
//   bool ok = quon::PlayPair(job, system, owner, plays, 2, flags, time, applyRig);

#include <cstdint>

namespace quon {

struct CObjectRecord;
class CQuonSystem;
class IModelAnimationDataObject;
class IRenderJob;
struct RenderContext;

/// One animation (may be null: nothing played) and the target it is played onto.
struct SPairPlay {
    IModelAnimationDataObject* animation = nullptr;
    CObjectRecord* target = nullptr;
};

/// Plays `count` pairs; false, playing nothing, without an owner or when a target lacks its
/// record, instance or animation target.
bool PlayPair(IRenderJob* job, CQuonSystem* system, RenderContext* owner, const SPairPlay* plays, std::uint32_t count,
              const std::uint32_t* flags, float time, bool applyRig);

} // namespace quon
