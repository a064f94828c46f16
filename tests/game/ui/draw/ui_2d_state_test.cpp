// The UI's 2D state: the gamma table, the 2D default state's words (and nothing when the
// device already holds them), state packets that change only what differs, the bucket chain
// and the pool's flush boundary.

#include "game/ui/draw/ui_2d_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <vector>

namespace ui_2d_state_test {

std::vector<uint32_t> Words(const C2DCommandStream& stream) {
    return std::vector<uint32_t>(stream.words, stream.words + stream.count);
}

TEST(UI2DState, GammaTableFollowsThePowerCurve) {
    Reset2DState();
    const uint8_t* table = Shared2DState().gammaTable;
    const struct {
        int i;
        uint8_t value;
    } cases[] = {{0, 0}, {1, 0}, {64, 12}, {128, 55}, {192, 136}, {254, 252}, {255, 255}};
    for (const auto& c : cases) EXPECT_EQ(table[c.i], c.value) << c.i;
    for (int i = 1; i < 256; ++i) EXPECT_GE(table[i], table[i - 1]) << i;
}

TEST(UI2DState, TheDefaultStateWordsComeOnceInTheirOrder) {
    Reset2DState();
    C2DCommandStream stream;
    ResetDevice2DState(stream);
    const std::vector<uint32_t> expected = {0x100000B, 0x10017, 0x40018, 0x10006, 0x10015, 0x19, 0x3000C, 0x13,
                                            0x30046,   0,       0,       0x554400, (6u << 16) + 22, 0x17000007};
    EXPECT_EQ(Words(stream), expected);
    ResetDevice2DState(stream);
    EXPECT_EQ(stream.count, expected.size());  // the device holds them all already
}

TEST(UI2DState, StatePacketsChangeOnlyWhatDiffers) {
    Reset2DState();
    C2DCommandStream stream;
    ResetDevice2DState(stream);
    const uint32_t base = stream.count;
    C2DState same(4, 7);  // blend 4 and compare 7 leave both alone
    same.Execute(stream);
    EXPECT_EQ(stream.count, base);
    C2DState a(1, 0), b(1, 0);
    a.Execute(stream);
    b.Execute(stream);
    ASSERT_EQ(stream.count, base + 2);
    EXPECT_EQ(stream.words[base], 0x114400u);
    EXPECT_EQ(stream.words[base + 1], (7u << 16) + 22);
    EXPECT_EQ(Shared2DState().currentBlend, 1u);
    EXPECT_EQ(Shared2DState().currentCompare, 0u);
}

TEST(UI2DState, PacketsRunInBucketOrderAtAFlushAtThePoolsEnd) {
    Reset2DState();
    C2DCommandStream stream;
    auto* late = new (Allocate2DPacket(sizeof(C2DState), stream)) C2DState(2, 4);
    auto* early = new (Allocate2DPacket(sizeof(C2DState), stream)) C2DState(1, 4);
    Link2DPacket(late, 9);
    Link2DPacket(early, 5);
    // Up to 0x27FFF bytes no flush; one byte more flushes first.
    const uint32_t room = S2DSharedState::kPoolBytes - 1 - Shared2DState().usedBytes;
    Allocate2DPacket(room & ~15u, stream);
    EXPECT_EQ(stream.count, 0u);
    Allocate2DPacket(16, stream);
    const std::vector<uint32_t> words = Words(stream);
    auto at = [&](uint32_t word) { return std::find(words.begin(), words.end(), word) - words.begin(); };
    EXPECT_LT(at(0x114400), at(0x114422));  // bucket 5 before bucket 9
    EXPECT_LT(at(0x114422), static_cast<long>(words.size()));
}

} // namespace ui_2d_state_test
