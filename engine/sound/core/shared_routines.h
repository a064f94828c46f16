#pragma once
// Small routines the manager, the bank code and the sound objects share: the linear fader,
// speaker layouts and the azimuth-to-pan mapping, the chunk lookup in a resource file, the
// library's random generator with the child selection rules (random, weighted, sequential,
// shuffle, no immediate repeat), randomised parameter values, the wave format summary and the
// kind code of a definition chunk. No locks: callers provide them.
#include <cstddef>
#include <cstdint>

namespace quon {

/// Linear fader {current, start, target, elapsed frames, duration frames}; at rest when the
/// duration is 0.
struct Jxsl2Fader {
    float current = 1.0f;
    float start = 1.0f;
    float target = 1.0f;
    std::uint32_t elapsed = 0;
    std::uint32_t duration = 0;

    /// Starts a ramp from the current value to `to` over `frames` (0: at once).
    void Begin(float to, std::uint32_t frames);
    /// Advances by `frames`; a ramp that reaches its end lands on the target and rests.
    float Advance(std::uint32_t frames);
};

/// Front, surround and back pair angles in radians (back -1: no back pair).
struct Jxsl2SpeakerAngles {
    float front = 0.0f;
    float surround = 0.0f;
    float back = -1.0f;
};

/// Layouts 0 (45/135), 1 (30/110, the default) and 2 (30/110/150); -1 for others, angles kept.
std::int32_t SetSpeakerLayout(Jxsl2SpeakerAngles& angles, std::uint32_t layout);

/// Maps an azimuth (radians) to a point of [-1, 1]^2 scaled by `scale` (x right, y -1 front).
void AzimuthToPan(const Jxsl2SpeakerAngles& angles, float azimuth, float scale, float& x, float& y, bool noBackPair);

/// The library's random generator: x = x * 214013 + 2531011 (mod 2^64), starting at 1; a draw
/// is bits 16..30 of the new state.
struct Jxsl2Random {
    std::uint64_t state = 1;
    /// 0..32767.
    std::uint32_t Draw();
    /// The truncated single-precision product draw x 2^-15 x n.
    std::uint32_t Below(std::uint32_t n);
};

/// Shuffle state of a selecting node: item count, position in the cycle, start offset, seed.
struct Jxsl2ShuffleState {
    std::uint16_t count = 0;
    std::uint16_t position = 0;
    std::uint16_t start = 0;
    std::uint32_t seed = 0;

    /// From the stored state word (position low, start high) and seed word; 0xFFFFFFFF starts
    /// a new shuffle with two draws.
    static Jxsl2ShuffleState Load(std::uint16_t count, std::uint32_t stateWord, std::uint32_t seedWord, Jxsl2Random& random);
    /// The next pick; at the end of a cycle draws the next cycle, whose first pick differs
    /// from the last one.
    std::uint32_t Next(Jxsl2Random& random);
    std::uint32_t StateWord() const { return static_cast<std::uint32_t>(position) | (static_cast<std::uint32_t>(start) << 16); }
    /// The pick at the current position, without stepping.
    std::uint32_t PickAt(std::uint16_t pos) const;
};

/// Selection modes of groups and variations.
enum : std::uint32_t {
    kJxsl2SelectAll = 0,
    kJxsl2SelectRandom = 1,
    kJxsl2SelectSequential = 2,
    kJxsl2SelectShuffle = 3,
    kJxsl2SelectNoRepeat = 4,
};

/// What a selecting node knows when it chooses.
struct Jxsl2Selection {
    std::uint32_t mode = 0;
    std::uint32_t count = 0;
    /// Explicit index (not negative): child selector mod count, the state untouched.
    std::int32_t selector = -1;
    std::uint32_t stateWord = 0xFFFFFFFFu;  // in/out
    std::uint32_t seedWord = 0xFFFFFFFFu;   // in/out
    const std::uint32_t* weights = nullptr; // null: no weights
    std::uint32_t totalWeight = 0;
};

/// The child to build: 0..count-1; -1 for "every child" (mode 0); -2 for none (no children or
/// an unknown mode). Updates the state words of `selection`.
std::int32_t Jxsl2ChooseChild(Jxsl2Selection& selection, Jxsl2Random& random);

/// A randomised parameter value from its record (inside bank data, state words written back).
/// A record without choices yields its base.
float PickRandomValue(std::byte* record, Jxsl2Random& random);

/// The first chunk of `kind` in the resource file of `size` bytes at `header`, from `start`
/// (inclusive; null: the first chunk); a kind-0 chunk ends the walk. Null when none.
const std::byte* FindChunk(const std::byte* header, std::size_t size, std::uint32_t kind, const std::byte* start);

/// Five words summarising a wave's format; -53 version not 1, -54 unknown format chunk.
std::int32_t ReadWaveFormatSummary(const std::byte* wave, std::size_t size, std::uint32_t summary[5]);

/// The kind code of a definition chunk: 1 first family, 2 second, 4 direct, 0 other.
std::uint32_t DefinitionKindCode(const std::byte* chunk);

/// Little-endian reads and writes of bank words.
inline std::uint32_t Jxsl2ReadU32(const std::byte* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void Jxsl2WriteU32(std::byte* p, std::uint32_t v) {
    p[0] = static_cast<std::byte>(v);
    p[1] = static_cast<std::byte>(v >> 8);
    p[2] = static_cast<std::byte>(v >> 16);
    p[3] = static_cast<std::byte>(v >> 24);
}
float Jxsl2ReadF32(const std::byte* p);

} // namespace quon
