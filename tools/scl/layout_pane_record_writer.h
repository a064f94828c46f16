#pragma once
// Pane records of screen-layout files for tests, fuzz seeds and the data builder: one record
// of any pane kind in the layout of any file version band, from the fields a record carries.
// Fields a band has no room for are not written; older bands write the fields the way those
// files stored them (56-byte heads, 12-byte blend blocks, byte flags, the older text blocks).
//
//   tools::PaneRecordSpec spec;
//   spec.kind = 1;
//   spec.name = 3;
//   spec.corners[0] = 0xFF0000FF;
//   std::vector<uint8_t> record = tools::BuildPaneRecord("0038", spec);

#include <cstdint>
#include <string_view>
#include <vector>

namespace tools {

/// The fields of one pane record.
struct PaneRecordSpec {
    uint8_t kind = 0;
    int16_t index = 0;
    uint16_t name = 0;
    bool visible = true;
    float position[3] = {};
    float rotation[4] = {0, 0, 0, 1};
    float scale[2] = {1, 1};
    uint16_t width = 0, height = 0;
    uint8_t anchor = 0x11, secondAnchor = 0x11;
    int16_t parent = -1;
    uint16_t bindingCapacity = 0, childCapacity = 0;
    uint16_t tag = 0xFFFF;
    /// Blend block of layer 0 (kind 3: of every layer).
    uint32_t blendFlags = 0, blendCode = 0x00554400;
    float alpha = 1.0f;
    uint8_t alphaTestComparison = 7, alphaTestReference = 0;
    uint32_t corners[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    /// Texture map reference of layer 0 (kind 3: of every layer from 1).
    float mapScale[2] = {1, 1};
    uint16_t mapList = 0xFFFF;
    int8_t mapCount = 0;
    /// Colour adjustment (kinds 1, 8, 10; kind 3: every layer from 1).
    uint32_t blackPoint = 0, whitePoint = 0xFFFFFFFFu;
    float factorA = 1.0f, factorB = 1.0f;
    /// Text pane: the text record, text flags bits 0..5 and the four text colours.
    uint16_t text = 0xFFFF;
    uint32_t textFlags = 0;
    uint32_t textColours[4] = {};
    /// Text effect set-up values A..F and text property value 8 (from 0033).
    uint32_t effectA = 0;
    uint16_t effectB = 0, effectC = 0, effectF = 0;
    int8_t effectD = 0, effectE = 0, value8 = 0;
    /// Kind parameters (kinds 6, 7 use the first words; kind 3: frame values and mode).
    uint32_t parameters[5] = {};
    int8_t frameMode = 0;
    /// Kind 8: geometry records and counts.
    uint16_t vertexRecord = 0xFFFF, indexRecord = 0xFFFF;
    uint32_t vertexCount = 0, indexCount = 0;
    uint16_t thirdCapacity = 0;
};

/// The record bytes in the layout of `version` (four digits); empty for kinds no file stores.
std::vector<uint8_t> BuildPaneRecord(std::string_view version, const PaneRecordSpec& spec);

/// A table 4 record (texture map list) of up to three entries in the layout of `version`.
struct TextureMapEntrySpec {
    uint16_t patternList = 0xFFFF;
    uint16_t coordinates = 0;
    uint16_t texture = 0;
    uint8_t modes[4] = {};
    uint32_t values[2] = {};
};
std::vector<uint8_t> BuildTextureMapList(std::string_view version, const std::vector<TextureMapEntrySpec>& entries);

} // namespace tools
