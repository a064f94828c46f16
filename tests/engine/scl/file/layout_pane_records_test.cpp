// Pane records of every file version band read into the current layout: heads, blend blocks,
// the fields older files lack, the kind-specific tails, refused records and map lists.

#include "engine/scl/file/layout_pane_records.h"

#include "engine/scl/file/layout_file_reader.h"
#include "tools/scl/layout_pane_record_writer.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

namespace layout_pane_records_test {

using namespace jxgl::scl;

uint32_t V(const std::string& digits) {
    uint32_t v = 0;
    for (char c : digits) v = v << 8 | static_cast<uint8_t>(c);
    return v;
}

tools::PaneRecordSpec SampleSpec(uint8_t kind) {
    tools::PaneRecordSpec s;
    s.kind = kind;
    s.index = 4;
    s.name = 7;
    s.visible = false;
    s.position[0] = 10.0f, s.position[1] = -20.0f, s.position[2] = 3.0f;
    s.rotation[2] = 0.5f, s.rotation[3] = 0.75f;
    s.scale[0] = 2.0f, s.scale[1] = 0.5f;
    s.width = 320, s.height = 64;
    s.anchor = 0x21, s.secondAnchor = 0x02;
    s.parent = 1;
    s.bindingCapacity = 5, s.childCapacity = 6;
    s.tag = 9;
    s.blendFlags = 3, s.blendCode = 0x00554411, s.alpha = 0.5f;
    s.alphaTestComparison = 4, s.alphaTestReference = 100;
    return s;
}

const std::vector<std::string> kVersions = {"0024", "0026", "0027", "0028", "0029", "0032", "0033", "0038", "0039",
                                            "0045", "0046", "0051", "0052", "0053", "0055", "0056", "0057", "0059"};

TEST(PaneRecords, EveryKindOfEveryBandReadsItsHeadAndMaterial) {
    for (const std::string& version : kVersions) {
        for (uint8_t kind : {0, 1, 2, 3, 4, 6, 7, 8, 10, 11, 12, 13, 14}) {
            const tools::PaneRecordSpec spec = SampleSpec(kind);
            const std::vector<uint8_t> bytes = tools::BuildPaneRecord(version, spec);
            SPaneRecord record;
            ASSERT_TRUE(ReadPaneRecord(V(version), bytes.data(), static_cast<uint32_t>(bytes.size()), &record))
                << version << " kind " << int(kind);
            EXPECT_EQ(record.fileSize, bytes.size());
            EXPECT_EQ(record.size, PaneRecordCurrentSize(kind));
            const SPaneRecordHead head = record.Head();
            EXPECT_EQ(head.index, 4);
            EXPECT_EQ(head.name, 7);
            EXPECT_EQ(head.flags & 1, 0u);
            EXPECT_EQ(head.position[1], -20.0f);
            EXPECT_EQ(head.rotation[3], 0.75f);
            EXPECT_EQ(head.scale[1], 0.5f);
            EXPECT_EQ(head.width, 320);
            EXPECT_EQ(head.height, 64);
            EXPECT_EQ(head.anchor, 0x21);
            EXPECT_EQ(head.secondAnchor, 0x02);
            EXPECT_EQ(head.parent, 1);
            EXPECT_EQ(head.bindingCapacity, 5);
            EXPECT_EQ(head.childCapacity, 6);
            EXPECT_EQ(head.kind, kind);
            EXPECT_EQ(head.tag, V(version) >= V("0053") ? 9 : kNoLayoutRecord) << version;
            const bool material = kind == 0 || kind == 1 || kind == 2 || kind == 3 || kind == 7 || kind == 8 ||
                                  kind == 10 || kind == 14 || (kind == 6 && V(version) >= V("0056"));
            if (!material) continue;
            const uint32_t at = kind == 1 || kind == 3 || kind == 10 ? 80 : kind == 6 ? 104 : 64;
            const SBlendBlock blend = record.Blend(at);
            EXPECT_EQ(blend.flags, 3u) << version << " kind " << int(kind);
            EXPECT_EQ(blend.blendCode, 0x00554411u);
            EXPECT_EQ(blend.alpha, 0.5f);
            EXPECT_EQ(blend.alphaTestComparison, 4);
            EXPECT_EQ(blend.alphaTestReference, 100);
        }
    }
}

TEST(PaneRecords, PictureTailsFillWhatOlderFilesLack) {
    tools::PaneRecordSpec spec = SampleSpec(1);
    spec.corners[2] = 0x80402010u;
    spec.mapScale[0] = 3.0f, spec.mapScale[1] = 4.0f;
    spec.mapList = 12, spec.mapCount = 2;
    spec.blackPoint = 0x11, spec.whitePoint = 0x22, spec.factorA = 0.25f, spec.factorB = 0.75f;
    struct Case {
        std::string version;
        float scale0, factorA;
    };
    for (const Case& c : {Case{"0026", 1.0f, 1.0f}, Case{"0027", 3.0f, 1.0f}, Case{"0038", 3.0f, 1.0f},
                          Case{"0039", 3.0f, 0.25f}, Case{"0052", 3.0f, 0.25f}}) {
        const std::vector<uint8_t> bytes = tools::BuildPaneRecord(c.version, spec);
        SPaneRecord record;
        ASSERT_TRUE(ReadPaneRecord(V(c.version), bytes.data(), static_cast<uint32_t>(bytes.size()), &record));
        EXPECT_EQ(record.At<uint32_t>(64 + 8), 0x80402010u) << c.version;
        const STextureMapRef ref = record.MapRef(104);
        EXPECT_EQ(ref.scale[0], c.scale0) << c.version;
        EXPECT_EQ(ref.list, 12);
        EXPECT_EQ(ref.count, 2);
        const SColourAdjustment adjustment = record.Adjustment(116);
        EXPECT_EQ(adjustment.blackPoint, 0x11u);
        EXPECT_EQ(adjustment.whitePoint, 0x22u);
        EXPECT_EQ(adjustment.factorA, c.factorA) << c.version;
    }
}

TEST(PaneRecords, KindSixGetsTheFixedMaterialBefore0056AndParametersFrom0057) {
    tools::PaneRecordSpec spec = SampleSpec(6);
    spec.parameters[0] = 77, spec.parameters[1] = 88, spec.parameters[2] = 9;
    struct Case {
        std::string version;
        uint32_t blendCode, flags, parameter1;
    };
    for (const Case& c : {Case{"0051", 0x1100, 0, 0}, Case{"0055", 0x1100, 0, 0}, Case{"0056", 0x00554411, 3, 0},
                          Case{"0057", 0x00554411, 3, 88}}) {
        const std::vector<uint8_t> bytes = tools::BuildPaneRecord(c.version, spec);
        SPaneRecord record;
        ASSERT_TRUE(ReadPaneRecord(V(c.version), bytes.data(), static_cast<uint32_t>(bytes.size()), &record));
        const SBlendBlock blend = record.Blend(104);
        EXPECT_EQ(blend.blendCode, c.blendCode) << c.version;
        EXPECT_EQ(blend.flags, c.flags);
        if (c.blendCode == 0x1100) {
            EXPECT_EQ(blend.alpha, 1.0f);
            EXPECT_EQ(blend.alphaTestComparison, 7);
        }
        EXPECT_EQ(record.At<uint32_t>(64), 77u);
        EXPECT_EQ(record.At<uint32_t>(68), c.parameter1) << c.version;
    }
}

TEST(PaneRecords, TextPanesOfEachBandCarryTheirAttributes) {
    tools::PaneRecordSpec spec = SampleSpec(2);
    spec.text = 5;
    spec.textFlags = 0x3B;  // bits 0, 1, 3, 4, 5
    for (uint32_t& colour : spec.textColours) colour = 0xFF00FF00u;
    for (const std::string version : {"0032", "0033", "0039", "0051", "0052"}) {
        const std::vector<uint8_t> bytes = tools::BuildPaneRecord(version, spec);
        SPaneRecord record;
        ASSERT_TRUE(ReadPaneRecord(V(version), bytes.data(), static_cast<uint32_t>(bytes.size()), &record));
        const uint32_t attributes = 116;
        EXPECT_EQ(record.At<uint16_t>(attributes + 32), 5) << version;
        if (V(version) < V("0033")) {
            // The short block: flag bit 0 only, opaque black text, the pair (2, 2), value 9 = 3.0.
            EXPECT_EQ(record.At<uint32_t>(attributes), 1u);
            EXPECT_EQ(record.At<uint32_t>(attributes + 44), 0xFF000000u);
            EXPECT_EQ(record.At<int16_t>(attributes + 40), 2);
            EXPECT_EQ(record.At<float>(attributes + 60), 3.0f);
            EXPECT_EQ(record.At<uint32_t>(attributes + 64), 0xFF000000u);
        } else {
            EXPECT_EQ(record.At<uint32_t>(attributes), 0x3Bu) << version;
            EXPECT_EQ(record.At<uint32_t>(attributes + 56), 0xFF00FF00u);
        }
        EXPECT_EQ(record.At<float>(96), V(version) < V("0039") ? 1.0f : 0.0f) << version;  // layer value 2
    }
}

TEST(PaneRecords, TheFrameModeIsASignedByteFrom0029) {
    tools::PaneRecordSpec spec = SampleSpec(3);
    spec.frameMode = -3;
    spec.parameters[3] = 0x44;
    for (const auto& [version, mode] : std::vector<std::pair<std::string, int32_t>>{
             {"0028", 0}, {"0029", -3}, {"0038", -3}, {"0039", -3}, {"0052", -3}}) {
        const std::vector<uint8_t> bytes = tools::BuildPaneRecord(version, spec);
        SPaneRecord record;
        ASSERT_TRUE(ReadPaneRecord(V(version), bytes.data(), static_cast<uint32_t>(bytes.size()), &record));
        EXPECT_EQ(record.At<int32_t>(696), mode) << version;
        EXPECT_EQ(record.At<uint32_t>(680 + 12), 0x44u) << version;
    }
}

TEST(PaneRecords, ShortRecordsAndKindsWithoutALayoutAreRefused) {
    for (const std::string version : {"0051", "0052"}) {
        std::vector<uint8_t> bytes = tools::BuildPaneRecord(version, SampleSpec(0));
        SPaneRecord record;
        // Cut anywhere: the head or the tail is missing.
        for (uint32_t size : {0u, 10u, static_cast<uint32_t>(bytes.size() - 1)}) {
            std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + size);
            EXPECT_FALSE(ReadPaneRecord(V(version), cut.data(), size, &record)) << version << " " << size;
        }
        const uint32_t kindAt = V(version) >= V("0052") ? static_cast<uint32_t>(kPaneHeadKind) : 48u;
        for (uint8_t kind : {5, 9, 15, 200}) {
            bytes[kindAt] = kind;
            EXPECT_FALSE(ReadPaneRecord(V(version), bytes.data(), static_cast<uint32_t>(bytes.size()), &record));
        }
    }
}

