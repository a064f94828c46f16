#include "engine/sound/core/shared_routines.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace quon {
namespace shared_routines {

constexpr float kPi = std::numbers::pi_v<float>;

float Radians(float degrees) { return degrees * kPi / 180.0f; }

std::uint32_t WeightedChoice(const std::uint32_t* weights, std::uint32_t count, std::uint32_t total,
                             std::uint32_t skip, Jxsl2Random& random) {
    std::uint32_t span = total;
    if (skip < count) {
        span = total - weights[skip] - 1;
        span += 1;
    }
    const auto threshold = static_cast<std::uint32_t>(static_cast<float>(random.Draw()) * (1.0f / 32768.0f) *
                                                      static_cast<float>(span));
    std::uint64_t sum = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (i == skip) continue;
        sum += weights[i];
        if (threshold < sum) return i;
    }
    return 0;
}

} // namespace shared_routines

void Jxsl2Fader::Begin(float to, std::uint32_t frames) {
    if (frames == 0) {
        current = start = target = to;
        elapsed = duration = 0;
        return;
    }
    start = current;
    target = to;
    elapsed = 0;
    duration = frames;
}

float Jxsl2Fader::Advance(std::uint32_t frames) {
    if (duration == 0) return current;
    elapsed += frames;
    if (elapsed < duration) {
        current = start + (target - start) * static_cast<float>(elapsed) / static_cast<float>(duration);
        return current;
    }
    start = current = target;
    elapsed = duration = 0;
    return target;
}

std::int32_t SetSpeakerLayout(Jxsl2SpeakerAngles& angles, std::uint32_t layout) {
    using shared_routines::Radians;
    switch (layout) {
    case 0: angles = {shared_routines::kPi / 4.0f, 3.0f * shared_routines::kPi / 4.0f, -1.0f}; return 0;
    case 1: angles = {shared_routines::kPi / 6.0f, Radians(110.0f), -1.0f}; return 0;
    case 2: angles = {shared_routines::kPi / 6.0f, Radians(110.0f), Radians(150.0f)}; return 0;
    default: return -1;
    }
}

void AzimuthToPan(const Jxsl2SpeakerAngles& angles, float azimuth, float scale, float& x, float& y, bool noBackPair) {
    const float pi = shared_routines::kPi;
    const float m = std::fabs(azimuth);
    const float a = angles.front;
    const float b = angles.surround;
    const float c = angles.back;
    float px = 0.0f;
    float py = 0.0f;
    if (m <= a) {
        px = m / a;
        py = -1.0f;
    } else if (!noBackPair && c >= 0.0f) {
        if (m <= b) {
            px = 1.0f;
            py = (m - a) / (b - a) - 1.0f;
        } else if (m <= c) {
            px = 1.0f;
            py = (m - b) / (c - b);
        } else {
            px = (m - pi) / (c - pi);
            py = 1.0f;
        }
    } else if (m <= b) {
        px = 1.0f;
        py = 2.0f * (m - a) / (b - a) - 1.0f;
    } else {
        px = (m - pi) / (b - pi);
        py = 1.0f;
    }
    x = px * scale;
    y = py * scale;
    if (azimuth < 0.0f) x = -x;
}

std::uint32_t Jxsl2Random::Draw() {
    state = state * 214013u + 2531011u;
    return static_cast<std::uint32_t>(state >> 16) & 0x7fffu;
}

std::uint32_t Jxsl2Random::Below(std::uint32_t n) {
    return static_cast<std::uint32_t>(static_cast<float>(Draw()) * (1.0f / 32768.0f) * static_cast<float>(n));
}

Jxsl2ShuffleState Jxsl2ShuffleState::Load(std::uint16_t count, std::uint32_t stateWord, std::uint32_t seedWord,
                                          Jxsl2Random& random) {
    Jxsl2ShuffleState shuffle;
    shuffle.count = count;
    if (count == 0) return shuffle;
    if (stateWord == 0xFFFFFFFFu) {
        shuffle.position = 0;
        shuffle.start = static_cast<std::uint16_t>(random.Draw() % count);
        shuffle.seed = random.Draw();
    } else {
        shuffle.position = static_cast<std::uint16_t>((stateWord & 0xFFFFu) % count);
        shuffle.start = static_cast<std::uint16_t>((stateWord >> 16) % count);
        shuffle.seed = seedWord;
    }
    return shuffle;
}

