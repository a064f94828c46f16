// Spin lock, shared constant bodies and colour conversions (see engine_primitives.h).

#include "engine/core/services/engine_primitives.h"

#include "engine/core/base/float_vector4.h"

#include "engine/core/base/bit_lock.h"
#include "engine/core/services/core_services.h"

#include <cmath>

namespace jxgl {

void InitLockWord(std::atomic<std::uint32_t>& word) { word.store(0); }

std::uint32_t AcquireSpinLock(std::atomic<std::uint32_t>& word) {
    // The try counter runs for the whole call: the back-off of every engine spin-wait (a
    // yield at every 4096th try, from the 16384th try on a 1 ms sleep instead).
    std::uint32_t tries = 0;
    for (;;) {
        std::uint32_t expected = 0;
        if (word.compare_exchange_strong(expected, 1u)) {
            return 0;
        }
        quon::SpinBackOff(tries);
    }
}

bool TryAcquireSpinLock(std::atomic<std::uint32_t>& word) {
    std::uint32_t expected = 0;
    return word.compare_exchange_strong(expected, 1u);
}

std::uint32_t ReleaseSpinLock(std::atomic<std::uint32_t>& word) {
    std::uint32_t expected = 1;
    word.compare_exchange_strong(expected, 0u);
    return expected;  // 1 on success; otherwise the value found, left in place
}

void* ServicesRealloc(void* address, std::uint64_t size) {
    CCoreServices* services = EngineServices();
    if (services == nullptr) return nullptr;
    return services->GetAllocator()->Reallocate(address, size, kServicesObjectTag);
}

void ServicesFree(void* address) {
    if (address == nullptr) return;
    if (CCoreServices* services = EngineServices()) services->GetAllocator()->Free(address);
}

void DoNothingSlot() {}

std::uint64_t ReturnZero() { return 0; }

bool ReturnTrue() { return true; }

bool ReturnFalse() { return false; }

S_FLOAT_VECTOR4* HsvToRgb(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* in) {
    const float h = in->x, s = in->y, v = in->z, alpha = in->w;
    if (s == 0.0f) {
        *out = {v, v, v, alpha};
        return out;
    }
    const float sector = std::trunc(h * 6.0f);
    const float f = h < 1.0f ? h * 6.0f - sector : 0.0f;
    // A hue outside 0..1 (or not a number) still picks one of the six sectors rather than
    // leaving the colour unwritten.
    int i = 0;
    if (std::isfinite(sector)) {
        float wrapped = std::fmod(sector, 6.0f);
        if (wrapped < 0.0f) {
            wrapped += 6.0f;
        }
        i = static_cast<int>(wrapped) % 6;
    }
    const float p = (1.0f - s) * v;
    const float q = (1.0f - s * f) * v;
    const float t = (1.0f - (1.0f - f) * s) * v;
    switch (i) {
    case 0: *out = {v, t, p, alpha}; break;
    case 1: *out = {q, v, p, alpha}; break;
    case 2: *out = {p, v, t, alpha}; break;
    case 3: *out = {p, q, v, alpha}; break;
    case 4: *out = {t, p, v, alpha}; break;
    default: *out = {v, p, q, alpha}; break;
    }
    return out;
}

S_FLOAT_VECTOR4* RgbToHsv(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* in) {
    const float r = in->x, g = in->y, b = in->z, alpha = in->w;
    // Ties go to red, then green: green is the maximum only when above red, blue only when
    // above the one that won so far. The hue formula follows the winner.
    enum { kRed, kGreen, kBlue } winner;
    float maximum;
    if (g > r) {
        winner = b > g ? kBlue : kGreen;
    } else {
        winner = b > r ? kBlue : kRed;
    }
    maximum = winner == kRed ? r : winner == kGreen ? g : b;
    const float minimum = std::fmin(r, std::fmin(g, b));
    const float d = maximum - minimum;

    float hue = 0.0f;
    if (d > 0.0f) {
        switch (winner) {
        case kRed: hue = 60.0f * (g - b) / d; break;
        case kGreen: hue = 60.0f * (b - r) / d + 120.0f; break;
        case kBlue: hue = 60.0f * (r - g) / d + 240.0f; break;
        }
        if (hue < 0.0f) {
            hue += 360.0f;
        } else if (hue > 360.0f) {
            hue -= 360.0f;
        }
    }
    *out = {hue / 360.0f, maximum != 0.0f ? d / maximum : 0.0f, maximum, alpha};
    return out;
}

} // namespace jxgl
