#include "engine/render/view/draw_values.h"

#include "engine/core/math/float_matrix44.h"
#include "engine/scene/display/draw_item.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace draw_values_test {

// One group of `entries` draws over a 4 KiB frame arena.
struct Fixture {
    alignas(16) std::uint8_t block[4096];
    quon::FrameArena arena;
    quon::SDrawFrameContext context;
    std::vector<quon::DrawItem> items;
    quon::SDrawGroup group;
    quon::DrawValueRecord record;

    explicit Fixture(std::uint32_t entries = 1) : items(entries) {
        arena.Reset(block, sizeof(block));
        context.arena = &arena;
        std::memset(items.data(), 0, items.size() * sizeof(quon::DrawItem));
        group = {0, entries, items.data()};
        record = {&context, &group, 1};
    }
};

quon::ValueHeader Shared(std::uint32_t type, std::uint32_t count, const void* data) {
    return {0, type | count << 8 | quon::kValueFormShared, data};
}

TEST(DrawValues, CloneCountsFollowTheStoredCountAndTheDelta) {
    struct Case {
        const char* name;
        bool slotFilled;
        std::uint32_t callerCount;
        std::int32_t delta;
        std::uint32_t handedBack, newCount;
    };
    const Case cases[] = {
        {"negative delta shortens", true, 0, -3, 7, 7},
        {"a larger caller count is ignored", true, 50, 2, 10, 12},
        {"a smaller caller count wins", true, 4, 0, 4, 4},
        {"an empty slot gives a fresh array", false, 0, 5, 0, 5},
    };
    std::uint32_t source[10];
    for (const Case& c : cases) {
        Fixture f;
        quon::ValueHeader shared = Shared(quon::RenderValueUInt, 10, source);
        quon::DrawSlot(&f.items[0], 6) = c.slotFilled ? &shared : nullptr;
        std::uint32_t count = c.callerCount;
        void* fresh = nullptr;
        const void* old = reinterpret_cast<const void*>(1);
        ASSERT_TRUE(quon::CloneDrawValueArray(&f.record, &f.items[0], 6, quon::RenderValueUInt, &count, c.delta, &fresh,
                                              &old)) << c.name;
        EXPECT_EQ(count, c.handedBack) << c.name;
        EXPECT_EQ(old, c.slotFilled ? source : nullptr) << c.name;
        const quon::ValueHeader* copy = quon::DrawSlot(&f.items[0], 6);
        EXPECT_EQ(copy->Count(), c.newCount) << c.name;
        EXPECT_EQ(copy->typeWord & quon::kValueFormMask, quon::kValueFormPrivate);
        EXPECT_EQ(copy->data, fresh);
        // The slot is copied once per frame: a second call refuses and clears every output.
        count = 3;
        EXPECT_FALSE(quon::CloneDrawValueArray(&f.record, &f.items[0], 6, quon::RenderValueUInt, &count, 1, &fresh, &old));
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(fresh, nullptr);
    }
    // A zero resulting count and an exhausted arena both refuse, the slot still shared.
    Fixture f;
    quon::ValueHeader shared = Shared(quon::RenderValueUInt, 3, source);
    quon::DrawSlot(&f.items[0], 6) = &shared;
    std::uint32_t count = 0;
    void* fresh = nullptr;
    const void* old = nullptr;
    EXPECT_FALSE(quon::CloneDrawValueArray(&f.record, &f.items[0], 6, quon::RenderValueUInt, &count, -3, &fresh, &old));
    f.arena.used.store(f.arena.capacity);
    EXPECT_FALSE(quon::CloneDrawValueArray(&f.record, &f.items[0], 6, quon::RenderValueUInt, &count, 1, &fresh, &old));
    EXPECT_EQ(quon::DrawSlot(&f.items[0], 6), &shared);
}

TEST(DrawValues, MaterialOverrideCopiesOnceAndHashesTheNewRecord) {
    Fixture f;
    quon::SMaterialStateRecord source{};
    source.primary[0] = 0.5f;
    source.secondary[3] = 0.25f;
    source.state1 = 0xFF;
    source.hash = 1234;
    quon::ValueHeader shared = Shared(18, 1, &source);
    quon::DrawSlot(&f.items[0], quon::E_SlotMaterial) = &shared;
    const std::uint8_t rgba[4] = {255, 0, 51, 255};
    const std::uint8_t rgb[3] = {0, 255, 0};
    ASSERT_TRUE(quon::OverrideMaterialColours(&f.record, 0, rgba, rgb));
    const auto* copy =
        static_cast<const quon::SMaterialStateRecord*>(quon::DrawSlot(&f.items[0], quon::E_SlotMaterial)->data);
    EXPECT_FLOAT_EQ(copy->primary[0], 1.0f);
    EXPECT_FLOAT_EQ(copy->primary[2], 0.2f);
    EXPECT_FLOAT_EQ(copy->secondary[1], 1.0f);
    EXPECT_FLOAT_EQ(copy->secondary[3], 0.25f) << "the fourth value is kept";
    EXPECT_EQ(copy->stateBlock[3], 0x1001u);
    EXPECT_EQ(copy->state1, 0x7F);
    EXPECT_EQ(copy->hash, quon::MaterialContentHash(*copy));
    EXPECT_FLOAT_EQ(source.primary[0], 0.5f) << "the shared source is never written";
    // A second override of the same slot refuses; the first colours stay.
    const std::uint8_t other[4] = {0, 0, 0, 0};
    EXPECT_FALSE(quon::OverrideMaterialColour(&f.record, 0, other));
    EXPECT_FLOAT_EQ(copy->primary[0], 1.0f);
    // A record whose first byte is zero hashes to 0.
    quon::SMaterialStateRecord zero{};
    zero.primary[1] = 1.0f;
    EXPECT_EQ(quon::MaterialContentHash(zero), 0u);
}

