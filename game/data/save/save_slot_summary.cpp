// The slot summary in its present form: no battle, the calls counted.

#include "game/data/save/save_slot_summary.h"

#include <atomic>

namespace {

std::atomic<uint32_t> g_calls{0};

} // namespace

SSaveSlotSummary BuildSaveSlotSummary(bool exists, bool damaged) {
    g_calls.fetch_add(1, std::memory_order_relaxed);
    SSaveSlotSummary summary;
    summary.exists = exists;
    summary.damaged = damaged;
    return summary;
}

uint32_t GetSaveSlotSummaryCalls() { return g_calls.load(std::memory_order_relaxed); }
