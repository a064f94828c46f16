// Curve decoding: 16- and 8-bit floats, the cosine precision split and round trip through the
// builder's encoder, cosine and cubic evaluation, camera tracks, the packed constant block,
// the spot cone and the 2x2 pose blend.

#include "engine/scene/model/side/model_curves.h"
#include "engine/scene/model/side/packed_constant_block.h"
#include "tools/model/model_side_writers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace model_curves_test {

TEST(ModelCurves, SmallFloatsDecode) {
    struct Case {
        std::uint16_t bits;
        float value;
    };
    for (const Case c : {Case{0x3C00, 1.0f}, Case{0x0000, 0.0f}, Case{0xC000, -2.0f}, Case{0x3555, 0.333251953f},
                         Case{0x8000, -0.0f}}) {
        EXPECT_EQ(jxgl::HalfToFloat(c.bits), c.value) << std::hex << c.bits;
    }
    EXPECT_EQ(jxgl::Float8ToFloat(0x3C), 1.0f);
    EXPECT_EQ(jxgl::Float8ToFloat(0xBD), -1.25f);
    EXPECT_EQ(jxgl::Float8ToFloat(0x00), 0.0f);
    for (float v : {1.0f, -3.5f, 0.125f, 0.75f}) {  // exact in both forms
        EXPECT_EQ(jxgl::HalfToFloat(tools::FloatToHalfBits(v)), v);
        EXPECT_EQ(jxgl::Float8ToFloat(tools::FloatToFloat8Bits(v)), v);
    }
}

