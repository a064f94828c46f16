// The G2A parser over builder-made files of every version: accepted and refused headers and
// truncations, the older channel-table form, coefficient decoding, the key-interval rule,
// the bounds checks and the samplers.

#include "engine/scene/anim/g2a_file.h"

#include "engine/file/stream/input_stream_memory.h"
#include "tests/engine/core/core_services_fixture.h"
#include "tools/anim/g2a_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace g2a_file_test {

using tools::G2AChannel;
using tools::G2ATrack;

// Joint 2: rotation about z and a translation; joint 7: scale only.
std::vector<G2AChannel> Channels() {
    return {G2AChannel{2,
                       {G2ATrack{0, {0, 10, 20}, {{{0, 0, 0}}, {{0, 0, 0.5f}}, {{0, 0, 1.0f}}}},
                        G2ATrack{1, {0, 30}, {{{0, 0, 0}}, {{3, -6, 9}}}}}},
            G2AChannel{7, {G2ATrack{2, {0, 15}, {{{1, 1, 1}}, {{2, 2, 2}}}}}}};
}

class G2AFile : public testing::Test {
protected:
    jxgl::CG2AResource* Load(const std::vector<std::uint8_t>& bytes) {
        jxgl::CMemoryInputStream stream;
        if (!jxgl::OpenMemoryInputStream(stream, bytes.data(), 0, bytes.size())) return nullptr;
        return jxgl::LoadG2A(&stream, &services.Allocator());
    }
    test::ServicesInBlock services;
};

TEST_F(G2AFile, EveryVersionLoadsAndSamplesAlike) {
    std::vector<float> reference;
    for (std::uint32_t version = 0; version <= 5; ++version) {
        const std::uint64_t used = services.Allocator().GetUsedSize();
        jxgl::CG2AResource* g2a = Load(tools::WriteG2A(Channels(), 30.0f, 40, version, 3, 0x0105));
        ASSERT_NE(g2a, nullptr) << version;
        const jxgl::SG2AHeader& h = g2a->GetHeader();
        EXPECT_EQ(h.channelCount, 2u);
        EXPECT_EQ(h.lastFrame, 40u);
        EXPECT_EQ(h.flagNibble, version >= 3 ? 3u : 0u);
        EXPECT_EQ(h.limit, version >= 3 ? 0x7FFFFFFF : 0);
        EXPECT_EQ(h.shapeValueCount, version >= 4 ? 5u : 0u);
        EXPECT_EQ(h.shapeFlag, version >= 4 ? 1u : 0u);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(h.values) % 32, 0u);
        EXPECT_EQ(jxgl::G2AChannelJointId(h, 0), 2);
        EXPECT_EQ(jxgl::G2AChannelJointId(h, 1), 7);
        EXPECT_EQ(jxgl::G2AChannelJointId(h, 2), -1);
        std::vector<float> samples;
        for (float seconds : {0.0f, 0.2f, 0.5f, 0.9f, 2.0f}) {
            quon::ChannelSample s;
            const std::int64_t p = jxgl::G2APosition(h, seconds);
            EXPECT_EQ(jxgl::G2ASampleChannel(h, 0, p, false, &s), quon::kSampleRotation | quon::kSampleTranslation);
            EXPECT_EQ(jxgl::G2ASampleChannel(h, 1, p, false, &s), quon::kSampleScale);
            samples.insert(samples.end(), {s.rotation[2], s.rotation[3], s.translation[1], s.scale[0]});
        }
        if (reference.empty()) reference = samples;
        EXPECT_EQ(samples, reference) << version;
        EXPECT_EQ(g2a->Release(), 0);
        EXPECT_EQ(services.Allocator().GetUsedSize(), used);
    }
}

