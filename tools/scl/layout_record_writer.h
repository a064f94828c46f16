#pragma once
// The fixed records of screen-layout files (texture names, groups, animation definitions, view
// settings, frame events, sub-elements, curves, curve keys and curve bindings) in the layout of
// any file version band, for tests, fuzz seeds and the data builder.
//
//   tools::AnimationRecordSpec animation;
//   animation.name = 0;
//   animation.flags = 0x13;
//   std::vector<uint8_t> record = tools::BuildAnimationRecord("0031", animation);

#include <cstdint>
#include <string_view>
#include <vector>

namespace tools {

std::vector<uint8_t> BuildTextureNameRecord(uint16_t name, uint32_t flags);
std::vector<uint8_t> BuildPaneGroupRecord(uint16_t name, uint16_t members);

/// An animation definition; `flags` in the current record bit layout (older bands store the
/// bits they can).
struct AnimationRecordSpec {
    uint16_t name = 0;
    uint16_t targets = 0xFFFF;
    uint32_t flags = 0;
    uint16_t start = 0, end = 0;
    int16_t firstSubElement = 0, lastSubElement = 0;
    int8_t code = 0;
};
std::vector<uint8_t> BuildAnimationRecord(std::string_view version, const AnimationRecordSpec& spec);

struct FrameEventSpec {
    uint32_t frameOffset = 0;
    uint32_t value = 0;
    uint16_t animation = 0;
    int8_t code = 0;
    uint8_t payload[20] = {};
};
std::vector<uint8_t> BuildFrameEventRecord(std::string_view version, const FrameEventSpec& spec);

struct CurveRecordSpec {
    double defaultValue = 0.0, minimum = -1e30, maximum = 1e30;
    uint16_t keys = 0;
};
/// A 32-byte curve record (chunk 9; the head of chunk 2 and 8 records before 0055).
std::vector<uint8_t> BuildCurveRecord(const CurveRecordSpec& spec);

struct CurveKeySpec {
    double frame = 0.0;
    double outFrame = 0.0, outValue = 0.0, inFrame = 0.0, inValue = 0.0;
    double leaving = 0.0, arriving = 0.0;
    uint8_t interpolation = 2;
};
/// A table 3 record: 64 bytes per key.
std::vector<uint8_t> BuildCurveKeys(const std::vector<CurveKeySpec>& keys);

/// Chunk 2: before 0055 the curve inline, from 0055 a curve index.
struct CurveBindingSpec {
    CurveRecordSpec curve;
    uint32_t curveIndex = 0;
    uint16_t pane = 0;
    int8_t channel = 0;
    uint8_t target = 0;
};
std::vector<uint8_t> BuildCurveBindingRecord(std::string_view version, const CurveBindingSpec& spec);

struct SubElementSpec {
    uint32_t kind = 0;
    float position[3] = {};
    float pair[2] = {};
    uint32_t value = 0;
    uint16_t pane = 0;
};
std::vector<uint8_t> BuildSubElementRecord(const SubElementSpec& spec);

/// Chunk 8: before 0055 the curve inline, from 0055 a curve index.
struct SubElementCurveSpec {
    CurveRecordSpec curve;
    uint32_t curveIndex = 0;
    uint16_t attachment = 0;
    int8_t channel = 0;
};
std::vector<uint8_t> BuildSubElementCurveRecord(std::string_view version, const SubElementCurveSpec& spec);

struct ViewSettingsSpec {
    uint32_t value0 = 0, value1 = 0, value2 = 0;
    float point[3] = {}, target[3] = {}, parameters[4] = {};
    uint32_t flags = 0;
    int32_t width = 1920, height = 1080;
};
std::vector<uint8_t> BuildViewSettingsRecord(std::string_view version, const ViewSettingsSpec& spec);

} // namespace tools
