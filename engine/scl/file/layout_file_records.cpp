// Fixed records of screen-layout files in one form for every version.

#include "engine/scl/file/layout_file_records.h"

#include "engine/scl/file/layout_file_reader.h"

#include <cstring>

namespace jxgl::scl {

namespace layout_file_records_detail {

constexpr uint32_t kV0028 = LayoutFileVersion("0028");
constexpr uint32_t kV0032 = LayoutFileVersion("0032");
constexpr uint32_t kV0042 = LayoutFileVersion("0042");
constexpr uint32_t kV0044 = LayoutFileVersion("0044");
constexpr uint32_t kV0048 = LayoutFileVersion("0048");
constexpr uint32_t kV0052 = LayoutFileVersion("0052");
constexpr uint32_t kV0055 = LayoutFileVersion("0055");

// A record copied into zeroed room of its version's maximum size; missing trailing fields
// read as 0.
struct Padded {
    uint8_t bytes[112] = {};
    bool ok = false;

    Padded(const uint8_t* record, uint32_t size, uint32_t maximum) {
        if (size > maximum || maximum > sizeof bytes || (size != 0 && record == nullptr)) return;
        if (size != 0) std::memcpy(bytes, record, size);
        ok = true;
    }
    template <class T>
    T At(uint32_t offset) const {
        T value;
        std::memcpy(&value, bytes + offset, sizeof(T));
        return value;
    }
    bool NonZero(uint32_t offset) const { return bytes[offset] != 0; }
};

SCurveRecord CurveAt(const Padded& p, uint32_t offset) {
    return {p.At<double>(offset), p.At<double>(offset + 8), p.At<double>(offset + 16), p.At<uint16_t>(offset + 24)};
}

} // namespace layout_file_records_detail

using layout_file_records_detail::Padded;

bool ReadTextureNameRecord(uint32_t, const uint8_t* record, uint32_t size, STextureNameRecord* out) {
    const Padded p(record, size, 8);
    if (!p.ok) return false;
    *out = {p.At<uint16_t>(2), p.At<uint32_t>(4)};
    return true;
}

std::string_view CutTextureExtension(std::string_view name) {
    const size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? name : name.substr(0, dot);
}

bool ReadPaneGroupRecord(uint32_t, const uint8_t* record, uint32_t size, SPaneGroupRecord* out) {
    const Padded p(record, size, 4);
    if (!p.ok) return false;
    *out = {p.At<uint16_t>(0), p.At<uint16_t>(2)};
    return true;
}

bool ReadAnimationRecord(uint32_t version, const uint8_t* record, uint32_t size, SAnimationRecord* out) {
    using namespace layout_file_records_detail;
    const uint32_t maximum = version >= kV0052 ? 44 : version >= kV0032 ? 36 : 20;
    const Padded p(record, size, maximum);
    if (!p.ok) return false;
    SAnimationRecord r;
    r.name = p.At<uint16_t>(0);
    r.targets = p.At<uint16_t>(2);
    if (version >= kV0052) {
        r.recordFlags = p.At<uint32_t>(4);
        r.startFrame = p.At<uint16_t>(8);
        r.endFrame = p.At<uint16_t>(10);
        r.firstSubElement = p.At<int16_t>(12) < 0 ? 0 : p.At<int16_t>(12);
        r.lastSubElement = p.At<int16_t>(14) < 0 ? 0 : p.At<int16_t>(14);
        r.code = p.At<int8_t>(18);
    } else if (version >= kV0032) {
        r.startFrame = p.At<uint16_t>(4);
        r.endFrame = p.At<uint16_t>(6);
        for (uint32_t bit = 0; bit <= 10; ++bit) r.recordFlags |= p.NonZero(8 + bit) ? 1u << bit : 0u;
        r.code = p.At<int8_t>(19);
        r.recordFlags |= p.NonZero(26) ? (1u << 12 | 1u << 13) : 1u << 13;
        r.recordFlags |= p.NonZero(27) ? 1u << 11 : 0u;
        r.firstSubElement = 0;
        r.lastSubElement = 9999;
    } else {
        r.startFrame = p.At<uint16_t>(4);
        r.endFrame = p.At<uint16_t>(6);
        for (uint32_t bit = 0; bit <= 3; ++bit) r.recordFlags |= p.NonZero(8 + bit) ? 1u << bit : 0u;
        r.recordFlags |= p.NonZero(13) ? 0x70u : 0u;   // bits 4, 5, 6
        r.recordFlags |= p.NonZero(12) ? 0x700u : 0u;  // bits 8, 9, 10
        r.recordFlags |= 1u << 7 | 1u << 11 | 1u << 12 | 1u << 13;
        r.code = p.At<int8_t>(16);
    }
    *out = r;
    return true;
}

uint32_t AnimationDefinitionFlags(uint32_t r) {
    const auto bit = [r](uint32_t n) { return (r >> n) & 1u; };
    return bit(0) | 1u << 1 | bit(3) << 2 | bit(2) << 3 | ((r & 0xF0u) != 0 ? 1u : 0u) << 4 |
           ((r & 0x700u) != 0 ? 1u : 0u) << 5 | bit(1) << 6 | bit(13) << 7 | bit(11) << 8 | bit(12) << 9 |
           bit(14) << 10 | bit(15) << 11;
}

uint32_t AnimationDefinitionChannels(uint32_t recordFlags) { return (recordFlags >> 4) & 0x7Fu; }

bool ReadFrameEventRecord(uint32_t version, const uint8_t* record, uint32_t size, SFrameEventRecord* out) {
    using namespace layout_file_records_detail;
    const bool withPayload = version >= kV0042;
    const Padded p(record, size, withPayload ? 72 : 28);
    if (!p.ok) return false;
    SFrameEventRecord r;
    r.frameOffset = p.At<uint32_t>(0);
    r.value = p.At<uint32_t>(4);
    r.animation = p.At<uint16_t>(8);
    r.code = p.At<int8_t>(10);
    if (withPayload) std::memcpy(r.payload, p.bytes + 12, 20);
    *out = r;
    return true;
}

bool ReadCurveRecord(uint32_t, const uint8_t* record, uint32_t size, SCurveRecord* out) {
    const Padded p(record, size, 32);
    if (!p.ok) return false;
    *out = layout_file_records_detail::CurveAt(p, 0);
    return true;
}

SLayoutCurveKey ReadCurveKey(const uint8_t* keys, uint32_t index) {
    const uint8_t* k = keys + static_cast<size_t>(index) * kCurveKeyFileBytes;
    double v[7];
    std::memcpy(v, k, sizeof v);
    SLayoutCurveKey key;
    key.frame = static_cast<float>(v[0]);
    key.outFrameOffset = static_cast<float>(v[1]);
    key.outValueOffset = static_cast<float>(v[2]);
    key.inFrameOffset = static_cast<float>(v[3]);
    key.inValueOffset = static_cast<float>(v[4]);
    key.leavingValue = static_cast<float>(v[5]);
    key.arrivingValue = static_cast<float>(v[6]);
    key.interpolation = k[56];
    return key;
}

bool ReadCurveBindingRecord(uint32_t version, const uint8_t* record, uint32_t size, SCurveBindingRecord* out) {
    using namespace layout_file_records_detail;
    const uint32_t maximum = version >= kV0055 ? 12 : version >= kV0048 ? 40 : 32;
    const Padded p(record, size, maximum);
    if (!p.ok) return false;
    SCurveBindingRecord r;
    if (version >= kV0055) {
        r.curveIndex = p.At<uint32_t>(0);
        r.pane = p.At<uint16_t>(4);
        r.channel = p.At<int8_t>(7);
        r.target = p.At<uint8_t>(8);
    } else if (version >= kV0048) {
        r.curve = CurveAt(p, 0);
        r.pane = p.At<uint16_t>(32);
        r.channel = p.At<int8_t>(35);
        r.target = p.At<uint8_t>(36);
    } else {
        r.curve = CurveAt(p, 0);
        r.pane = p.At<uint16_t>(26);
        r.channel = p.At<int8_t>(29);
        r.target = version >= kV0028 ? p.At<uint8_t>(30) : 0;
    }
    *out = r;
    return true;
}

bool ReadSubElementRecord(uint32_t, const uint8_t* record, uint32_t size, SSubElementRecord* out) {
    const Padded p(record, size, 80);
    if (!p.ok) return false;
    SSubElementRecord r;
    r.kind = p.At<uint32_t>(0);
    std::memcpy(r.position, p.bytes + 4, 12);
    r.position[3] = 1.0f;
    std::memcpy(r.pair, p.bytes + 16, 8);
    r.value = p.At<uint32_t>(24);
    r.pane = p.At<uint16_t>(52);
    *out = r;
    return true;
}

bool ReadSubElementCurveRecord(uint32_t version, const uint8_t* record, uint32_t size, SSubElementCurveRecord* out) {
    using namespace layout_file_records_detail;
    const bool byIndex = version >= kV0055;
    const Padded p(record, size, byIndex ? 20 : 48);
    if (!p.ok) return false;
    SSubElementCurveRecord r;
    if (byIndex) {
        r.curveIndex = p.At<uint32_t>(0);
        r.attachment = p.At<uint16_t>(4);
        r.channel = p.At<int8_t>(6);
    } else {
        r.curve = CurveAt(p, 0);
        r.attachment = p.At<uint16_t>(32);
        r.channel = p.At<int8_t>(34);
    }
    *out = r;
    return true;
}

bool ReadViewSettingsRecord(uint32_t version, const uint8_t* record, uint32_t size, SViewSettingsRecord* out) {
    using namespace layout_file_records_detail;
    *out = SViewSettingsRecord{};
    out->point[3] = out->target[3] = 0.0f;
    const Padded p(record, size, version >= kV0044 ? 112 : 16);
    if (!p.ok || size == 0) return false;
    SViewSettingsRecord r;
    r.value0 = p.At<uint32_t>(0);
    if (version >= kV0044) {
        std::memcpy(r.point, p.bytes + 4, 12);
        std::memcpy(r.target, p.bytes + 16, 12);
        std::memcpy(r.parameters, p.bytes + 28, 16);
        r.value1 = p.At<uint32_t>(44);
        r.value2 = p.At<uint32_t>(48);
        if (version >= kV0052) {
            r.flags = p.At<uint32_t>(52);
            r.screenWidth = p.At<int32_t>(56);
            r.screenHeight = p.At<int32_t>(60);
        } else {
            r.screenWidth = p.At<int32_t>(52);
            r.screenHeight = p.At<int32_t>(56);
            for (uint32_t bit = 0; bit < 3; ++bit) r.flags |= p.NonZero(60 + bit) ? 1u << bit : 0u;
        }
    } else {
        r.screenWidth = p.At<int32_t>(4);
        r.screenHeight = p.At<int32_t>(8);
        r.flags = (p.NonZero(12) ? 1u : 0u) | (p.NonZero(13) ? 2u : 0u);
    }
    *out = r;
    return true;
}

} // namespace jxgl::scl
