// The process-wide battle mode record.

#include "game/battle/battle_mode_flags.h"

namespace {
// Published with release so a reader on another thread sees the defaults written.
std::atomic<BattleModeFlags*> g_battleModeFlags{nullptr};
}

BattleModeFlags* GetBattleModeFlags() { return g_battleModeFlags.load(std::memory_order_acquire); }

BattleModeFlags* CreateBattleModeRecord() {
    if (BattleModeFlags* existing = GetBattleModeFlags()) return existing;
    auto* record = new BattleModeFlags();
    BattleModeFlags* expected = nullptr;
    if (!g_battleModeFlags.compare_exchange_strong(expected, record, std::memory_order_acq_rel)) {
        delete record;  // another thread published one first
        return expected;
    }
    return record;
}

void DestroyBattleModeRecord() {
    delete g_battleModeFlags.exchange(nullptr, std::memory_order_acq_rel);
}

uint64_t BattleModeFlags::FoldRequests() {
    const uint64_t set = pending.exchange(0);
    const uint64_t clear = clearRequests.exchange(0);
    uint64_t word = (mode.load() | set) & ~clear;
    if ((word & (kBattleModeBit2 | (1ull << 32))) != 0 && (word & (kBattleModeBit5 | kBattleModeBit6)) != 0)
        word &= ~(kBattleModeBit5 | kBattleModeBit6);
    mode.store(word);
    return word;
}
