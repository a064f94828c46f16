#pragma once
// The rare-weapon collection tracker: after a weapon is stored it counts the weapon kinds of
// class 3 that can be had and raises bit 2 of its flags once any of them is owned and bit 3
// once all of them are. The bits are kept once raised (selling a rare weapon does not take a
// reached goal back).
//
//   AddWeapon(121, 0, 0, nullptr);                       // re-evaluates the tracker
//   if (RareWeaponCollectionTracker::Instance().Flags() & kRareWeaponAllOwned) { ... }
//
// A kind can be had when CanAddWeapon(kind, true, false) holds; it is owned when any weapon
// storage slot holds it. Main thread only.

#include <cstdint>

inline constexpr uint32_t kRareWeaponAnyOwned = 1u << 2;
inline constexpr uint32_t kRareWeaponAllOwned = 1u << 3;

class RareWeaponCollectionTracker {
public:
    /// The process-wide tracker.
    static RareWeaponCollectionTracker& Instance();

    /// Re-counts the available and owned class-3 weapon kinds and raises the bits they reach.
    void Reevaluate();
    uint32_t Flags() const { return m_flags; }
    uint32_t AvailableCount() const { return m_available; }
    uint32_t OwnedCount() const { return m_owned; }
    /// Forgets the flags and counts (a new game, or tests).
    void Reset() { m_flags = m_available = m_owned = 0; }

private:
    uint32_t m_flags = 0;
    uint32_t m_available = 0;
    uint32_t m_owned = 0;
};
