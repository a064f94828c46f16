// The fixed records of screen-layout files in every version band: animation flags and
// sub-element ranges, frame-event payloads, curve records and keys, curve bindings, view
// settings, texture names, and records longer than their version allows.

#include "engine/scl/file/layout_file_records.h"

#include "tools/scl/layout_record_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace layout_file_records_test {

using namespace jxgl::scl;

uint32_t V(const std::string& digits) {
    uint32_t v = 0;
    for (char c : digits) v = v << 8 | static_cast<uint8_t>(c);
    return v;
}

TEST(LayoutFileRecords, TextureNamesDropTheirLastExtension) {
    EXPECT_EQ(CutTextureExtension("hud.frame.dds"), "hud.frame");
    EXPECT_EQ(CutTextureExtension("plain"), "plain");
    EXPECT_EQ(CutTextureExtension(".hidden"), "");
    const std::vector<uint8_t> bytes = tools::BuildTextureNameRecord(3, 1);
    STextureNameRecord record;
    ASSERT_TRUE(ReadTextureNameRecord(V("0059"), bytes.data(), 8, &record));
    EXPECT_EQ(record.name, 3);
    EXPECT_EQ(record.flags, 1u);
    EXPECT_FALSE(ReadTextureNameRecord(V("0059"), bytes.data(), 9, &record));  // longer than 8
}

TEST(LayoutFileRecords, AnimationRecordsOfEachBand) {
    tools::AnimationRecordSpec spec;
    spec.name = 2, spec.targets = 5, spec.start = 10, spec.end = 70, spec.code = -4;
    spec.firstSubElement = -3, spec.lastSubElement = 12;
    spec.flags = 0x0013 | 1u << 9;  // bits 0, 1, 4 and 9
    struct Case {
        std::string version;
        uint32_t flags;
        int16_t first, last;
    };
    const Case cases[] = {
        // Before 0032: bits 0..3 as bytes, bit 4 (byte 13) sets 4, 5, 6, bit 9 (byte 12) sets 8..10,
        // and 7, 11, 12, 13 always.
        {"0031", 0x3 | 0x70 | 0x700 | 1u << 7 | 1u << 11 | 1u << 12 | 1u << 13, 0, 0},
        // 0032..0051: bytes for bits 0..10, byte 26 clear: bit 13 only.
        {"0032", 0x0013 | 1u << 9 | 1u << 13, 0, 9999},
        {"0051", 0x0013 | 1u << 9 | 1u << 13, 0, 9999},
        // From 0052 the word itself; a negative sub-element becomes 0.
        {"0052", 0x0013 | 1u << 9, 0, 12},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = tools::BuildAnimationRecord(c.version, spec);
        SAnimationRecord record;
        ASSERT_TRUE(ReadAnimationRecord(V(c.version), bytes.data(), static_cast<uint32_t>(bytes.size()), &record));
        EXPECT_EQ(record.recordFlags, c.flags) << c.version;
        EXPECT_EQ(record.firstSubElement, c.first) << c.version;
        EXPECT_EQ(record.lastSubElement, c.last) << c.version;
        EXPECT_EQ(record.name, 2);
        EXPECT_EQ(record.targets, 5);
        EXPECT_EQ(record.startFrame, 10);
        EXPECT_EQ(record.endFrame, 70);
        EXPECT_EQ(record.code, -4);
        std::vector<uint8_t> longer = bytes;
        longer.push_back(0);
        EXPECT_FALSE(ReadAnimationRecord(V(c.version), longer.data(), static_cast<uint32_t>(longer.size()), &record));
    }
}

