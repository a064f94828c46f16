#pragma once
// Small routines the game code shares: whether sound can be played, the battle mode tests,
// the lock holder, and three helpers that many classes use as virtual slots or record
// builders.
//
//   if (IsSoundOutputUnavailable()) return;   // no sound system, output or usable device
//   uint16_t pair = PackTwoBytes(0x12, 0x34); // 0x1234

#include <cstdint>

namespace jxgl {
class CLockObject;
}

/// False only when the sound system exists, has an output object whose first operation
/// answers 0, and the output's device state is 0 (present and usable); true otherwise.
bool IsSoundOutputUnavailable();

/// Does nothing (a do-nothing virtual slot).
inline void NoOperation() {}

/// A record of two 16-bit values and a pointer.
struct SShortPairAndPointer {
    uint16_t a = 0;
    uint16_t b = 0;
    void* pointer = nullptr;
};
/// Stores a and b as 16-bit values and the pointer; answers the record.
inline SShortPairAndPointer* SetShortPairAndPointer(SShortPairAndPointer* record, uint32_t a, uint32_t b,
                                                    void* pointer) {
    record->a = static_cast<uint16_t>(a);
    record->b = static_cast<uint16_t>(b);
    record->pointer = pointer;
    return record;
}

/// b | (a << 8).
inline uint32_t PackTwoBytes(uint32_t a, uint32_t b) { return b | (a << 8); }

/// Whether any bit of `mask` is set in the battle mode word; false without a battle mode
/// record.
bool TestBattleModeFlags(uint64_t mask);
/// Bit 27 of the battle mode word (false without a record).
bool IsOnlineBattle();
/// Bit 33 of the battle mode word (false without a record).
bool IsBattleModeBit33();

/// A held lock: a lock object, or none for the engine services' own lock.
struct SLockHolder {
    jxgl::CLockObject* lock = nullptr;
};
/// Enters the holder's lock object, or the engine services' lock when it names none.
void EnterLockHolder(SLockHolder* holder);
/// Leaves what EnterLockHolder entered.
void ReleaseLockHolder(SLockHolder* holder);