TEST(ModelCurves, CosineSplitByQuality) {
    struct Case {
        float quality;
        std::uint32_t count32, f16End, f8End;
    };
    const Case cases[] = {
        // Qualities off the integer products, so float rounding cannot move a boundary.
        {0.0f, 100, 100, 100}, {0.25f, 50, 100, 100}, {0.551f, 10, 60, 100}, {0.7013f, 10, 20, 80},
        {0.901f, 5, 5, 19},    {0.961f, 0, 0, 15},    {1.0f, 0, 0, 0},       {-1.0f, 100, 100, 100},
        {NAN, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const jxgl::CosineSplit s = jxgl::SplitCosineCurve(100, c.quality);
        EXPECT_EQ(s.count32, c.count32) << c.quality;
        EXPECT_EQ(s.f16End, c.f16End) << c.quality;
        EXPECT_EQ(s.f8End, c.f8End) << c.quality;
    }
    const jxgl::CosineSplit empty = jxgl::SplitCosineCurve(0, 0.5f);
    EXPECT_EQ(empty.ByteSize(), 0u);
}

TEST(ModelCurves, CosineCurvesRoundTripAndEvaluate) {
    std::vector<float> c(20);
    for (std::size_t i = 0; i < c.size(); ++i) c[i] = 1.0f / float(i + 1);
    const std::vector<std::uint8_t> bytes = tools::EncodeCosineCurve(c, 0.7f);
    EXPECT_EQ(bytes.size(), jxgl::SplitCosineCurve(20, 0.7f).ByteSize());
    std::vector<float> out(20, -1.0f);
    ASSERT_TRUE(jxgl::DecodeCosineCurve(bytes.data(), bytes.size(), 20, 0.7f, out.data()));
    EXPECT_EQ(out[0], c[0]);                 // f32
    EXPECT_NEAR(out[3], c[3], 1e-3f);        // f16
    EXPECT_NEAR(out[10], c[10], 0.03f);      // f8
    EXPECT_EQ(out[19], 0.0f);                // past the f8 boundary
    EXPECT_FALSE(jxgl::DecodeCosineCurve(bytes.data(), bytes.size() - 1, 20, 0.7f, out.data()));
    // A constant curve: c0 = N gives 1 everywhere; N = 0 gives the offset.
    const float flat[4] = {4.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_FLOAT_EQ(jxgl::EvaluateCosineCurve(flat, 4, 2, 0.5f), 1.5f);
    EXPECT_EQ(jxgl::EvaluateCosineCurve(nullptr, 0, 0, 0.25f), 0.25f);
}

TEST(ModelCurves, CubicCurvesPickTheirSegment) {
    const float times[3] = {1.0f, 2.0f, 2.0f};
    // Segment values: t, 10 + t, and a constant 7 on the empty third segment.
    const float coefficients[12] = {0, 0, 1, 0, 0, 0, 1, 10, 0, 0, 0, 7};
    const jxgl::CubicCurve curve{3, times, coefficients};
    EXPECT_FLOAT_EQ(jxgl::EvaluateCubicCurve(curve, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(jxgl::EvaluateCubicCurve(curve, 1.5f), 10.5f);
    EXPECT_FLOAT_EQ(jxgl::EvaluateCubicCurve(curve, 5.0f), 7.0f);  // beyond the last knot: the last segment
    EXPECT_EQ(jxgl::EvaluateCubicCurve(jxgl::CubicCurve{}, 1.0f), 0.0f);
    const float zero[1] = {0.0f};
    EXPECT_EQ(jxgl::EvaluateCubicCurve(jxgl::CubicCurve{1, zero, coefficients}, 0.0f), 0.0f);  // a knot at 0
}

TEST(ModelCurves, CameraTracksReadTheirValueCurves) {
    // Curve i is the constant i + 1 (c3 of one segment).
    const float times[1] = {10.0f};
    float constants[9][4] = {};
    jxgl::CubicCurve curves[9];
    for (int i = 0; i < 9; ++i) {
        constants[i][3] = static_cast<float>(i + 1);
        curves[i] = {1, times, constants[i]};
    }
    jxgl::CameraTrackSample sample;
    ASSERT_TRUE(jxgl::EvaluateCameraTrack(curves, 9, jxgl::kCameraTrackPositionAndTwoValues, 2.0f, &sample));
    EXPECT_EQ(sample.position[2], 3.0f);
    EXPECT_EQ(sample.values[0], 8.0f);
    EXPECT_EQ(sample.values[1], 9.0f);
    EXPECT_EQ(sample.valueCount, 2u);
    ASSERT_TRUE(jxgl::EvaluateCameraTrack(curves, 8, jxgl::kCameraTrackPositionAndValue, 2.0f, &sample));
    EXPECT_EQ(sample.values[0], 8.0f);
    EXPECT_EQ(sample.values[1], 0.0f);
    // A table without the kind's curves, or another kind, gives nothing.
    EXPECT_FALSE(jxgl::EvaluateCameraTrack(curves, 8, jxgl::kCameraTrackPositionAndTwoValues, 2.0f, &sample));
    EXPECT_FALSE(jxgl::EvaluateCameraTrack(curves, 9, 100, 2.0f, &sample));
}

TEST(PackedConstantBlock, LayoutWordShapesTheBlockAndGatesTheSetters) {
    // Kind 0: 2 units (4 entries), kind 3: 1 unit (3 entries), the single slot and the value area.
    const std::uint32_t layout = 2u | (1u << 16) | jxgl::PackedConstantBlock::kSingleSlotBit |
                                 jxgl::PackedConstantBlock::kValueAreaBit;
    ASSERT_EQ(jxgl::PackedConstantBlock::ByteSize(layout), 64u + 48u + 16u + 8u);
    std::vector<std::uint8_t> memory(jxgl::PackedConstantBlock::ByteSize(layout), 0xCD);
    jxgl::PackedConstantBlock block;
    EXPECT_FALSE(block.Init(layout, memory.data(), memory.size() - 1));
    ASSERT_TRUE(block.Init(layout, memory.data(), memory.size()));
    EXPECT_EQ(block.ValueArea()[1], 1.0f);
    EXPECT_EQ(block.Entries(3), memory.data() + 64);
    EXPECT_EQ(block.Entries(1), nullptr);
    const float rgba[4] = {1, 2, 3, 4};
    EXPECT_TRUE(block.SetSingleValue(rgba));
    EXPECT_TRUE(block.Changed());
    EXPECT_EQ(block.SingleSlot()[3], 4.0f);
    // Three units offered, two taken: the third would run into kind 3.
    std::vector<std::uint8_t> units(96, 0x11);
    block.ClearChanged();
    EXPECT_EQ(block.SetFirstEntries(units.data(), 3), 2u);
    EXPECT_TRUE(block.Changed());
    EXPECT_EQ(memory[63], 0x11);
    EXPECT_EQ(memory[64], 0);
    // Without the single-slot bit the single setter changes nothing.
    jxgl::PackedConstantBlock plain;
    std::vector<std::uint8_t> small(jxgl::PackedConstantBlock::ByteSize(1u));
    ASSERT_TRUE(plain.Init(1u, small.data(), small.size()));
    EXPECT_FALSE(plain.SetSingleValue(rgba));
    EXPECT_FALSE(plain.Changed());
    EXPECT_EQ(plain.ValueArea(), nullptr);
}

TEST(ModelCurves, SpotConeAndPoseBlend) {
    jxgl::SpotCone cone;
    const float inner = jxgl::BuildSpotCone(&cone, 1.0f, 2.0f);
    EXPECT_NEAR(inner, std::cos(0.5f), 1e-3f);
    EXPECT_NEAR(cone.scale * (std::cos(1.0f) - std::cos(0.5f)), 1.0f, 1e-2f);
    EXPECT_NEAR(cone.offset, cone.scale * std::cos(1.0f), 1e-2f);
    jxgl::BuildSpotCone(&cone, 1.0f, 1.0f);
    EXPECT_EQ(cone.scale, 0.0f);

    jxgl::BlendPoseRecord p[4] = {};
    for (int i = 0; i < 4; ++i) {
        p[i].rotation[3] = 1.0f;
        p[i].translation[0] = float(i);
    }
    const jxgl::BlendPoseRecord* poses[4] = {&p[0], &p[1], &p[2], &p[3]};
    jxgl::BlendPoseRecord out[1] = {};
    out[0].translation[3] = 9.0f;
    const std::int16_t indices[3] = {-1, 0, 5};
    jxgl::BlendPoses2x2(poses, out, indices, 3, 1, 0.5f, 0.5f, 0.5f, false);
    EXPECT_FLOAT_EQ(out[0].translation[0], 1.5f);  // (0.5 + 2.5) / 2
    EXPECT_EQ(out[0].translation[3], 9.0f);
    EXPECT_FLOAT_EQ(out[0].rotation[3], 1.0f);
}

} // namespace model_curves_test
