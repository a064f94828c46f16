#include "engine/sound/core/shared_routines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <set>
#include <vector>

namespace shared_routines_test {

using namespace quon;

constexpr float kPi = std::numbers::pi_v<float>;

TEST(SoundSharedRoutines, FaderRampsAndLandsExactlyOnTheTarget) {
    Jxsl2Fader fader;
    fader.current = fader.start = fader.target = 0.0f;
    fader.Begin(1.0f, 100);
    EXPECT_FLOAT_EQ(fader.Advance(25), 0.25f);
    EXPECT_FLOAT_EQ(fader.Advance(100), 1.0f);
    EXPECT_EQ(fader.duration, 0u);
    EXPECT_FLOAT_EQ(fader.start, 1.0f);
    EXPECT_FLOAT_EQ(fader.Advance(10), 1.0f);
}

TEST(SoundSharedRoutines, SpeakerLayoutsAndAzimuthToPan) {
    Jxsl2SpeakerAngles angles;
    ASSERT_EQ(SetSpeakerLayout(angles, 1), 0);
    const Jxsl2SpeakerAngles kept = angles;
    EXPECT_EQ(SetSpeakerLayout(angles, 3), -1);
    EXPECT_EQ(angles.front, kept.front);
    struct SCase {
        std::uint32_t layout;
        float azimuth, x, y;
    };
    const SCase cases[] = {
        {1, 0.0f, 0.0f, -2.0f},        // straight ahead: front edge
        {1, kPi, 0.0f, 2.0f},          // behind: back edge
        {1, -kPi / 2, -2.0f, 1.0f},    // left: x = -scale, y = 0.5 scale
        {0, kPi / 8, 1.0f, -2.0f},     // half the front angle of layout 0
        {2, 130.0f * kPi / 180.0f, 2.0f, 1.0f}, // between surround and back pairs
    };
    for (const SCase& c : cases) {
        SetSpeakerLayout(angles, c.layout);
        float x = 9.0f;
        float y = 9.0f;
        AzimuthToPan(angles, c.azimuth, 2.0f, x, y, false);
        EXPECT_NEAR(x, c.x, 1e-5f) << "layout " << c.layout << " azimuth " << c.azimuth;
        EXPECT_NEAR(y, c.y, 1e-5f) << "layout " << c.layout << " azimuth " << c.azimuth;
    }
}

// A random parameter record with up to three choices behind it.
struct SRecord {
    explicit SRecord(std::uint32_t mode, std::uint32_t n, float base, float range, std::uint32_t steps) : bytes(64) {
        Jxsl2WriteU32(bytes.data(), mode);
        Jxsl2WriteU32(bytes.data() + 4, n);
        std::memcpy(bytes.data() + 8, &base, 4);
        std::memcpy(bytes.data() + 12, &range, 4);
        Jxsl2WriteU32(bytes.data() + 16, steps);
        Jxsl2WriteU32(bytes.data() + 20, 0xFFFFFFFFu);
        Jxsl2WriteU32(bytes.data() + 24, 0xFFFFFFFFu);
    }
    std::vector<std::byte> bytes;
};

TEST(SoundSharedRoutines, PickRandomValueCases) {
    Jxsl2Random random;
    {
        SRecord none(1, 0, 2.5f, 1.0f, 0); // no choices: the base, no modulo by zero
        EXPECT_FLOAT_EQ(PickRandomValue(none.bytes.data(), random), 2.5f);
    }
    {
        SRecord flat(0, 1, 3.0f, 0.0f, 0);
        const std::uint64_t before = random.state;
        EXPECT_FLOAT_EQ(PickRandomValue(flat.bytes.data(), random), 3.0f);
        Jxsl2Random one{before};
        one.Draw();
        EXPECT_EQ(random.state, one.state) << "range 0 draws no second number";
    }
    {
        SRecord stepped(0, 1, 1.0f, 4.0f, 2);
        for (int i = 0; i < 20; ++i) {
            const float v = PickRandomValue(stepped.bytes.data(), random);
            EXPECT_TRUE(v == 1.0f || v == 5.0f) << v;
        }
    }
    {
        SRecord single(3, 1, 7.0f, 1.0f, 0);
        EXPECT_FLOAT_EQ(PickRandomValue(single.bytes.data(), random), 0.0f);
    }
    {
        SRecord continuous(0, 1, 1.0f, 1.0f, 0);
        for (int i = 0; i < 20; ++i) {
            const float v = PickRandomValue(continuous.bytes.data(), random);
            EXPECT_GE(v, 1.0f);
            EXPECT_LE(v, 2.0f);
        }
    }
}

TEST(SoundSharedRoutines, SequentialSelectionContinuesFromARandomStart) {
    Jxsl2Random random;
    Jxsl2Selection sel{.mode = kJxsl2SelectSequential, .count = 3};
    const std::int32_t first = Jxsl2ChooseChild(sel, random);
    for (int i = 1; i < 5; ++i) EXPECT_EQ(Jxsl2ChooseChild(sel, random), (first + i) % 3);
}

TEST(SoundSharedRoutines, ShuffleMakesEveryPickOncePerCycleWithoutRepeatingAcrossCycles) {
    Jxsl2Random random;
    Jxsl2Selection sel{.mode = kJxsl2SelectShuffle, .count = 5};
    std::int32_t last = -1;
    for (int cycle = 0; cycle < 20; ++cycle) {
        std::set<std::int32_t> seen;
        for (int i = 0; i < 5; ++i) {
            const std::int32_t pick = Jxsl2ChooseChild(sel, random);
            ASSERT_GE(pick, 0);
            ASSERT_LT(pick, 5);
            if (i == 0) {
                EXPECT_NE(pick, last) << "a new cycle starts with another pick";
            }
            seen.insert(pick);
            last = pick;
        }
        EXPECT_EQ(seen.size(), 5u) << "cycle " << cycle;
    }
}

TEST(SoundSharedRoutines, SelectionModesTable) {
    Jxsl2Random random;
    // Mode 4 with two children alternates.
    Jxsl2Selection alternate{.mode = kJxsl2SelectNoRepeat, .count = 2};
    std::int32_t previous = Jxsl2ChooseChild(alternate, random);
    for (int i = 0; i < 10; ++i) {
        const std::int32_t pick = Jxsl2ChooseChild(alternate, random);
        EXPECT_NE(pick, previous);
        previous = pick;
    }
    // Weights {0, 5, 0}: always child 1.
    const std::uint32_t weights[] = {0, 5, 0};
    Jxsl2Selection weighted{.mode = kJxsl2SelectRandom, .count = 3, .weights = weights, .totalWeight = 5};
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Jxsl2ChooseChild(weighted, random), 1);
    // Mode 4 with weights {3, 5, 2} never repeats the previous pick.
    const std::uint32_t three[] = {3, 5, 2};
    Jxsl2Selection noRepeat{.mode = kJxsl2SelectNoRepeat, .count = 3, .stateWord = 1, .weights = three, .totalWeight = 10};
    for (int i = 0; i < 30; ++i) {
        const std::uint32_t before = noRepeat.stateWord;
        EXPECT_NE(static_cast<std::uint32_t>(Jxsl2ChooseChild(noRepeat, random)), before);
    }
    // An explicit index wins and leaves the state alone; mode 0 builds all; no children, none.
    Jxsl2Selection explicitIndex{.mode = kJxsl2SelectSequential, .count = 3, .selector = 7};
    EXPECT_EQ(Jxsl2ChooseChild(explicitIndex, random), 1);
    EXPECT_EQ(explicitIndex.stateWord, 0xFFFFFFFFu);
    Jxsl2Selection all{.mode = kJxsl2SelectAll, .count = 3};
    EXPECT_EQ(Jxsl2ChooseChild(all, random), -1);
    Jxsl2Selection empty{.mode = kJxsl2SelectRandom, .count = 0, .selector = 2};
    EXPECT_EQ(Jxsl2ChooseChild(empty, random), -2);
    Jxsl2Selection unknown{.mode = 9, .count = 3};
    EXPECT_EQ(Jxsl2ChooseChild(unknown, random), -2);
}

