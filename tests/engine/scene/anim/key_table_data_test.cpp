// Key-table data over builder-made blocks: keys sampled back and linear between them, the
// key rule at and past the ends, the kinds' layouts, times that are huge or NaN, and the
// binding checks that keep every read inside the block.

#include "engine/scene/anim/key_table_data.h"

#include "engine/core/data/animation/animation_data_object.h"
#include "engine/scene/anim/animation_data_runtime.h"
#include "tools/anim/key_table_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace key_table_data_test {

using tools::KeyTableSpec;

// Kind 4 at 30 frames per second, 60 frames, a key every 10 frames (7 keys): joint 3's
// curve c at key e holds 10 e + c (rotation curves then translation).
KeyTableSpec Spec() {
    KeyTableSpec spec;
    spec.rate = 30.0f;
    spec.kind = 4;
    spec.frameCount = 60;
    spec.step = 10;
    spec.shapeSetId = 9;
    spec.rootMode = 1;
    tools::KeyTableChannel channel{3, {}};
    for (std::uint32_t e = 0; e < tools::KeyTableKeyCount(spec); ++e) {
        for (std::uint32_t c = 0; c < 7; ++c) channel.values.push_back(10.0f * e + c);
    }
    spec.channels.push_back(channel);
    spec.channels.push_back(tools::KeyTableChannel{8, std::vector<float>(7 * 7, 0.5f)});
    return spec;
}

TEST(KeyTableData, KeysComeBackAndTimesBetweenThemAreLinear) {
    const std::vector<std::uint8_t> block = tools::WriteKeyTable(Spec());
    quon::KeyTableData table;
    ASSERT_TRUE(table.Bind(block.data(), block.size()));
    EXPECT_EQ(table.GetChannelCount(), 2u);
    EXPECT_EQ(table.GetKeyCount(), 7u);
    EXPECT_FLOAT_EQ(table.GetLength(), 2.0f);
    EXPECT_EQ(table.GetChannelJointId(1), 8);
    EXPECT_EQ(table.GetChannelJointId(2), -1);
    EXPECT_TRUE(table.GetRootMode());
    EXPECT_EQ(table.GetShapeSetId(), 9u);
    struct Case {
        float seconds;
        float curve4;  // translation x
    };
    const Case cases[] = {
        {0.0f, 4.0f},                  // key 0
        {10.0f / 30.0f, 14.0f},        // key 1 exactly
        {15.0f / 30.0f, 19.0f},        // halfway between keys 1 and 2
        {2.0f, 64.0f},                 // the last key (frame 60)
        {5.0f, 64.0f},                 // past the end: the last key
        {-1.0f, 4.0f},                 // before the start: key 0
        {std::numeric_limits<float>::quiet_NaN(), 4.0f},
        {std::numeric_limits<float>::infinity(), 64.0f},
        {1e30f, 64.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_NEAR(table.EvaluateCurve(0, 4, c.seconds), c.curve4, 1e-4f);
    }
    quon::ChannelSample sample;
    EXPECT_EQ(table.SampleChannel(0, 0.5f, false, &sample), quon::kSampleRotation | quon::kSampleTranslation);
    EXPECT_NEAR(sample.translation[2], 21.0f, 1e-4f);
    const float q[4] = {15, 16, 17, 18};
    const float n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    EXPECT_NEAR(sample.rotation[3], 18.0f / n, 1e-5f) << "the rotation is normalised";
    quon::ChannelSample kept;
    kept.translation[0] = -7.0f;
    EXPECT_EQ(table.SampleChannel(0, 0.5f, true, &kept), quon::kSampleRotation);
    EXPECT_EQ(kept.translation[0], -7.0f) << "skipped translation is left alone";
}

TEST(KeyTableData, RefusesBlocksThatDoNotHold) {
    struct Case {
        const char* what;
        void (*spec)(KeyTableSpec*);
        void (*bytes)(std::vector<std::uint8_t>*);
    };
    const Case cases[] = {
        {"a step of 0", [](KeyTableSpec* s) { s->step = 0; }, nullptr},
        {"a rate of 0", [](KeyTableSpec* s) { s->rate = 0.0f; }, nullptr},
        {"a NaN rate", [](KeyTableSpec* s) { s->rate = std::nanf(""); }, nullptr},
        {"an infinite rate", [](KeyTableSpec* s) { s->rate = INFINITY; }, nullptr},
        {"more keys than values", [](KeyTableSpec* s) { s->frameCount = 70; }, nullptr},
        {"a channel's values cut short", [](KeyTableSpec* s) { s->channels[1].values.pop_back(); }, nullptr},
        {"records past the block", nullptr,
         [](std::vector<std::uint8_t>* b) {
             const std::uint32_t at = static_cast<std::uint32_t>(b->size()) - 8;
             std::memcpy(b->data() + 16, &at, 4);
         }},
        {"values past the block", nullptr,
         [](std::vector<std::uint8_t>* b) {
             const std::uint32_t count = 0x40000000u;
             std::memcpy(b->data() + 24, &count, 4);
         }},
        {"values not on a 4-byte boundary", nullptr,
         [](std::vector<std::uint8_t>* b) {
             std::uint32_t at = 0;
             std::memcpy(&at, b->data() + 20, 4);
             at += 2;
             std::memcpy(b->data() + 20, &at, 4);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeyTableSpec spec = Spec();
        if (c.spec != nullptr) c.spec(&spec);
        std::vector<std::uint8_t> block = tools::WriteKeyTable(spec);
        if (c.bytes != nullptr) c.bytes(&block);
        quon::KeyTableData table;
        EXPECT_FALSE(table.Bind(block.data(), block.size()));
        EXPECT_EQ(table.GetChannelCount(), 0u);
    }
    quon::KeyTableData table;
    const std::vector<std::uint8_t> block = tools::WriteKeyTable(Spec());
    EXPECT_FALSE(table.Bind(block.data(), 31)) << "shorter than the header";
    EXPECT_FALSE(table.Bind(block.data(), block.size() - 4)) << "a block cut short";
    EXPECT_TRUE(table.Bind(block.data(), 0)) << "size 0: the block's own size field";
}

TEST(KeyTableData, ModelDataBindsAKeyTableWithFlagB) {
    quon::InstallAnimationDataRuntime();
    const std::vector<std::uint8_t> block = tools::WriteKeyTable(Spec());
    quon::impl_jxgl::CG1AModelAnimationDataObject object;
    object.Bind(block.data(), block.size(), true, true);  // flag B wins over flag A
    ASSERT_TRUE(object.IsValid(nullptr, nullptr, 0.0f));
    EXPECT_EQ(object.GetEncoding(), quon::impl_jxgl::EAnimationEncoding::KeyTable);
    EXPECT_EQ(object.GetHeaderWord(), (2u << 16) | 1u | 0x80008000u);
    EXPECT_FLOAT_EQ(object.length, 2.0f);
    EXPECT_EQ(object.GetChannelJointId(0, 0.0f), 3);
    quon::ChannelSample sample;
    EXPECT_EQ(object.SampleChannel(0, 15.0f / 30.0f, &sample), quon::kSampleRotation | quon::kSampleTranslation);
    EXPECT_NEAR(sample.translation[0], 19.0f, 1e-4f);
    std::vector<std::uint8_t> broken = block;
    broken[10] = broken[11] = 0;  // step 0
    object.Bind(broken.data(), broken.size(), false, true);
    EXPECT_FALSE(object.IsValid(nullptr, nullptr, 0.0f));
}

} // namespace key_table_data_test
