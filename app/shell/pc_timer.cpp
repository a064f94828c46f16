// The interval timer and the local date-time record (pc_timer.h).

#include "app/shell/pc_timer.h"

#include "platform/base/clock.h"
#include "platform/os/system/debug_output.h"

#include <utility>

namespace pc_timer {

const platform::Clock* g_clock = nullptr;
int64_t g_clockFrequency = 0;
std::function<platform::os::SystemTime()> g_localTime;

int64_t ReadFrequency() {
    return g_clock != nullptr ? g_clockFrequency : platform::os::GetPerformanceFrequency();
}

int64_t ReadCounter() {
    if (g_clock == nullptr) return platform::os::GetPerformanceCounter();
    // Nanoseconds scaled to the source's frequency without overflowing for centuries.
    const uint64_t now = g_clock->NowNanoseconds();
    const uint64_t whole = now / 1000000000u;
    const uint64_t part = now % 1000000000u;
    const auto frequency = static_cast<uint64_t>(g_clockFrequency);
    return static_cast<int64_t>(whole * frequency + part * frequency / 1000000000u);
}

} // namespace pc_timer

int32_t PCTimer::Initialize() {
    frequency = pc_timer::ReadFrequency();
    if (frequency == 0) {
        platform::os::OutputDebugString(std::u16string_view(u"System does not support high resolution timers\n"));
        return kTimerFail;
    }
    secondsPerCount = 1.0f / static_cast<float>(frequency);
    lastCounter = pc_timer::ReadCounter();
    initialised = 1;
    return kTimerOk;
}

double PCTimer::Tick() {
    if (initialised == 0) {
        platform::os::OutputDebugString(std::u16string_view(u"PCTimer class not initialised.\n"));
        return 0.0;
    }
    currentCounter = pc_timer::ReadCounter();
    lastDelta = currentCounter - lastCounter;
    lastCounter = currentCounter;
    lastSeconds = static_cast<double>(secondsPerCount) * static_cast<double>(lastDelta);
    return lastSeconds;
}

int32_t GetLocalDateTime(SDateTime* record) {
    if (record == nullptr) return -1;
    const platform::os::SystemTime now = pc_timer::g_localTime ? pc_timer::g_localTime() : platform::os::GetLocalTime();
    record->year = now.year;
    record->month = now.month;
    record->day = now.day;
    record->hour = now.hour;
    record->minute = now.minute;
    record->second = now.second;
    record->microseconds = static_cast<uint32_t>(now.milliseconds) * 1000u;
    return 0;
}

void SetPCTimerSource(const platform::Clock* clock, int64_t frequency) {
    pc_timer::g_clock = clock;
    pc_timer::g_clockFrequency = clock != nullptr ? frequency : 0;
}

void SetLocalTimeSource(std::function<platform::os::SystemTime()> source) { pc_timer::g_localTime = std::move(source); }