TEST(LayoutFileRecords, DefinitionWordsFromTheRecordFlags) {
    struct Case {
        uint32_t record, flags, channels;
    };
    const Case cases[] = {
        {0, 0x2, 0},
        {1u << 0, 0x3, 0},
        {1u << 1, 0x2 | 1u << 6, 0},
        {1u << 2, 0x2 | 1u << 3, 0},
        {1u << 3, 0x2 | 1u << 2, 0},
        {1u << 5, 0x2 | 1u << 4, 0x2},
        {1u << 10, 0x2 | 1u << 5, 0x40},
        {1u << 11 | 1u << 12 | 1u << 13, 0x2 | 1u << 8 | 1u << 9 | 1u << 7, 0},
        {1u << 14 | 1u << 15, 0x2 | 1u << 10 | 1u << 11, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AnimationDefinitionFlags(c.record), c.flags) << std::hex << c.record;
        EXPECT_EQ(AnimationDefinitionChannels(c.record), c.channels) << std::hex << c.record;
    }
}

TEST(LayoutFileRecords, FrameEventsCarryAPayloadFrom0042) {
    tools::FrameEventSpec spec;
    spec.frameOffset = 30, spec.value = 7, spec.animation = 1, spec.code = -1;
    for (uint8_t i = 0; i < 20; ++i) spec.payload[i] = static_cast<uint8_t>(i + 1);
    for (const std::string version : {"0041", "0042"}) {
        std::vector<uint8_t> bytes = tools::BuildFrameEventRecord(version, spec);
        if (V(version) < V("0042")) std::fill(bytes.begin() + 12, bytes.end(), uint8_t{0xEE});  // ignored
        SFrameEventRecord record;
        ASSERT_TRUE(ReadFrameEventRecord(V(version), bytes.data(), static_cast<uint32_t>(bytes.size()), &record));
        EXPECT_EQ(record.frameOffset, 30u);
        EXPECT_EQ(record.value, 7u);
        EXPECT_EQ(record.animation, 1);
        EXPECT_EQ(record.code, -1);
        EXPECT_EQ(record.payload[19], V(version) >= V("0042") ? 20 : 0) << version;
    }
}

TEST(LayoutFileRecords, CurveRecordsKeysAndBindings) {
    const std::vector<uint8_t> keys = tools::BuildCurveKeys({{0.0, 1, 2, 3, 4, 5.5, 6.5, 3}, {24.0, 0, 0, 0, 0, 9, 10, 1}});
    const SLayoutCurveKey second = ReadCurveKey(keys.data(), 1);
    EXPECT_EQ(second.frame, 24.0f);
    EXPECT_EQ(second.leavingValue, 9.0f);
    EXPECT_EQ(second.arrivingValue, 10.0f);
    EXPECT_EQ(second.interpolation, 1);
    EXPECT_EQ(ReadCurveKey(keys.data(), 0).inValueOffset, 4.0f);

    tools::CurveBindingSpec spec;
    spec.curve = {0.5, 0.0, 1.0, 6};
    spec.curveIndex = 3, spec.pane = 2, spec.channel = 17, spec.target = 4;
    struct Case {
        std::string version;
        uint8_t target;
        bool inlineCurve;
    };
    for (const Case& c : {Case{"0027", 0, true}, Case{"0028", 4, true}, Case{"0048", 4, true}, Case{"0055", 4, false}}) {
        const std::vector<uint8_t> bytes = tools::BuildCurveBindingRecord(c.version, spec);
        SCurveBindingRecord record;
        ASSERT_TRUE(ReadCurveBindingRecord(V(c.version), bytes.data(), static_cast<uint32_t>(bytes.size()), &record));
        EXPECT_EQ(record.pane, 2) << c.version;
        EXPECT_EQ(record.channel, 17);
        EXPECT_EQ(record.target, c.target) << c.version;
        if (c.inlineCurve) {
            EXPECT_EQ(record.curve.defaultValue, 0.5);
            EXPECT_EQ(record.curve.maximum, 1.0);
            EXPECT_EQ(record.curve.keys, 6);
        } else {
            EXPECT_EQ(record.curveIndex, 3u);
        }
    }

    tools::SubElementCurveSpec element;
    element.curve = {2.0, -1.0, 3.0, 1};
    element.curveIndex = 5, element.attachment = 2, element.channel = 3;
    for (const std::string version : {"0054", "0055"}) {
        const std::vector<uint8_t> bytes = tools::BuildSubElementCurveRecord(version, element);
        SSubElementCurveRecord record;
        ASSERT_TRUE(ReadSubElementCurveRecord(V(version), bytes.data(), static_cast<uint32_t>(bytes.size()), &record));
        EXPECT_EQ(record.attachment, 2);
        EXPECT_EQ(record.channel, 3);
        EXPECT_EQ(V(version) >= V("0055") ? record.curveIndex : record.curve.keys, V(version) >= V("0055") ? 5u : 1u);
    }
    tools::SubElementSpec sub;
    sub.kind = 2, sub.position[1] = 4.0f, sub.pair[1] = 0.5f, sub.value = 9, sub.pane = 3;
    SSubElementRecord subRecord;
    const std::vector<uint8_t> subBytes = tools::BuildSubElementRecord(sub);
    ASSERT_TRUE(ReadSubElementRecord(V("0059"), subBytes.data(), 80, &subRecord));
    EXPECT_EQ(subRecord.position[1], 4.0f);
    EXPECT_EQ(subRecord.position[3], 1.0f);
    EXPECT_EQ(subRecord.pane, 3);
}

