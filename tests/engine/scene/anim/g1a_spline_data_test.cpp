// G1A spline channels over builder-made files: keys sampled back, the segment rule, each
// kind's layout and mask, and the binding checks that keep every read inside the block.

#include "engine/scene/anim/g1a_spline_data.h"

#include "tools/anim/g1a_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace g1a_spline_data_test {

using tools::G1AChannel;
using tools::G1ACurveKeys;

G1AChannel Channel(std::uint32_t joint, std::int32_t kind, const G1ACurveKeys& keys) {
    G1AChannel channel{joint, kind, {}};
    for (std::uint32_t k = 0; k < tools::G1ACurveCount(kind); ++k) channel.curves.push_back(keys);
    return channel;
}

// A curve whose every segment is value = u.
G1ACurveKeys Ramp(std::vector<float> ends) {
    G1ACurveKeys keys;
    keys.times = ends;
    for (std::size_t s = 0; s < ends.size(); ++s) keys.rawSegments.insert(keys.rawSegments.end(), {0, 0, 1, 0});
    return keys;
}

TEST(G1ASplineData, BuilderCurvesComeBackAtTheirKeys) {
    G1AChannel channel{7, 4, {}};
    const std::vector<float> times{0.25f, 0.5f, 0.75f, 1.0f};
    for (std::uint32_t k = 0; k < 7; ++k) {
        channel.curves.push_back(G1ACurveKeys{times, {0.1f * k, 0.5f, -0.3f * k, 2.0f + k}});
    }
    const std::vector<std::uint8_t> file = tools::WriteG1A({channel}, 1.0f, 0);
    quon::G1ASplineData data;
    ASSERT_TRUE(data.Bind(file.data(), file.size()));
    EXPECT_EQ(data.GetChannelCount(), 1u);
    EXPECT_EQ(data.GetChannelJointId(0), 7);
    EXPECT_EQ(data.GetChannelJointId(1), -1);
    for (std::uint32_t k = 0; k < 7; ++k) {
        for (std::size_t i = 0; i < times.size(); ++i) {
            EXPECT_NEAR(data.EvaluateCurve(0, k, times[i]), channel.curves[k].values[i], 1e-5f) << k << " " << i;
        }
        EXPECT_NEAR(data.EvaluateCurve(0, k, 0.0f), channel.curves[k].values[0], 1e-5f);
    }
}

TEST(G1ASplineData, SegmentsFollowTheEndTimes) {
    const std::vector<std::uint8_t> file = tools::WriteG1A({Channel(0, 401, Ramp({1, 2, 3}))}, 3.0f, 0);
    quon::G1ASplineData data;
    ASSERT_TRUE(data.Bind(file.data(), file.size()));
    EXPECT_FLOAT_EQ(data.EvaluateCurve(0, 0, 0.5f), 0.5f);  // segment 0
    EXPECT_FLOAT_EQ(data.EvaluateCurve(0, 0, 1.0f), 0.0f);  // segment 1 starts
    EXPECT_FLOAT_EQ(data.EvaluateCurve(0, 0, 7.0f), 5.0f);  // the last segment goes on
    EXPECT_EQ(data.EvaluateCurve(0, 1, 0.5f), 0.0f);        // kind 401 has one curve

    // Equal end times and a first end time of 0 do not divide by zero.
    const std::vector<std::uint8_t> flat = tools::WriteG1A({Channel(0, 401, Ramp({0, 2, 2}))}, 3.0f, 0);
    ASSERT_TRUE(data.Bind(flat.data(), flat.size()));
    for (float t : {0.0f, 1.0f, 2.0f, 5.0f}) EXPECT_TRUE(std::isfinite(data.EvaluateCurve(0, 0, t))) << t;
}

// Short segment tables are counted, long ones searched: both find segment floor(t) of a ramp
// with whole-second ends, through EvaluateCurve and through a kind-6 channel's sample.
TEST(G1ASplineData, ShortAndLongSegmentTablesFindTheSameSegments) {
    for (int segments : {3, 32, 33, 100}) {
        std::vector<float> ends;
        for (int s = 1; s <= segments; ++s) ends.push_back(static_cast<float>(s));
        const std::vector<std::uint8_t> file = tools::WriteG1A({Channel(0, 6, Ramp(ends))}, float(segments), 0);
        quon::G1ASplineData data;
        ASSERT_TRUE(data.Bind(file.data(), file.size()));
        for (float t : {0.0f, 0.25f, 1.0f, 1.5f, float(segments) - 0.75f, float(segments) - 1.0f}) {
            const float u = t - std::floor(t);
            EXPECT_FLOAT_EQ(data.EvaluateCurve(0, 0, t), u) << segments << " segments at " << t;
            quon::ChannelSample sample;
            ASSERT_EQ(data.SampleChannel(0, t, false, &sample), quon::kSampleScale | quon::kSampleRotation |
                                                                      quon::kSampleTranslation);
            EXPECT_FLOAT_EQ(sample.scale[1], u) << segments << " segments at " << t;
            EXPECT_FLOAT_EQ(sample.translation[2], u) << segments << " segments at " << t;
        }
        EXPECT_FLOAT_EQ(data.EvaluateCurve(0, 0, float(segments) + 0.5f), 1.5f) << "the last segment goes on";
        EXPECT_FLOAT_EQ(data.EvaluateCurve(0, 0, -1.0f), -1.0f) << "before the first end: segment 0";
    }
}

