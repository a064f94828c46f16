#pragma once
// The fixed records of screen-layout files besides the pane records: texture names (chunk 0),
// pane groups (3), animation definitions (4), view settings (5), frame events (6), pane
// sub-elements (7), curves and their bindings (2, 8, 9) and curve keys (table 3). Each reader
// takes the record as the chunk holds it in a file of `version` and answers it in one form for
// every version; false when the record is longer than its version allows (a shorter one reads
// its missing trailing fields as 0).
//
//   SAnimationRecord animation;
//   if (!ReadAnimationRecord(version, bytes, size, &animation)) return false;
//   data->flags = AnimationDefinitionFlags(animation.recordFlags);

#include "engine/scl/math/layout_curve.h"

#include <cstdint>
#include <string_view>

namespace jxgl::scl {

/// Chunk 0: a texture name.
struct STextureNameRecord {
    uint16_t name = 0;   ///< table 0 record; required
    uint32_t flags = 0;  ///< bit 0 goes to the region record the name is bound with
};
bool ReadTextureNameRecord(uint32_t version, const uint8_t* record, uint32_t size, STextureNameRecord* out);
/// The name without its extension: everything before its last ".", or the whole name.
std::string_view CutTextureExtension(std::string_view name);

/// Chunk 3: a pane group.
struct SPaneGroupRecord {
    uint16_t name = 0;     ///< table 7; required
    uint16_t members = 0;  ///< table 8 (u16 pane indices); required
};
bool ReadPaneGroupRecord(uint32_t version, const uint8_t* record, uint32_t size, SPaneGroupRecord* out);

/// Chunk 4: an animation definition with its record flags in the current bit layout.
struct SAnimationRecord {
    uint16_t name = 0;                 ///< table 9; required
    uint16_t targets = 0xFFFF;         ///< table 10 (group indices); 0xFFFF: none
    uint32_t recordFlags = 0;
    uint16_t startFrame = 0;
    uint16_t endFrame = 0;
    int16_t firstSubElement = 0;       ///< never negative
    int16_t lastSubElement = 0;        ///< never negative
    int32_t code = 0;
};
bool ReadAnimationRecord(uint32_t version, const uint8_t* record, uint32_t size, SAnimationRecord* out);
/// The definition's flag word and channel word from the record flags.
uint32_t AnimationDefinitionFlags(uint32_t recordFlags);
uint32_t AnimationDefinitionChannels(uint32_t recordFlags);

/// Chunk 6: a frame event.
struct SFrameEventRecord {
    uint32_t frameOffset = 0;
    uint32_t value = 0;
    uint16_t animation = 0;  ///< definition index in chunk 4 order
    int8_t code = 0;
    uint8_t payload[20] = {};  ///< zero before 0042
};
bool ReadFrameEventRecord(uint32_t version, const uint8_t* record, uint32_t size, SFrameEventRecord* out);

/// A curve record (chunk 9, and the head of chunk 2 and 8 records before 0055).
struct SCurveRecord {
    double defaultValue = 0.0;
    double minimum = 0.0;
    double maximum = 0.0;
    uint16_t keys = 0;  ///< table 3 record
};
bool ReadCurveRecord(uint32_t version, const uint8_t* record, uint32_t size, SCurveRecord* out);
/// Bytes of one file key in a table 3 record.
inline constexpr uint32_t kCurveKeyFileBytes = 64;
/// Key `index` of a table 3 record as the runtime keeps it.
SLayoutCurveKey ReadCurveKey(const uint8_t* keys, uint32_t index);

/// Chunk 2: a curve bound to a pane (the curve inline before 0055, by index from 0055).
struct SCurveBindingRecord {
    SCurveRecord curve;      ///< before 0055
    uint32_t curveIndex = 0; ///< from 0055 (chunk 9 order)
    uint16_t pane = 0;
    int8_t channel = 0;
    uint8_t target = 0;      ///< 0 before 0028
};
bool ReadCurveBindingRecord(uint32_t version, const uint8_t* record, uint32_t size, SCurveBindingRecord* out);

/// Chunk 7: a pane sub-element.
struct SSubElementRecord {
    uint32_t kind = 0;
    float position[4] = {0, 0, 0, 1};
    float pair[2] = {};
    uint32_t value = 0;
    uint16_t pane = 0;
};
bool ReadSubElementRecord(uint32_t version, const uint8_t* record, uint32_t size, SSubElementRecord* out);

/// Chunk 8: a curve bound to a sub-element (the curve inline before 0055).
struct SSubElementCurveRecord {
    SCurveRecord curve;       ///< before 0055
    uint32_t curveIndex = 0;  ///< from 0055
    uint16_t attachment = 0;  ///< chunk 7 order among the records not skipped
    int8_t channel = 0;
};
bool ReadSubElementCurveRecord(uint32_t version, const uint8_t* record, uint32_t size, SSubElementCurveRecord* out);

/// Chunk 5: the view settings.
struct SViewSettingsRecord {
    uint32_t value0 = 0;
    float point[4] = {0, 0, 0, 1};
    float target[4] = {0, 0, 0, 1};
    float parameters[4] = {};
    uint32_t value1 = 0;
    uint32_t value2 = 0;
    uint32_t flags = 0;  ///< bit 0 panes start disabled, bit 1 sort by depth, bit 2 header byte
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
};
/// False (settings left all zero) for a record larger than its version allows.
bool ReadViewSettingsRecord(uint32_t version, const uint8_t* record, uint32_t size, SViewSettingsRecord* out);

} // namespace jxgl::scl
