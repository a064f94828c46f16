// Pane records of every screen-layout file version band.

#include "tools/scl/layout_pane_record_writer.h"

#include "engine/scl/file/layout_file_reader.h"
#include "engine/scl/file/layout_pane_records.h"

#include "tools/scl/layout_file_writer.h"

#include <cstring>

namespace tools {

namespace layout_pane_record_writer_detail {


uint32_t RecordSize(uint32_t version, uint8_t kind) { return jxgl::scl::PaneRecordFileSize(version, kind); }

struct Out {
    std::vector<uint8_t>& bytes;
    template <class T>
    void Put(uint32_t at, T value) {
        std::memcpy(bytes.data() + at, &value, sizeof(T));
    }
    void PutFloats(uint32_t at, const float* values, uint32_t count) { std::memcpy(bytes.data() + at, values, 4 * count); }
};

void Blend(Out& o, uint32_t at, const PaneRecordSpec& s, bool current) {
    if (current) {
        o.Put<uint32_t>(at, s.blendFlags);
        o.Put<uint32_t>(at + 4, s.blendCode);
        o.Put<float>(at + 8, s.alpha);
        o.Put<uint8_t>(at + 12, s.alphaTestComparison);
        o.Put<uint8_t>(at + 13, s.alphaTestReference);
    } else {
        o.Put<uint32_t>(at, s.blendCode);
        o.Put<float>(at + 4, s.alpha);
        o.Put<uint8_t>(at + 8, s.alphaTestComparison);
        o.Put<uint8_t>(at + 9, s.alphaTestReference);
        o.Put<uint8_t>(at + 10, (s.blendFlags & 1) != 0);
        o.Put<uint8_t>(at + 11, (s.blendFlags & 2) != 0);
    }
}

void MapRef(Out& o, uint32_t at, const PaneRecordSpec& s) {
    o.PutFloats(at, s.mapScale, 2);
    o.Put<uint16_t>(at + 8, s.mapList);
    o.Put<int8_t>(at + 10, s.mapCount);
}

void Adjustment(Out& o, uint32_t at, const PaneRecordSpec& s, bool withFactors) {
    o.Put<uint32_t>(at, s.blackPoint);
    o.Put<uint32_t>(at + 4, s.whitePoint);
    if (withFactors) {
        o.Put<float>(at + 8, s.factorA);
        o.Put<float>(at + 12, s.factorB);
    }
}

void Corners(Out& o, uint32_t at, const PaneRecordSpec& s) {
    for (uint32_t c = 0; c < 4; ++c) o.Put<uint32_t>(at + 4 * c, s.corners[c]);
}

} // namespace layout_pane_record_writer_detail

using namespace layout_pane_record_writer_detail;

std::vector<uint8_t> BuildPaneRecord(std::string_view versionDigits, const PaneRecordSpec& s) {
    const uint32_t version = LayoutVersionWord(versionDigits);
    const uint32_t size = RecordSize(version, s.kind);
    std::vector<uint8_t> bytes(size, 0);
    if (size == 0) return bytes;
    Out o{bytes};
    const bool current = version >= jxgl::scl::LayoutFileVersion("0052");
    o.Put<int16_t>(0, s.index);
    o.Put<uint16_t>(2, s.name);
    if (current) {
        o.Put<uint32_t>(4, s.visible ? 1u : 0u);
        o.PutFloats(8, s.position, 3);
        o.PutFloats(20, s.rotation, 4);
        o.PutFloats(36, s.scale, 2);
        o.Put<uint16_t>(44, s.width);
        o.Put<uint16_t>(46, s.height);
        o.Put<uint8_t>(48, s.anchor);
        o.Put<uint8_t>(49, s.secondAnchor);
        o.Put<int16_t>(50, s.parent);
        o.Put<uint16_t>(52, s.bindingCapacity);
        o.Put<uint16_t>(54, s.childCapacity);
        o.Put<uint8_t>(56, s.kind);
        o.Put<uint16_t>(58, version >= jxgl::scl::LayoutFileVersion("0053") ? s.tag : 0);
    } else {
        o.PutFloats(4, s.position, 3);
        o.PutFloats(16, s.rotation, 4);
        o.PutFloats(32, s.scale, 2);
        o.Put<uint16_t>(40, s.width);
        o.Put<uint16_t>(42, s.height);
        o.Put<uint8_t>(44, s.anchor);
        o.Put<uint8_t>(45, s.secondAnchor);
        o.Put<int16_t>(46, s.parent);
        o.Put<uint8_t>(48, s.kind);
        o.Put<uint8_t>(49, s.visible ? 1 : 0);
        o.Put<uint16_t>(50, s.bindingCapacity);
        o.Put<uint16_t>(52, s.childCapacity);
    }
    switch (s.kind) {
    case 0: Blend(o, current ? 64 : 56, s, current); break;
    case 14: Blend(o, 64, s, true); break;
    case 1:
    case 10:
        if (current || s.kind == 10) {
            Corners(o, 64, s);
            Blend(o, 80, s, true);
            MapRef(o, 104, s);
            Adjustment(o, 116, s, true);
            if (s.kind == 10) {
                const uint32_t places[4] = {144, 148, 152, 156};
                for (uint32_t i = 0; i < 4; ++i) o.Put<uint32_t>(places[i], s.parameters[i]);
            }
        } else if (version >= jxgl::scl::LayoutFileVersion("0027")) {
            Corners(o, 56, s);
            Blend(o, 72, s, false);
            o.PutFloats(84, s.mapScale, 2);
            o.Put<uint16_t>(92, s.mapList);
            o.Put<int8_t>(94, s.mapCount);
            Adjustment(o, 96, s, version >= jxgl::scl::LayoutFileVersion("0039"));
        } else {
            Corners(o, 56, s);
            Blend(o, 72, s, false);
            o.Put<uint16_t>(84, s.mapList);
            o.Put<int8_t>(86, s.mapCount);
            Adjustment(o, 88, s, false);
        }
        break;
    case 2: {
        Blend(o, current ? 64 : 56, s, current);
        if (current || version >= jxgl::scl::LayoutFileVersion("0033")) {
            // Text index, colours and flags of the attribute block (current or older form).
            const uint32_t at = current ? 116 : version >= jxgl::scl::LayoutFileVersion("0039") ? 96 : 76;
            // Effect values A, B, C, D, E, F and property value 8, by block form.
            const uint32_t effectAt[2][7] = {{72, 76, 84, 70, 71, 86, 35}, {72, 76, 78, 80, 81, 82, 38}};
            const uint32_t* e = effectAt[current ? 1 : 0];
            if (current) {
                o.Put<uint32_t>(at, s.textFlags);
                o.Put<uint16_t>(at + 32, s.text);
                for (uint32_t c = 0; c < 4; ++c) o.Put<uint32_t>(at + 44 + 4 * c, s.textColours[c]);
            } else {
                o.Put<uint16_t>(at + 28, s.text);
                const uint32_t bytesOf[6] = {34, 36, 37, 69, 78, 83};
                for (uint32_t b = 0; b < 6; ++b) o.Put<uint8_t>(at + bytesOf[b], (s.textFlags >> b) & 1);
                for (uint32_t c = 0; c < 4; ++c) o.Put<uint32_t>(at + 44 + 4 * c, s.textColours[c]);
            }
            o.Put<uint32_t>(at + e[0], s.effectA);
            o.Put<uint16_t>(at + e[1], s.effectB);
            o.Put<uint16_t>(at + e[2], s.effectC);
            o.Put<int8_t>(at + e[3], s.effectD);
            o.Put<int8_t>(at + e[4], s.effectE);
            o.Put<uint16_t>(at + e[5], s.effectF);
            o.Put<int8_t>(at + e[6], s.value8);
        } else {
            o.Put<uint16_t>(104, s.text);
            o.Put<uint8_t>(110, s.textFlags & 1);
        }
        break;
    }
    case 3: {
        Corners(o, current ? 64 : 56, s);
        for (uint32_t i = 0; i < 10; ++i) Blend(o, current ? 80 + 24 * i : 72 + 12 * i, s, current);
        for (uint32_t i = 1; i < 10; ++i) MapRef(o, (current ? 320 : 192) + 12 * (i - 1), s);
        const bool wide = current || version >= jxgl::scl::LayoutFileVersion("0039");
        for (uint32_t i = 1; i < 10; ++i) {
            Adjustment(o, (current ? 428 : 300) + (wide ? 28 : 8) * (i - 1), s, wide);
        }
        const uint32_t frame = current ? 680 : wide ? 552 : 372;
        for (uint32_t i = 0; i < 4; ++i) o.Put<uint32_t>(frame + 4 * i, s.parameters[i]);
        if (version >= jxgl::scl::LayoutFileVersion("0029")) o.Put<int8_t>(frame + 16, s.frameMode);
        break;
    }
    case 6:
        o.Put<uint32_t>(current ? 64 : 56, s.parameters[0]);
        if (version >= jxgl::scl::LayoutFileVersion("0057")) {
            o.Put<uint32_t>(68, s.parameters[1]);
            o.Put<uint8_t>(72, static_cast<uint8_t>(s.parameters[2]));
        }
        if (version >= jxgl::scl::LayoutFileVersion("0056")) Blend(o, 104, s, true);
        break;
    case 7:
        Blend(o, current ? 64 : 56, s, current);
        MapRef(o, current ? 88 : 68, s);
        o.Put<uint16_t>(current ? 100 : 80, static_cast<uint16_t>(s.parameters[0]));
        o.Put<uint16_t>(current ? 102 : 82, static_cast<uint16_t>(s.parameters[1]));
        break;
    case 8:
        Blend(o, current ? 64 : 56, s, current);
        MapRef(o, current ? 88 : 68, s);
        Adjustment(o, current ? 100 : 80, s, true);
        o.Put<uint16_t>(current ? 128 : 108, s.vertexRecord);
        o.Put<uint16_t>(current ? 130 : 110, s.indexRecord);
        o.Put<uint32_t>(current ? 132 : 112, s.vertexCount);
        o.Put<uint32_t>(current ? 136 : 116, s.indexCount);
        o.Put<uint16_t>(current ? 140 : 120, s.thirdCapacity);
        break;
    case 11:
        for (uint32_t i = 0; i < 4; ++i) o.Put<uint32_t>(64 + 4 * i, s.parameters[i]);
        break;
    case 12:
        for (uint32_t i = 0; i < 2; ++i) o.Put<uint32_t>(64 + 4 * i, s.parameters[i]);
        break;
    case 13:
        for (uint32_t i = 0; i < 5; ++i) o.Put<uint32_t>(64 + 4 * i, s.parameters[i]);
        break;
    default: break;
    }
    return bytes;
}

std::vector<uint8_t> BuildTextureMapList(std::string_view versionDigits, const std::vector<TextureMapEntrySpec>& entries) {
    const bool wide = LayoutVersionWord(versionDigits) >= jxgl::scl::LayoutFileVersion("0046");
    const uint32_t entryBytes = wide ? 28 : 8;
    std::vector<uint8_t> bytes(entries.size() * entryBytes, 0);
    Out o{bytes};
    for (size_t i = 0; i < entries.size(); ++i) {
        const uint32_t at = static_cast<uint32_t>(i * entryBytes);
        const TextureMapEntrySpec& e = entries[i];
        o.Put<uint16_t>(at, e.patternList);
        o.Put<uint16_t>(at + 2, e.coordinates);
        o.Put<uint16_t>(at + 4, e.texture);
        o.Put<uint8_t>(at + 6, e.modes[0]);
        o.Put<uint8_t>(at + 7, e.modes[1]);
        if (wide) {
            o.Put<uint8_t>(at + 8, e.modes[2]);
            o.Put<uint8_t>(at + 9, e.modes[3]);
            o.Put<uint32_t>(at + 12, e.values[0]);
            o.Put<uint32_t>(at + 16, e.values[1]);
        }
    }
    return bytes;
}

} // namespace tools