TEST(G1ASplineData, KindsWriteTheirPartsAndMasks) {
    const G1ACurveKeys one{{1.0f}, {0.5f}};
    const std::vector<std::uint8_t> file = tools::WriteG1A(
        {Channel(0, 2, one), Channel(1, 4, one), Channel(2, 5, G1ACurveKeys{{1.0f}, {0.0f}}), Channel(3, 6, one),
         Channel(4, 8, one), Channel(5, 2, G1ACurveKeys{{1.0f}, {0.0f}}), Channel(6, 401, one)},
        1.0f, 0);
    quon::G1ASplineData data;
    ASSERT_TRUE(data.Bind(file.data(), file.size()));
    struct Row {
        std::uint32_t channel;
        bool skip;
        std::uint32_t mask;
    };
    const Row rows[] = {{0, false, 0x078}, {1, false, 0x07F}, {1, true, 0x078}, {2, false, 0x3FF}, {2, true, 0x3FF},
                        {3, false, 0x3FF}, {3, true, 0x3F8},  {4, false, 0x3F8}, {6, false, 0}};
    for (const Row& row : rows) {
        quon::ChannelSample sample;
        sample.translation[0] = 42.0f;
        EXPECT_EQ(data.SampleChannel(row.channel, 0.5f, row.skip, &sample), row.mask) << row.channel << row.skip;
        if ((row.mask & quon::kSampleTranslation) == 0) {
            EXPECT_EQ(sample.translation[0], 42.0f) << row.channel;
        }
    }
    quon::ChannelSample sample;
    data.SampleChannel(0, 0.5f, false, &sample);  // four equal curves: normalised
    EXPECT_NEAR(sample.rotation[0], 0.5f, 1e-5f);
    data.SampleChannel(5, 0.5f, false, &sample);  // all zero: the identity's w
    EXPECT_EQ(sample.rotation[3], 1.0f);
    data.SampleChannel(2, 0.5f, false, &sample);  // Euler zero: the identity
    EXPECT_NEAR(sample.rotation[3], 1.0f, 1e-6f);
}

TEST(G1ASplineData, BindRefusesWhatLiesOutsideTheBlock) {
    const std::vector<std::uint8_t> good = tools::WriteG1A({Channel(1, 4, G1ACurveKeys{{0.5f, 1.0f}, {0, 1}})}, 1.0f, 0);
    quon::G1ASplineData data;
    ASSERT_TRUE(data.Bind(good.data(), good.size()));
    auto patched = [&](std::size_t at, std::int32_t value) {
        std::vector<std::uint8_t> bytes = good;
        std::memcpy(bytes.data() + at, &value, 4);
        return bytes;
    };
    // Table at 48: count at 48, entry {joint, record units} at 52; the record at 64 (units 1):
    // kind at 64, curve 0 {n, block units} at 68.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"table parameter past the block", patched(32, 0x100000)}, {"negative table parameter", patched(32, -1)},
        {"channel count past the block", patched(48, 0xFFFF)},     {"record past the block", patched(56, 0x7FFFFFFF)},
        {"negative record", patched(56, -2)},                      {"no segments", patched(68, 0)},
        {"segments past the block", patched(68, 0x01000000)},      {"block past the block", patched(72, 0x40000000)},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(data.Bind(c.bytes.data(), c.bytes.size())) << c.what;
        EXPECT_FALSE(data.IsBound()) << c.what;
    }
    for (std::size_t cut = 0; cut + 8 < good.size(); cut += 4) {  // the last 8 bytes are padding
        EXPECT_FALSE(data.Bind(good.data(), cut)) << cut;
    }
}

TEST(G1ASplineData, HeaderBytesGiveRootModeShapeSetAndFlag) {
    const std::vector<std::uint8_t> file = tools::WriteG1A({}, 1.0f, 0x2A004100u);  // byte 13 = 0x41, byte 15 = 0x2A
    quon::G1ASplineData data;
    ASSERT_TRUE(data.Bind(file.data(), file.size()));
    EXPECT_TRUE(data.GetRootMode());
    EXPECT_TRUE(data.GetDataFlag());
    EXPECT_EQ(data.GetShapeSetId(), 0x2A);
}

} // namespace g1a_spline_data_test
