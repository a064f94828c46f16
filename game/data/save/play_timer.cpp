// The play timer state and its seconds source.

#include "game/data/save/play_timer.h"

#include <chrono>

namespace {

uint32_t (*g_source)() = nullptr;

} // namespace

SPlayTimer& GetPlayTimer() {
    static SPlayTimer timer;
    return timer;
}

uint32_t PlayTimerNow() {
    if (g_source != nullptr) return g_source();
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return uint32_t(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

void SetPlayTimerSource(uint32_t (*source)()) { g_source = source; }

uint32_t ResetPlayTimerMarks() {
    const uint32_t now = PlayTimerNow();
    GetPlayTimer().firstMark = now;
    GetPlayTimer().secondMark = now;
    return now;
}