TEST(PaneRecords, TextureMapListsOfBothEntrySizes) {
    const std::vector<tools::TextureMapEntrySpec> entries = {{0xFFFF, 3, 1, {1, 2, 3, 4}, {5, 6}}, {8, 4, 0, {}, {}}};
    for (const std::string version : {"0045", "0046"}) {
        const std::vector<uint8_t> list = tools::BuildTextureMapList(version, entries);
        STextureMapEntry out[3];
        uint32_t count = 0;
        ASSERT_TRUE(ReadTextureMapList(V(version), list.data(), static_cast<uint32_t>(list.size()), out, &count));
        ASSERT_EQ(count, 2u);
        EXPECT_EQ(out[0].patternList, kNoLayoutRecord);
        EXPECT_EQ(out[0].coordinates, 3);
        EXPECT_EQ(out[0].texture, 1);
        EXPECT_EQ(out[0].modes[1], 2);
        EXPECT_EQ(out[0].modes[3], V(version) >= V("0046") ? 4 : 0) << version;
        EXPECT_EQ(out[0].values[1], V(version) >= V("0046") ? 6u : 0u);
        EXPECT_EQ(out[1].patternList, 8);
        // More than three entries fail.
        const std::vector<uint8_t> four = tools::BuildTextureMapList(version, {{}, {}, {}, {}});
        EXPECT_FALSE(ReadTextureMapList(V(version), four.data(), static_cast<uint32_t>(four.size()), out, &count));
    }
}

} // namespace layout_pane_records_test