std::uint32_t Jxsl2ShuffleState::PickAt(std::uint16_t pos) const {
    if (count == 0) return 0;
    std::uint32_t c = (static_cast<std::uint32_t>(start) + pos) % count;
    std::uint32_t k = 0;
    std::uint32_t s = seed;
    while (c != 0) {
        const std::uint32_t d = count - k - 1;
        if (d == 0) break;
        ++k;
        c = (c + (s % d) - 1) % d;
        s /= d;
    }
    return k;
}

std::uint32_t Jxsl2ShuffleState::Next(Jxsl2Random& random) {
    if (count == 0) return 0;
    const std::uint32_t pick = PickAt(position);
    ++position;
    if (position < count) return pick;
    position = 0;
    seed = random.Draw();
    start = static_cast<std::uint16_t>(random.Draw() % count);
    if (PickAt(0) == pick) start = static_cast<std::uint16_t>((start + 1u) % count);
    return pick;
}

std::int32_t Jxsl2ChooseChild(Jxsl2Selection& sel, Jxsl2Random& random) {
    const std::uint32_t n = sel.count;
    if (n == 0) return -2;
    if (sel.selector >= 0) return static_cast<std::int32_t>(static_cast<std::uint32_t>(sel.selector) % n);
    switch (sel.mode) {
    case kJxsl2SelectAll: return -1;
    case kJxsl2SelectRandom:
        if (sel.weights != nullptr) {
            return static_cast<std::int32_t>(shared_routines::WeightedChoice(sel.weights, n, sel.totalWeight, 0xFFFFFFFFu, random));
        }
        return static_cast<std::int32_t>(random.Below(n));
    case kJxsl2SelectSequential: {
        if (sel.stateWord == 0xFFFFFFFFu) sel.stateWord = random.Below(n);
        const std::uint32_t index = sel.stateWord % n;
        sel.stateWord = (index + 1) % n;
        return static_cast<std::int32_t>(index);
    }
    case kJxsl2SelectShuffle: {
        Jxsl2ShuffleState shuffle = Jxsl2ShuffleState::Load(static_cast<std::uint16_t>(n), sel.stateWord, sel.seedWord, random);
        const std::uint32_t pick = shuffle.Next(random);
        sel.stateWord = shuffle.StateWord();
        sel.seedWord = shuffle.seed;
        return static_cast<std::int32_t>(pick);
    }
    case kJxsl2SelectNoRepeat: {
        if (n < 2) return 0;
        const std::uint32_t previous = sel.stateWord;
        std::uint32_t index = 0;
        if (sel.weights != nullptr) {
            index = shared_routines::WeightedChoice(sel.weights, n, sel.totalWeight, previous, random);
        } else {
            index = random.Below(n - 1);
            if (index == previous) ++index;
        }
        sel.stateWord = index;
        return static_cast<std::int32_t>(index);
    }
    default: return -2;
    }
}

float Jxsl2ReadF32(const std::byte* p) {
    const std::uint32_t bits = Jxsl2ReadU32(p);
    float value = 0.0f;
    std::memcpy(&value, &bits, 4);
    return value;
}

float PickRandomValue(std::byte* record, Jxsl2Random& random) {
    const std::uint32_t mode = Jxsl2ReadU32(record);
    const std::uint32_t n = Jxsl2ReadU32(record + 4);
    // Without choices the record's own fields hold the value; no index, no modulo by zero.
    if (n == 0) return Jxsl2ReadF32(record + 8);
    std::uint32_t state = Jxsl2ReadU32(record + 20);
    std::uint32_t i = 0;
    switch (mode) {
    case 1:
        if (state == 0xFFFFFFFFu) state = random.Below(n);
        i = state % n;
        state = (i + 1) % n;
        break;
    case 2: {
        Jxsl2ShuffleState shuffle = Jxsl2ShuffleState::Load(static_cast<std::uint16_t>(n), state, Jxsl2ReadU32(record + 24), random);
        i = shuffle.Next(random);
        state = shuffle.StateWord();
        Jxsl2WriteU32(record + 24, shuffle.seed);
        break;
    }
    case 3:
        if (n <= 1) return 0.0f;
        do {
            i = random.Below(n);
        } while (i == state);
        state = i;
        break;
    default: i = random.Below(n); break;
    }
    Jxsl2WriteU32(record + 20, state);
    float base = 0.0f;
    float range = 0.0f;
    std::uint32_t steps = 0;
    if (n > 1) {
        base = Jxsl2ReadF32(record + Jxsl2ReadU32(record + 8) + 4 * i);
        range = Jxsl2ReadF32(record + Jxsl2ReadU32(record + 12) + 4 * i);
        steps = Jxsl2ReadU32(record + Jxsl2ReadU32(record + 16) + 4 * i);
    } else {
        base = Jxsl2ReadF32(record + 8);
        range = Jxsl2ReadF32(record + 12);
        steps = Jxsl2ReadU32(record + 16);
    }
    if (!(range > 0.0f)) return base;
    const std::uint32_t r = random.Draw();
    if (steps >= 2) {
        const auto step = static_cast<std::uint32_t>(static_cast<float>(r) * (1.0f / 32768.0f) * static_cast<float>(steps));
        return static_cast<float>(step) / static_cast<float>(steps - 1) * range + base;
    }
    return static_cast<float>(r) / 32767.0f * ((base + range) - base) + base;
}

