// Fixed records of screen-layout files in every version band.

#include "tools/scl/layout_record_writer.h"

#include "engine/scl/file/layout_file_reader.h"

#include "tools/scl/layout_file_writer.h"

#include <cstring>

namespace tools {

namespace layout_record_writer_detail {


struct Bytes {
    std::vector<uint8_t> data;
    explicit Bytes(size_t size) : data(size, 0) {}
    template <class T>
    void Put(size_t at, T value) {
        std::memcpy(data.data() + at, &value, sizeof(T));
    }
    void PutCurve(size_t at, const CurveRecordSpec& c) {
        Put(at, c.defaultValue);
        Put(at + 8, c.minimum);
        Put(at + 16, c.maximum);
        Put<uint16_t>(at + 24, c.keys);
    }
};

} // namespace layout_record_writer_detail

using namespace layout_record_writer_detail;

std::vector<uint8_t> BuildTextureNameRecord(uint16_t name, uint32_t flags) {
    Bytes b(8);
    b.Put<uint16_t>(2, name);
    b.Put<uint32_t>(4, flags);
    return b.data;
}

std::vector<uint8_t> BuildPaneGroupRecord(uint16_t name, uint16_t members) {
    Bytes b(4);
    b.Put<uint16_t>(0, name);
    b.Put<uint16_t>(2, members);
    return b.data;
}

std::vector<uint8_t> BuildAnimationRecord(std::string_view versionDigits, const AnimationRecordSpec& s) {
    const uint32_t version = LayoutVersionWord(versionDigits);
    const auto bit = [&s](uint32_t n) { return static_cast<uint8_t>((s.flags >> n) & 1u); };
    if (version >= jxgl::scl::LayoutFileVersion("0052")) {
        Bytes b(44);
        b.Put<uint16_t>(0, s.name);
        b.Put<uint16_t>(2, s.targets);
        b.Put<uint32_t>(4, s.flags);
        b.Put<uint16_t>(8, s.start);
        b.Put<uint16_t>(10, s.end);
        b.Put<int16_t>(12, s.firstSubElement);
        b.Put<int16_t>(14, s.lastSubElement);
        b.Put<int8_t>(18, s.code);
        return b.data;
    }
    if (version >= jxgl::scl::LayoutFileVersion("0032")) {
        Bytes b(36);
        b.Put<uint16_t>(0, s.name);
        b.Put<uint16_t>(2, s.targets);
        b.Put<uint16_t>(4, s.start);
        b.Put<uint16_t>(6, s.end);
        for (uint32_t n = 0; n <= 10; ++n) b.Put<uint8_t>(8 + n, bit(n));
        b.Put<int8_t>(19, s.code);
        b.Put<uint8_t>(26, bit(12));
        b.Put<uint8_t>(27, bit(11));
        return b.data;
    }
    Bytes b(20);
    b.Put<uint16_t>(0, s.name);
    b.Put<uint16_t>(2, s.targets);
    b.Put<uint16_t>(4, s.start);
    b.Put<uint16_t>(6, s.end);
    for (uint32_t n = 0; n <= 3; ++n) b.Put<uint8_t>(8 + n, bit(n));
    b.Put<uint8_t>(12, (s.flags & 0x700u) != 0);
    b.Put<uint8_t>(13, (s.flags & 0x70u) != 0);
    b.Put<int8_t>(16, s.code);
    return b.data;
}

std::vector<uint8_t> BuildFrameEventRecord(std::string_view versionDigits, const FrameEventSpec& s) {
    const bool withPayload = LayoutVersionWord(versionDigits) >= jxgl::scl::LayoutFileVersion("0042");
    Bytes b(withPayload ? 72 : 28);
    b.Put<uint32_t>(0, s.frameOffset);
    b.Put<uint32_t>(4, s.value);
    b.Put<uint16_t>(8, s.animation);
    b.Put<int8_t>(10, s.code);
    if (withPayload) std::memcpy(b.data.data() + 12, s.payload, 20);
    return b.data;
}

std::vector<uint8_t> BuildCurveRecord(const CurveRecordSpec& spec) {
    Bytes b(32);
    b.PutCurve(0, spec);
    return b.data;
}

std::vector<uint8_t> BuildCurveKeys(const std::vector<CurveKeySpec>& keys) {
    Bytes b(keys.size() * 64);
    for (size_t i = 0; i < keys.size(); ++i) {
        const CurveKeySpec& k = keys[i];
        const double values[7] = {k.frame, k.outFrame, k.outValue, k.inFrame, k.inValue, k.leaving, k.arriving};
        std::memcpy(b.data.data() + i * 64, values, sizeof values);
        b.Put<uint8_t>(i * 64 + 56, k.interpolation);
    }
    return b.data;
}

std::vector<uint8_t> BuildCurveBindingRecord(std::string_view versionDigits, const CurveBindingSpec& s) {
    const uint32_t version = LayoutVersionWord(versionDigits);
    if (version >= jxgl::scl::LayoutFileVersion("0055")) {
        Bytes b(12);
        b.Put<uint32_t>(0, s.curveIndex);
        b.Put<uint16_t>(4, s.pane);
        b.Put<int8_t>(7, s.channel);
        b.Put<uint8_t>(8, s.target);
        return b.data;
    }
    if (version >= jxgl::scl::LayoutFileVersion("0048")) {
        Bytes b(40);
        b.PutCurve(0, s.curve);
        b.Put<uint16_t>(32, s.pane);
        b.Put<int8_t>(35, s.channel);
        b.Put<uint8_t>(36, s.target);
        return b.data;
    }
    Bytes b(32);
    b.PutCurve(0, s.curve);
    b.Put<uint16_t>(26, s.pane);
    b.Put<int8_t>(29, s.channel);
    b.Put<uint8_t>(30, s.target);
    return b.data;
}

std::vector<uint8_t> BuildSubElementRecord(const SubElementSpec& s) {
    Bytes b(80);
    b.Put<uint32_t>(0, s.kind);
    std::memcpy(b.data.data() + 4, s.position, 12);
    std::memcpy(b.data.data() + 16, s.pair, 8);
    b.Put<uint32_t>(24, s.value);
    b.Put<uint16_t>(52, s.pane);
    return b.data;
}

std::vector<uint8_t> BuildSubElementCurveRecord(std::string_view versionDigits, const SubElementCurveSpec& s) {
    if (LayoutVersionWord(versionDigits) >= jxgl::scl::LayoutFileVersion("0055")) {
        Bytes b(20);
        b.Put<uint32_t>(0, s.curveIndex);
        b.Put<uint16_t>(4, s.attachment);
        b.Put<int8_t>(6, s.channel);
        return b.data;
    }
    Bytes b(48);
    b.PutCurve(0, s.curve);
    b.Put<uint16_t>(32, s.attachment);
    b.Put<int8_t>(34, s.channel);
    return b.data;
}

std::vector<uint8_t> BuildViewSettingsRecord(std::string_view versionDigits, const ViewSettingsSpec& s) {
    const uint32_t version = LayoutVersionWord(versionDigits);
    if (version < jxgl::scl::LayoutFileVersion("0044")) {
        Bytes b(16);
        b.Put<uint32_t>(0, s.value0);
        b.Put<int32_t>(4, s.width);
        b.Put<int32_t>(8, s.height);
        b.Put<uint8_t>(12, s.flags & 1u);
        b.Put<uint8_t>(13, (s.flags >> 1) & 1u);
        return b.data;
    }
    Bytes b(112);
    b.Put<uint32_t>(0, s.value0);
    std::memcpy(b.data.data() + 4, s.point, 12);
    std::memcpy(b.data.data() + 16, s.target, 12);
    std::memcpy(b.data.data() + 28, s.parameters, 16);
    b.Put<uint32_t>(44, s.value1);
    b.Put<uint32_t>(48, s.value2);
    if (version >= jxgl::scl::LayoutFileVersion("0052")) {
        b.Put<uint32_t>(52, s.flags);
        b.Put<int32_t>(56, s.width);
        b.Put<int32_t>(60, s.height);
    } else {
        b.Put<int32_t>(52, s.width);
        b.Put<int32_t>(56, s.height);
        for (uint32_t n = 0; n < 3; ++n) b.Put<uint8_t>(60 + n, (s.flags >> n) & 1u);
    }
    return b.data;
}

} // namespace tools