TEST_F(G2AFile, BuilderKeysComeBackWithinTheQuantisation) {
    jxgl::CG2AResource* g2a = Load(tools::WriteG2A(Channels(), 30.0f, 40, 5));
    ASSERT_NE(g2a, nullptr);
    const jxgl::SG2AHeader& h = g2a->GetHeader();
    quon::ChannelSample s;
    jxgl::G2ASampleChannel(h, 0, std::int64_t{15} << 16, false, &s);  // halfway from key 10 to 20
    EXPECT_NEAR(std::atan2(s.rotation[2], s.rotation[3]) * 2.0f, 0.75f, 1e-4f);
    jxgl::G2ASampleChannel(h, 0, std::int64_t{30} << 16, false, &s);
    EXPECT_NEAR(s.translation[0], 3.0f, 1e-4f);
    EXPECT_NEAR(s.translation[1], -6.0f, 1e-4f);
    float bone[4] = {};
    ASSERT_TRUE(jxgl::G2ASampleBoneTranslation(h, bone, 2, 0.5f));  // frame 15 of 0..30
    EXPECT_NEAR(bone[2], 4.5f, 1e-4f);
    EXPECT_EQ(bone[3], 1.0f);
    EXPECT_FALSE(jxgl::G2ASampleBoneTranslation(h, bone, 7, 0.5f));   // scale only
    EXPECT_FALSE(jxgl::G2ASampleBoneTranslation(h, bone, 99, 0.5f));  // no channel
    jxgl::G2ASampleChannel(h, 0, 0, true, &s);
    EXPECT_EQ(jxgl::G2ASampleChannel(h, 0, 0, true, &s), quon::kSampleRotation);
    g2a->Release();
}

// Short key tables are counted, long ones searched: both find the key at or before the frame.
TEST_F(G2AFile, ShortAndLongKeyTablesFindTheSameKeys) {
    for (std::uint16_t keys : {3, 32, 33, 50}) {
        G2ATrack track{1, {}, {}};
        for (std::uint16_t k = 0; k < keys; ++k) {
            track.frames.push_back(static_cast<std::uint16_t>(2 * k));
            track.values.push_back({static_cast<float>(k), 0.0f, 0.0f});
        }
        jxgl::CG2AResource* g2a =
            Load(tools::WriteG2A({G2AChannel{1, {track}}}, 30.0f, static_cast<std::uint16_t>(2 * keys), 5));
        ASSERT_NE(g2a, nullptr) << keys;
        const jxgl::SG2AHeader& h = g2a->GetHeader();
        for (std::uint16_t k : {std::uint16_t{0}, std::uint16_t{1}, std::uint16_t(keys / 2), std::uint16_t(keys - 1)}) {
            quon::ChannelSample s;
            ASSERT_EQ(jxgl::G2ASampleChannel(h, 0, std::int64_t{2 * k} << 16, false, &s), quon::kSampleTranslation);
            EXPECT_NEAR(s.translation[0], static_cast<float>(k), 1e-3f) << keys << " keys, key " << k;
        }
        g2a->Release();
    }
}

TEST_F(G2AFile, HeadersAndTruncationsAreRefused) {
    const std::vector<std::uint8_t> good = tools::WriteG2A(Channels(), 30.0f, 40, 4);
    auto withVersion = [&](const char* v) {
        std::vector<std::uint8_t> bytes = good;
        std::memcpy(bytes.data() + 4, v, 4);
        return bytes;
    };
    for (const char* v : {"0600", "1500", "0110", "0050", "0001", "/100"}) EXPECT_EQ(Load(withVersion(v)), nullptr) << v;
    std::vector<std::uint8_t> magic = good;
    magic[0] = 'X';
    EXPECT_EQ(Load(magic), nullptr);
    const std::uint64_t used = services.Allocator().GetUsedSize();
    for (std::size_t cut = 0; cut < good.size(); ++cut) {
        const std::vector<std::uint8_t> bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_EQ(Load(bytes), nullptr) << cut;
    }
    EXPECT_EQ(services.Allocator().GetUsedSize(), used);
}

TEST_F(G2AFile, ChannelsTracksAndValuesMustLieInsideTheFile) {
    // "0500": header 32 bytes, table at 32 (two words), tracks at 40.
    const std::vector<std::uint8_t> good = tools::WriteG2A(Channels(), 30.0f, 40, 5);
    ASSERT_NE(Load(good), nullptr);
    auto patched = [&](std::size_t at, const void* value, std::size_t bytes) {
        std::vector<std::uint8_t> out = good;
        std::memcpy(out.data() + at, value, bytes);
        return out;
    };
    const std::uint32_t fourTracks = (0u << 14) | (2u << 4) | 4u;
    const std::uint32_t farOffset = (0x3FFFFu << 14) | (2u << 4) | 2u;
    const std::uint16_t noKeys = 0, manyKeys = 0xFFFF;
    const std::uint32_t farValue = 0x7FFFFFF0u;
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"four tracks", patched(32, &fourTracks, 4)},
        {"track offset past the data", patched(32, &farOffset, 4)},
        {"no keys", patched(40 + 2, &noKeys, 2)},
        {"keys past the data", patched(40 + 2, &manyKeys, 2)},
        {"value index past the records", patched(40 + 4, &farValue, 4)},
    };
    for (const Case& c : cases) {
        const std::uint64_t used = services.Allocator().GetUsedSize();
        EXPECT_EQ(Load(c.bytes), nullptr) << c.what;
        EXPECT_EQ(services.Allocator().GetUsedSize(), used) << c.what;
    }
}

