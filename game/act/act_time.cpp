// Act time (act_time.h).

#include "game/act/act_time.h"

#include <algorithm>
#include <atomic>

namespace act_time {

std::atomic<uint32_t> g_tickFrames{1};
std::atomic<float> g_scale{1.0f};
std::atomic<float> g_previousScale{1.0f};
std::atomic<float> g_clock{0.0f};
std::atomic<uint32_t> g_frameCounter{0};
SActSpeedModifier g_modifiers[3];

} // namespace act_time

void SetTickFrameCount(uint32_t frames) { act_time::g_tickFrames.store(std::clamp(frames, 1u, 4u), std::memory_order_relaxed); }
uint32_t GetTickFrameCount() { return act_time::g_tickFrames.load(std::memory_order_relaxed); }
float ActTickFrames() { return static_cast<float>(GetTickFrameCount()) * GetPreviousActTimeScale(); }
float GetActTimeScale() { return act_time::g_scale.load(std::memory_order_relaxed); }
void MultiplyActTimeScale(float factor) {
    act_time::g_scale.store(GetActTimeScale() * factor, std::memory_order_relaxed);
}
float GetPreviousActTimeScale() { return act_time::g_previousScale.load(std::memory_order_relaxed); }
void SetPreviousActTimeScale(float scale) { act_time::g_previousScale.store(scale, std::memory_order_relaxed); }

void UpdateActTime(bool hold) {
    SetPreviousActTimeScale(GetActTimeScale());
    act_time::g_scale.store(1.0f, std::memory_order_relaxed);
    const float elapsed = ActTickFrames();
    for (SActSpeedModifier& modifier : act_time::g_modifiers) {
        if (modifier.startDuration <= 0.0f) continue;
        modifier.remaining -= elapsed;
        if (modifier.remaining <= 0.0f) modifier = SActSpeedModifier{};
    }
    if (hold) SetPreviousActTimeScale(0.0f);
}

void SetSpeedModifier(int32_t which, float duration, float factor, int32_t mode) {
    if (which < 0 || which > 2) return;
    act_time::g_modifiers[which] = SActSpeedModifier{duration, duration, factor, mode};
}

void ClearSpeedModifier(int32_t which) {
    if (which >= 0 && which <= 2) act_time::g_modifiers[which] = SActSpeedModifier{};
}

SActSpeedModifier GetSpeedModifier(int32_t which) {
    return which >= 0 && which <= 2 ? act_time::g_modifiers[which] : SActSpeedModifier{};
}

float GetActClock() { return act_time::g_clock.load(std::memory_order_relaxed); }
uint32_t GetActFrameCounter() { return act_time::g_frameCounter.load(std::memory_order_relaxed); }

void AdvanceActClock() {
    act_time::g_frameCounter.fetch_add(1, std::memory_order_relaxed);
    act_time::g_clock.store(std::min(kActClockCap, GetActClock() + GetPreviousActTimeScale()),
                            std::memory_order_relaxed);
}

void ResetActTime() {
    act_time::g_clock.store(0.0f, std::memory_order_relaxed);
    act_time::g_frameCounter.store(0, std::memory_order_relaxed);
    act_time::g_scale.store(1.0f, std::memory_order_relaxed);
    act_time::g_previousScale.store(1.0f, std::memory_order_relaxed);
    for (int32_t i = 0; i < 3; ++i) ClearSpeedModifier(i);
}