const std::byte* FindChunk(const std::byte* header, std::size_t size, std::uint32_t kind, const std::byte* start) {
    if (header == nullptr || size < 64) return nullptr;
    const std::size_t end = std::min<std::size_t>(size, Jxsl2ReadU32(header + 28));
    bool started = start == nullptr;
    std::size_t at = 64;
    while (at + 8 < end) {
        const std::byte* chunk = header + at;
        if (chunk == start) started = true;
        const std::uint32_t chunkKind = Jxsl2ReadU32(chunk);
        const std::uint32_t chunkSize = Jxsl2ReadU32(chunk + 4);
        if (started) {
            if (chunkKind == 0) return nullptr;
            if (chunkKind == kind) return chunk;
        }
        // A chunk shorter than its own head would never move the walk on.
        if (chunkSize < 8) return nullptr;
        at += chunkSize;
    }
    return nullptr;
}

std::int32_t ReadWaveFormatSummary(const std::byte* wave, std::size_t size, std::uint32_t summary[5]) {
    if (wave == nullptr || size < 24) return -53;
    if (Jxsl2ReadU32(wave + 16) != 1) return -53;
    const std::uint32_t pointerAt = Jxsl2ReadU32(wave + 20);
    if (pointerAt > size - 4) return -53;
    const std::uint32_t formatAt = Jxsl2ReadU32(wave + pointerAt);
    if (formatAt > size || size - formatAt < 40) return -54;
    const std::byte* format = wave + formatAt;
    switch (Jxsl2ReadU32(format)) {
    case 0x27052510u: case 0x2eb6ca6fu: case 0x36686fceu: case 0x434b42abu:
    case 0x4ebdfd41u: case 0xe96fd86au: case 0xf973f26fu: case 0xfa3dd12bu:
        summary[0] = Jxsl2ReadU32(format + 12);
        for (int k = 0; k < 4; ++k) summary[1 + k] = Jxsl2ReadU32(format + 20 + 4 * k);
        return 0;
    case 0x6cfcf4a0u: case 0x7c002264u: case 0x7d43d038u: case 0x8d47ea3du: case 0x9f5292dfu: case 0xd71f3a79u:
        summary[0] = Jxsl2ReadU32(format + 12);
        for (int k = 0; k < 4; ++k) summary[1 + k] = Jxsl2ReadU32(format + 24 + 4 * k);
        return 0;
    case 0x807fd1fbu:
        summary[0] = Jxsl2ReadU32(format + 12);
        summary[1] = static_cast<std::uint32_t>(static_cast<std::int64_t>(Jxsl2ReadF32(format + 20)));
        summary[2] = 0xFFFFFFFFu;
        summary[3] = 0;
        summary[4] = 0;
        return 0;
    default: return -54;
    }
}

std::uint32_t DefinitionKindCode(const std::byte* chunk) {
    switch (Jxsl2ReadU32(chunk)) {
    case 0x368c88bdu: {
        const std::uint32_t mode = Jxsl2ReadU32(chunk + 12) & 0xF0000u;
        return mode == 0 ? 1 : mode == 0x10000u ? 2 : 0;
    }
    case 0xc18ec4c9u: {
        const std::uint32_t mode = Jxsl2ReadU32(chunk + 16) & 0xF0000u;
        return mode == 0 ? 1 : mode == 0x10000u ? 2 : 0;
    }
    case 0xcabe6f83u: {
        const std::uint32_t mode = Jxsl2ReadU32(chunk + 12) & 0xF0000u;
        return mode == 0x10000u ? 1 : mode == 0x20000u ? 2 : mode == 0x40000u ? 4 : 0;
    }
    case 0xf13bd2a9u: return 4;
    default: return 0;
    }
}

} // namespace quon