TEST_F(G2AFile, OlderEntriesArePackedFromTwoHalves) {
    const std::vector<std::uint8_t> file = tools::WriteG2A(Channels(), 30.0f, 40, 3);  // header 28, table at 28
    // Joint 7's entry: one track at byte 28 of the track data (7 units), stored as {L, H}.
    std::uint16_t halves[2] = {};
    std::memcpy(halves, file.data() + 32, 4);
    EXPECT_EQ(halves[0], 0x0071u);
    EXPECT_EQ(halves[1], 0x0007u);
    jxgl::CG2AResource* g2a = Load(file);
    ASSERT_NE(g2a, nullptr);
    EXPECT_EQ(g2a->GetHeader().channels[1], (7u << 14) | 0x71u);
    g2a->Release();
}

TEST_F(G2AFile, IntervalsPositionsAndDecoding) {
    float v[3];
    jxgl::DecodeG2AWord(std::uint64_t{15} << 60 | std::uint64_t{1} << 40 | std::uint64_t{0xFFFFF} << 20, v);
    EXPECT_EQ(v[0], 1.0f);
    EXPECT_EQ(v[1], -1.0f);
    EXPECT_EQ(v[2], 0.0f);
    jxgl::DecodeG2AWord(std::uint64_t{1} << 40 | std::uint64_t{0xFFFFF} << 20, v);
    EXPECT_EQ(v[0], std::ldexp(1.0f, -15));
    EXPECT_EQ(v[1], -std::ldexp(1.0f, -15));

    // Keys {0, 10, 20}; the last interval runs to the last frame with a slope of 1 per interval.
    std::vector<std::uint8_t> file =
        tools::WriteG2A({G2AChannel{0, {G2ATrack{1, {0, 10, 20}, {{{0, 0, 0}}, {{1, 0, 0}}, {{2, 0, 0}}}}}}}, 30.0f, 30, 5);
    const std::size_t values = file.size() - 3 * 32;
    const std::uint64_t slope = tools::PackG2AWord({1, 0, 0});
    std::memcpy(file.data() + values + 2 * 32 + 8, &slope, 8);
    jxgl::CG2AResource* g2a = Load(file);
    ASSERT_NE(g2a, nullptr);
    const jxgl::SG2AHeader& h = g2a->GetHeader();
    jxgl::G2ASampleFirstTrack(h, v, 0, std::int64_t{25} << 16);
    EXPECT_NEAR(v[0], 2.5f, 1e-4f);
    // Positions saturate at the last frame; negative and NaN times start at 0.
    EXPECT_EQ(jxgl::G2APosition(h, 1e30f), std::int64_t{30} << 16);
    EXPECT_EQ(jxgl::G2APosition(h, INFINITY), std::int64_t{30} << 16);
    EXPECT_EQ(jxgl::G2APosition(h, -1.0f), 0);
    EXPECT_EQ(jxgl::G2APosition(h, NAN), 0);
    EXPECT_EQ(jxgl::G2APosition(h, 0.5f), std::int64_t{15} << 16);
    g2a->Release();

    // Equal keys and a last frame before the last key give no division by zero.
    g2a = Load(tools::WriteG2A({G2AChannel{0, {G2ATrack{1, {0, 10, 10}, {{{0, 0, 0}}, {{1, 0, 0}}, {{2, 0, 0}}}}}}}, 30.0f,
                               5, 5));
    ASSERT_NE(g2a, nullptr);
    for (std::int64_t frame : {0, 5, 10, 11}) {
        jxgl::G2ASampleFirstTrack(g2a->GetHeader(), v, 0, frame << 16);
        EXPECT_TRUE(std::isfinite(v[0])) << frame;
    }
    g2a->Release();

    float q[4];
    const float zero[3] = {0, 0, 0};
    jxgl::RotationVectorToQuaternion(q, zero);
    EXPECT_EQ(q[3], 1.0f);
    const float half[3] = {3.14159265f, 0, 0};
    jxgl::RotationVectorToQuaternion(q, half);
    EXPECT_NEAR(q[0], 1.0f, 1e-4f);
    EXPECT_NEAR(q[3], 0.0f, 1e-4f);
}

} // namespace g2a_file_test