TEST(DrawValues, MatrixPalettesTransformWholeMatricesOnly) {
    Fixture f;
    jxgl::S_FLOAT_VECTOR4 rows[7];
    for (auto& r : rows) r = {1.0f, 0.0f, 0.0f, 0.0f};
    rows[0] = {1, 0, 0, 0};
    rows[1] = {0, 1, 0, 0};
    rows[2] = {0, 0, 1, 0};
    quon::ValueHeader shared = Shared(quon::RenderValueFloat4, 7, rows);
    quon::DrawSlot(&f.items[0], quon::E_SlotMatrices) = &shared;
    // Poison the arena so an unwritten row shows.
    std::memset(f.block, 0xCD, sizeof(f.block));
    jxgl::S_FLOAT_MATRIX44 m = jxgl::IdentityMatrix44();
    m.r[3] = {5.0f, 6.0f, 7.0f, 1.0f};
    ASSERT_TRUE(quon::TransformDrawMatrices(&f.record, 0, 0, m));
    const auto* copy = static_cast<const jxgl::S_FLOAT_VECTOR4*>(quon::DrawSlot(&f.items[0], quon::E_SlotMatrices)->data);
    EXPECT_EQ(quon::DrawSlot(&f.items[0], quon::E_SlotMatrices)->Count(), 7u);
    EXPECT_FLOAT_EQ(copy[0].x, 1.0f);
    EXPECT_FLOAT_EQ(copy[0].w, 0.0f);
    std::uint32_t seventh;
    std::memcpy(&seventh, &copy[6].x, 4);
    EXPECT_EQ(seventh, 0xCDCDCDCDu) << "the seventh row is not written";
    EXPECT_FALSE(quon::TransformDrawMatrices(&f.record, 0, 0, m)) << "already copied this frame";
    EXPECT_FALSE(quon::TransformDrawMatrices(&f.record, 0, 1, m)) << "entry out of range";
}

TEST(DrawValues, NestedSubArraysAndIndexRedirection) {
    Fixture f;
    std::uint32_t words[4] = {1, 2, 3, 4};
    quon::ValueHeader sub = Shared(quon::RenderValueUInt, 4, words);
    quon::ValueHeader* nested[3] = {nullptr, nullptr, &sub};
    quon::ValueHeader nest = Shared(21, 3, nested);
    quon::DrawSlot(&f.items[0], quon::E_SlotNested) = &nest;
    std::uint32_t count = 0;
    void* fresh = nullptr;
    const void* old = nullptr;
    EXPECT_FALSE(quon::CloneDrawSubArray(&f.record, 0, 0, 1, quon::RenderValueUInt, &count, 0, &fresh, &old))
        << "sub-array 1 is nested element 3, past the count";
    EXPECT_TRUE(quon::CloneDrawSubArray(&f.record, 0, 0, 0, quon::RenderValueUInt, &count, 0, &fresh, &old));
    EXPECT_EQ(old, words);
    EXPECT_NE(nested[2], &sub);

    // Index buffers: kind 3 is read from the buffer's format; a zero count from its size.
    quon::SDrawBuffer indices{200, 57};
    quon::SDrawBuffer dynamic16{0, 57};
    alignas(16) std::uint8_t dynamicBlock[256];
    quon::FrameArena dynamicArena;
    dynamicArena.Reset(dynamicBlock, sizeof(dynamicBlock));
    f.context.dynamicIndexBuffers[0] = &dynamic16;
    f.context.dynamicIndices = &dynamicArena;
    quon::SDrawBuffer* binding = &indices;
    quon::ValueHeader index = Shared(13, 1, &binding);
    quon::DrawSlot(&f.items[0], quon::E_SlotIndexBuffer) = &index;
    std::uint32_t kind = 3, indexCount = 0, first = 0;
    void* indexData = nullptr;
    ASSERT_TRUE(quon::RedirectIndexBuffer(&f.record, 0, 0, &kind, &indexCount, -10, &indexData, &old, &first));
    EXPECT_EQ(kind, 1u);
    EXPECT_EQ(indexCount, 100u);
    EXPECT_EQ(old, &indices);
    EXPECT_EQ(dynamicArena.used.load(), 192u);  // 90 indices of 2 bytes, rounded to 16
    EXPECT_EQ(*static_cast<quon::SDrawBuffer* const*>(quon::DrawSlot(&f.items[0], 0)->data), &dynamic16);
}

} // namespace draw_values_test