TEST(SoundSharedRoutines, SameStateGivesSameChoices) {
    // The measure walk and the build walk replay the same generator state.
    Jxsl2Random measure;
    measure.state = 12345;
    Jxsl2Random build = measure;
    for (std::uint32_t mode = 1; mode <= 4; ++mode) {
        Jxsl2Selection a{.mode = mode, .count = 4};
        Jxsl2Selection b = a;
        for (int i = 0; i < 8; ++i) EXPECT_EQ(Jxsl2ChooseChild(a, measure), Jxsl2ChooseChild(b, build));
    }
}

std::vector<std::byte> ResourceWith(std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> chunks) {
    std::vector<std::byte> file(64);
    std::memcpy(file.data(), "JXSR", 4);
    for (const auto& [kind, size] : chunks) {
        const std::size_t at = file.size();
        file.resize(at + std::max<std::uint32_t>(size, 8));
        Jxsl2WriteU32(file.data() + at, kind);
        Jxsl2WriteU32(file.data() + at + 4, size);
    }
    file.resize(file.size() + 8);
    Jxsl2WriteU32(file.data() + 24, static_cast<std::uint32_t>(file.size()));
    Jxsl2WriteU32(file.data() + 28, static_cast<std::uint32_t>(file.size()));
    return file;
}