TEST(LayoutFileRecords, ViewSettingsOfEachBand) {
    tools::ViewSettingsSpec spec;
    spec.value0 = 11, spec.value1 = 12, spec.value2 = 13;
    spec.point[2] = 100.0f, spec.parameters[3] = 0.25f;
    spec.flags = 0x7, spec.width = 1280, spec.height = 720;
    for (const std::string version : {"0043", "0044", "0051", "0052"}) {
        const std::vector<uint8_t> bytes = tools::BuildViewSettingsRecord(version, spec);
        SViewSettingsRecord view;
        ASSERT_TRUE(ReadViewSettingsRecord(V(version), bytes.data(), static_cast<uint32_t>(bytes.size()), &view));
        EXPECT_EQ(view.value0, 11u);
        EXPECT_EQ(view.screenWidth, 1280) << version;
        EXPECT_EQ(view.screenHeight, 720);
        if (V(version) < V("0044")) {
            // Only the size, two flag bits and value 0.
            EXPECT_EQ(view.flags, 0x3u);
            EXPECT_EQ(view.value1, 0u);
            EXPECT_EQ(view.point[2], 0.0f);
        } else {
            EXPECT_EQ(view.flags, 0x7u) << version;
            EXPECT_EQ(view.value2, 13u);
            EXPECT_EQ(view.point[2], 100.0f);
            EXPECT_EQ(view.point[3], 1.0f);
            EXPECT_EQ(view.parameters[3], 0.25f);
        }
    }
    // Longer than the band allows: nothing is read.
    std::vector<uint8_t> longer = tools::BuildViewSettingsRecord("0043", spec);
    longer.push_back(0);
    SViewSettingsRecord view;
    EXPECT_FALSE(ReadViewSettingsRecord(V("0043"), longer.data(), static_cast<uint32_t>(longer.size()), &view));
    EXPECT_EQ(view.screenWidth, 0);
}

TEST(LayoutFileRecords, ShortRecordsReadTheirMissingFieldsAsZero) {
    const std::vector<uint8_t> bytes = tools::BuildPaneGroupRecord(4, 9);
    SPaneGroupRecord group;
    ASSERT_TRUE(ReadPaneGroupRecord(V("0059"), bytes.data(), 2, &group));
    EXPECT_EQ(group.name, 4);
    EXPECT_EQ(group.members, 0);
    SCurveRecord curve;
    ASSERT_TRUE(ReadCurveRecord(V("0059"), nullptr, 0, &curve));
    EXPECT_EQ(curve.keys, 0);
}

} // namespace layout_file_records_test
