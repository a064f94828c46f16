#include "engine/render/view/shape_matrices.h"

#include "engine/core/math/float_matrix44.h"

#include <gtest/gtest.h>

#include <cstring>

namespace shape_matrices_test {

constexpr std::uint32_t kPoison = 0xCDCDCDCDu;

bool Poisoned(const jxgl::S_FLOAT_VECTOR4& v) {
    std::uint32_t word;
    std::memcpy(&word, &v.x, 4);
    return word == kPoison;
}

TEST(ShapeMatrices, RecordCountsGiveWholeMatrices) {
    struct Case {
        std::uint32_t count;
        std::uint32_t rowsWritten;
    };
    const quon::SShapeCapsule capsule{{1, 2, 3, 1}, {0, 1, 0, 0}, 2.0f, 0.5f};
    jxgl::S_FLOAT_VECTOR4 local[9] = {};
    local[0] = {1, 0, 0, 10};
    local[1] = {0, 1, 0, 20};
    local[2] = {0, 0, 1, 30};
    for (const Case c : {Case{3, 3}, Case{4, 3}, Case{6, 6}, Case{9, 9}}) {
        alignas(16) std::uint8_t block[512];
        std::memset(block, 0xCD, sizeof(block));
        quon::FrameArena arena;
        arena.Reset(block, sizeof(block));
        quon::ValueHeader deferred{0, 4u | c.count << 8 | quon::kValueFormShared, local};
        quon::ValueHeader* entry = &deferred;
        quon::SDrawParameterList list{1, &entry};
        ASSERT_TRUE(quon::ResolveShapeMatrices(&arena, &list, 0, capsule, jxgl::IdentityMatrix44())) << c.count;
        ASSERT_NE(entry, &deferred);
        EXPECT_EQ(entry->typeWord & quon::kValueFormMask, quon::kValueFormPrivate);
        const auto* rows = static_cast<const jxgl::S_FLOAT_VECTOR4*>(entry->data);
        for (std::uint32_t r = 0; r < c.count; ++r) EXPECT_EQ(Poisoned(rows[r]), r >= c.rowsWritten) << c.count << " " << r;
        if (c.count == 3) {
            EXPECT_FLOAT_EQ(rows[0].w, 10.0f) << "one matrix: world x local";
        }
        if (c.count == 9) {
            // The cylinder: scale (r, 2 hl, r) about the centre; its translation is the centre.
            EXPECT_FLOAT_EQ(rows[1].y, 4.0f);
            EXPECT_FLOAT_EQ(rows[1].w, 2.0f);
            // The first hemisphere sits at centre - axis x hl, shifted by +half a unit.
            EXPECT_FLOAT_EQ(rows[4].w, 2.0f - 2.0f + 0.5f * 0.5f);
        }
        // Produced already: left alone.
        EXPECT_FALSE(quon::ResolveShapeMatrices(&arena, &list, 0, capsule, jxgl::IdentityMatrix44()));
        EXPECT_FALSE(quon::ResolveShapeMatrices(&arena, &list, 1, capsule, jxgl::IdentityMatrix44()));
    }
}

TEST(ShapeMatrices, AxisLengthDoesNotMatterAndExhaustedMemoryKeepsTheDeferredRecord) {
    jxgl::S_FLOAT_VECTOR4 a[6], b[6];
    const quon::SShapeCapsule unit{{0, 0, 0, 1}, {0, 0, 1, 0}, 1.0f, 0.25f};
    quon::SShapeCapsule twice = unit;
    twice.axis = {0, 0, 2, 0};
    quon::BuildShapeMatrices(2, a, nullptr, unit, jxgl::IdentityMatrix44());
    quon::BuildShapeMatrices(2, b, nullptr, twice, jxgl::IdentityMatrix44());
    EXPECT_EQ(std::memcmp(a, b, sizeof(a)), 0);
    EXPECT_NEAR(a[2].w, 1.0f - 0.125f, 1e-5f) << "hemisphere A at centre + axis, shifted by -half a unit";

    quon::FrameArena full;
    jxgl::S_FLOAT_VECTOR4 local[6] = {};
    quon::ValueHeader deferred{0, 4u | 6u << 8 | quon::kValueFormShared, local};
    quon::ValueHeader* entry = &deferred;
    quon::SDrawParameterList list{1, &entry};
    EXPECT_FALSE(quon::ResolveShapeMatrices(&full, &list, 0, unit, jxgl::IdentityMatrix44()));
    EXPECT_EQ(entry, &deferred);
    const quon::STaperedCapsule tapered{{0, 0, 0, 1}, {0, 3, 0, 0}, 1.0f, 0.5f, 2.0f};
    EXPECT_FALSE(quon::ResolveTaperedShapeMatrices(&full, &list, 0, tapered));
    alignas(16) std::uint8_t block[256];
    quon::FrameArena arena;
    arena.Reset(block, sizeof(block));
    ASSERT_TRUE(quon::ResolveTaperedShapeMatrices(&arena, &list, 0, tapered));
    const auto* rows = static_cast<const jxgl::S_FLOAT_VECTOR4*>(entry->data);
    EXPECT_NEAR(rows[0].x, 0.5f, 1e-5f) << "hemisphere A takes the first radius";
    EXPECT_NEAR(rows[3].x, 2.0f, 1e-5f) << "hemisphere B the second";
}

} // namespace shape_matrices_test