TEST(SoundSharedRoutines, FindChunkStopsAtKindZeroAndAtChunksShorterThanTheirHead) {
    const auto file = ResourceWith({{0x11, 16}, {0x22, 12}, {0, 8}, {0x33, 8}});
    EXPECT_EQ(FindChunk(file.data(), file.size(), 0x22, nullptr), file.data() + 80);
    EXPECT_EQ(FindChunk(file.data(), file.size(), 0x33, nullptr), nullptr);
    EXPECT_EQ(FindChunk(file.data(), file.size(), 0x11, file.data() + 80), nullptr) << "search from the start chunk on";
    const auto stuck = ResourceWith({{0x11, 0}, {0x22, 8}});
    EXPECT_EQ(FindChunk(stuck.data(), stuck.size(), 0x22, nullptr), nullptr) << "a zero size would loop for ever";
    auto lying = ResourceWith({{0x11, 16}});
    Jxsl2WriteU32(lying.data() + 28, 0x10000000u); // end far past the buffer
    EXPECT_EQ(FindChunk(lying.data(), lying.size(), 0x44, nullptr), nullptr);
}

TEST(SoundSharedRoutines, WaveFormatSummaryAndDefinitionKindCodes) {
    std::vector<std::byte> wave(96);
    Jxsl2WriteU32(wave.data() + 16, 2);
    std::uint32_t summary[5] = {9, 9, 9, 9, 9};
    EXPECT_EQ(ReadWaveFormatSummary(wave.data(), wave.size(), summary), -53);
    EXPECT_EQ(summary[0], 9u);
    Jxsl2WriteU32(wave.data() + 16, 1);
    Jxsl2WriteU32(wave.data() + 20, 24);
    Jxsl2WriteU32(wave.data() + 24, 40);
    Jxsl2WriteU32(wave.data() + 40, 0x6cfcf4a0u);
    Jxsl2WriteU32(wave.data() + 52, 48000);
    Jxsl2WriteU32(wave.data() + 64, 2);
    ASSERT_EQ(ReadWaveFormatSummary(wave.data(), wave.size(), summary), 0);
    EXPECT_EQ(summary[0], 48000u);
    EXPECT_EQ(summary[1], 2u);
    Jxsl2WriteU32(wave.data() + 40, 0x12345678u);
    EXPECT_EQ(ReadWaveFormatSummary(wave.data(), wave.size(), summary), -54);

    struct SCase {
        std::uint32_t kind, at, flags, code;
    };
    const SCase cases[] = {
        {0x368c88bdu, 12, 0, 1}, {0x368c88bdu, 12, 0x10000, 2}, {0x368c88bdu, 12, 0x20000, 0},
        {0xc18ec4c9u, 16, 0, 1}, {0xc18ec4c9u, 16, 0x10000, 2},
        {0xcabe6f83u, 12, 0x10000, 1}, {0xcabe6f83u, 12, 0x20000, 2}, {0xcabe6f83u, 12, 0x40000, 4}, {0xcabe6f83u, 12, 0, 0},
        {0xf13bd2a9u, 12, 0, 4}, {0x12345678u, 12, 0, 0},
    };
    for (const SCase& c : cases) {
        std::byte chunk[32] = {};
        Jxsl2WriteU32(chunk, c.kind);
        Jxsl2WriteU32(chunk + c.at, c.flags);
        EXPECT_EQ(DefinitionKindCode(chunk), c.code) << std::hex << c.kind << " " << c.flags;
    }
}

} // namespace shared_routines_test
