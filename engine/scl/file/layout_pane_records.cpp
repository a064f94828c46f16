// Pane records of every screen-layout file version, read into the current layout.

#include "engine/scl/file/layout_pane_records.h"

#include "engine/scl/file/layout_file_reader.h"

#include <bit>

namespace jxgl::scl {

namespace layout_pane_records_detail {

constexpr uint32_t kV0027 = LayoutFileVersion("0027");
constexpr uint32_t kV0029 = LayoutFileVersion("0029");
constexpr uint32_t kV0033 = LayoutFileVersion("0033");
constexpr uint32_t kV0039 = LayoutFileVersion("0039");
constexpr uint32_t kV0046 = LayoutFileVersion("0046");
constexpr uint32_t kV0052 = LayoutFileVersion("0052");
constexpr uint32_t kV0053 = LayoutFileVersion("0053");
constexpr uint32_t kV0056 = LayoutFileVersion("0056");
constexpr uint32_t kV0057 = LayoutFileVersion("0057");

constexpr uint32_t kTextAttributes = 116;  // offset of the text attribute block in a text pane
constexpr uint32_t kOne = 0x3F800000u;     // 1.0f

// Writes into the current record and reads from the file record.
struct Converter {
    const uint8_t* in;
    uint8_t* out;

    void Copy(uint32_t to, uint32_t from, uint32_t bytes) const { std::memcpy(out + to, in + from, bytes); }
    uint8_t Byte(uint32_t from) const { return in[from]; }
    void Put32(uint32_t to, uint32_t value) const { std::memcpy(out + to, &value, 4); }
    void Put16(uint32_t to, uint16_t value) const { std::memcpy(out + to, &value, 2); }
    void SetBit(uint32_t to, uint32_t bit, bool on) const {
        uint32_t word;
        std::memcpy(&word, out + to, 4);
        word = on ? word | (1u << bit) : word & ~(1u << bit);
        Put32(to, word);
    }

    // A 56-byte head into the 64-byte one; no tag.
    void OldHead() const {
        Copy(kPaneHeadIndex, 0, 4);
        Copy(kPaneHeadPosition, 4, 32);
        Copy(kPaneHeadScale + 4, 36, 4);
        Copy(kPaneHeadSize, 40, 4);
        out[kPaneHeadAnchor] = in[44];
        out[kPaneHeadSecondAnchor] = in[45];
        Copy(kPaneHeadParent, 46, 2);
        out[kPaneHeadKind] = in[48];
        Put32(kPaneHeadFlags, in[49] != 0 ? 1u : 0u);
        Copy(kPaneHeadBindingCapacity, 50, 2);
        Copy(kPaneHeadChildCapacity, 52, 2);
    }
    // A 12-byte blend block into the 16-byte one.
    void OldBlend(uint32_t to, uint32_t from) const {
        Put32(to, (in[from + 10] != 0 ? 1u : 0u) | (in[from + 11] != 0 ? 2u : 0u));
        Copy(to + 4, from, 4);
        Copy(to + 8, from + 4, 4);
        out[to + 12] = in[from + 8];
        out[to + 13] = in[from + 9];
    }
    // The 88-byte text attribute block of 0033..0051 into the 92-byte one.
    void OldTextAttributes(uint32_t from) const {
        const uint32_t to = kTextAttributes;
        Copy(to + 4, from + 0, 24);
        Copy(to + 28, from + 24, 2);
        Copy(to + 30, from + 26, 2);
        Copy(to + 32, from + 28, 2);
        Copy(to + 34, from + 30, 4);
        Copy(to + 38, from + 35, 1);
        Copy(to + 40, from + 40, 4);
        Copy(to + 44, from + 44, 24);
        Copy(to + 39, from + 68, 1);
        Copy(to + 80, from + 70, 2);
        Copy(to + 72, from + 72, 4);
        Copy(to + 76, from + 76, 2);
        Copy(to + 68, from + 79, 4);
        Copy(to + 78, from + 84, 2);
        Copy(to + 82, from + 86, 2);
        uint32_t flags = 0;
        const uint32_t bitOf[][2] = {{34, 0}, {36, 1}, {37, 2}, {69, 3}, {78, 4}, {83, 5}};
        for (const auto& b : bitOf) flags |= in[from + b[0]] != 0 ? 1u << b[1] : 0u;
        Put32(to, flags);
    }
    // The short text block of files before 0033 (record offsets 76..111).
    void ShortTextAttributes() const {
        const uint32_t to = kTextAttributes;
        Copy(to + 4, 76, 24);
        Copy(to + 28, 100, 2);
        Copy(to + 30, 102, 2);
        Copy(to + 32, 104, 2);
        Copy(to + 34, 106, 4);
        Put32(to, in[110] != 0 ? 1u : 0u);
        out[to + 38] = in[111];
        Put16(to + 40, 2);
        Put16(to + 42, 2);
        for (uint32_t c = 0; c < 4; ++c) Put32(to + 44 + 4 * c, 0xFF000000u);
        Put32(to + 60, std::bit_cast<uint32_t>(3.0f));
        Put32(to + 64, 0xFF000000u);
    }
};

} // namespace layout_pane_records_detail

using namespace layout_pane_records_detail;

uint32_t PaneRecordFileSize(uint32_t version, uint8_t kind) {
    const bool current = version >= kV0052;
    switch (kind) {
    case 0: return current ? 88 : 68;
    case 1: return current ? 144 : version >= kV0039 ? 124 : version >= kV0027 ? 104 : 96;
    case 2: return current ? 224 : version >= kV0039 ? 204 : version >= kV0033 ? 184 : 112;
    case 3: return current ? 736 : version >= kV0039 ? 608 : 428;
    case 4: return current ? 104 : 96;
    case 6: return current ? 144 : 136;
    case 7: return current ? 192 : 172;
    case 8: return current ? 228 : 208;
    case 10: return 244;
    case 11: return 208;
    case 12: return 80;
    case 13: return 88;
    case 14: return 128;
    default: return 0;  // 5 and 9 live only at run time; nothing above 14
    }
}

uint32_t PaneRecordCurrentSize(uint8_t kind) { return PaneRecordFileSize(kV0052, kind); }

int32_t PaneRecordKind(uint32_t version, const uint8_t* head, uint32_t available) {
    const uint32_t headBytes = version >= kV0052 ? kPaneHeadBytes : kOldPaneHeadBytes;
    if (head == nullptr || available < headBytes) return -1;
    return head[version >= kV0052 ? static_cast<uint32_t>(kPaneHeadKind) : 48u];
}

bool ReadPaneRecord(uint32_t version, const uint8_t* record, uint32_t available, SPaneRecord* out) {
    const int32_t kind = PaneRecordKind(version, record, available);
    if (kind < 0) return false;
    const uint32_t fileSize = PaneRecordFileSize(version, static_cast<uint8_t>(kind));
    if (fileSize == 0 || available < fileSize) return false;
    *out = SPaneRecord{};
    out->kind = static_cast<uint8_t>(kind);
    out->fileSize = fileSize;
    out->size = PaneRecordCurrentSize(out->kind);
    const Converter c{record, out->bytes};
    if (version >= kV0052) {
        c.Copy(0, 0, fileSize);
    } else {
        c.OldHead();
        switch (kind) {
        case 0: c.OldBlend(64, 56); break;
        case 1:
            c.Copy(64, 56, 16);
            c.OldBlend(80, 72);
            if (version >= kV0039) {
                c.Copy(104, 84, 8);
                c.Copy(112, 92, 3);
                c.Copy(116, 96, 16);
                c.Copy(132, 112, 12);
            } else if (version >= kV0027) {
                c.Copy(104, 84, 8);
                c.Copy(112, 92, 3);
                c.Copy(116, 96, 8);
                c.Put32(124, kOne);
                c.Put32(128, kOne);
            } else {
                c.Put32(104, kOne);
                c.Put32(108, kOne);
                c.Copy(112, 84, 3);
                c.Copy(116, 88, 8);
                c.Put32(124, kOne);
                c.Put32(128, kOne);
            }
            break;
        case 2:
            c.OldBlend(64, 56);
            if (version >= kV0039) {
                c.Copy(88, 68, 16);
                c.Copy(104, 84, 12);
                c.OldTextAttributes(96);
            } else {
                c.Copy(88, 68, 8);
                c.Put32(96, kOne);
                c.Put32(100, kOne);
                if (version >= kV0033) c.OldTextAttributes(76);
                else c.ShortTextAttributes();
            }
            break;
        case 3: {
            c.Copy(64, 56, 16);
            for (uint32_t i = 0; i < 10; ++i) c.OldBlend(80 + 24 * i, 72 + 12 * i);
            for (uint32_t i = 1; i < 10; ++i) c.Copy(320 + 12 * (i - 1), 192 + 12 * (i - 1), 12);
            const bool wide = version >= kV0039;
            for (uint32_t i = 1; i < 10; ++i) {
                const uint32_t to = 428 + 28 * (i - 1);
                if (wide) {
                    c.Copy(to, 300 + 28 * (i - 1), 16);
                } else {
                    c.Copy(to, 300 + 8 * (i - 1), 8);
                    c.Put32(to + 8, kOne);
                    c.Put32(to + 12, kOne);
                }
            }
            const uint32_t frame = wide ? 552 : 372;
            c.Copy(680, frame, 16);
            const int32_t mode = version >= kV0029 ? static_cast<int8_t>(c.Byte(frame + 16)) : 0;
            c.Put32(696, static_cast<uint32_t>(mode));
            break;
        }
        case 4: break;
        case 6: c.Copy(64, 56, 40); break;
        case 7:
            c.OldBlend(64, 56);
            c.Copy(88, 68, 12);
            c.Copy(100, 80, 4);
            break;
        case 8:
            c.OldBlend(64, 56);
            c.Copy(88, 68, 12);
            c.Copy(100, 80, 16);
            c.Copy(128, 108, 4);
            c.Copy(132, 112, 8);
            c.Copy(140, 120, 2);
            break;
        default: c.Copy(kPaneHeadBytes, kPaneHeadBytes, fileSize - kPaneHeadBytes); break;  // one layout in every version
        }
    }
    if (version >= kV0052 && kind == 3) {
        // The frame mode is a signed byte widened to a word.
        c.Put32(696, static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(record[696]))));
    }
    if (version < kV0053) c.Put16(kPaneHeadTag, kNoLayoutRecord);
    if (kind == 6) {
        if (version < kV0057) {
            c.Put32(68, 0);
            out->bytes[72] = 0;
        }
        if (version < kV0056) {
            // A fixed material, and pane flags 0x1 and 0x2 clear.
            c.Put32(104, 0);
            c.Put32(108, 0x1100);
            c.Put32(112, kOne);
            out->bytes[116] = 7;
            out->bytes[117] = 0;
        }
    }
    if (kind == 2 && version < kV0052) {
        c.Put32(kTextAttributes + 84, 0);
        c.Put32(kTextAttributes + 88, 0);
    }
    return true;
}

bool ReadTextureMapList(uint32_t version, const uint8_t* record, uint32_t size, STextureMapEntry out[3],
                        uint32_t* entries) {
    const uint32_t entryBytes = version >= kV0046 ? 28 : 8;
    *entries = 0;
    if (size > 3 * entryBytes || (size != 0 && record == nullptr)) return false;
    for (uint32_t i = 0; i < size / entryBytes; ++i) {
        const uint8_t* e = record + i * entryBytes;
        STextureMapEntry entry;
        std::memcpy(&entry.patternList, e, 2);
        std::memcpy(&entry.coordinates, e + 2, 2);
        std::memcpy(&entry.texture, e + 4, 2);
        entry.modes[0] = e[6];
        entry.modes[1] = e[7];
        if (entryBytes == 28) {
            entry.modes[2] = e[8];
            entry.modes[3] = e[9];
            std::memcpy(entry.values, e + 12, 8);
        }
        out[(*entries)++] = entry;
    }
    return true;
}

SPaneRecordHead SPaneRecord::Head() const {
    SPaneRecordHead h;
    h.index = At<int16_t>(kPaneHeadIndex);
    h.name = At<uint16_t>(kPaneHeadName);
    h.flags = At<uint32_t>(kPaneHeadFlags);
    std::memcpy(h.position, bytes + kPaneHeadPosition, 12);
    std::memcpy(h.rotation, bytes + kPaneHeadRotation, 16);
    std::memcpy(h.scale, bytes + kPaneHeadScale, 8);
    h.width = At<uint16_t>(kPaneHeadSize);
    h.height = At<uint16_t>(kPaneHeadSize + 2);
    h.anchor = bytes[kPaneHeadAnchor];
    h.secondAnchor = bytes[kPaneHeadSecondAnchor];
    h.parent = At<int16_t>(kPaneHeadParent);
    h.bindingCapacity = At<uint16_t>(kPaneHeadBindingCapacity);
    h.childCapacity = At<uint16_t>(kPaneHeadChildCapacity);
    h.kind = bytes[kPaneHeadKind];
    h.tag = At<uint16_t>(kPaneHeadTag);
    return h;
}

SBlendBlock SPaneRecord::Blend(uint32_t offset) const {
    SBlendBlock b;
    b.flags = At<uint32_t>(offset);
    b.blendCode = At<uint32_t>(offset + 4);
    b.alpha = At<float>(offset + 8);
    b.alphaTestComparison = At<uint8_t>(offset + 12);
    b.alphaTestReference = At<uint8_t>(offset + 13);
    return b;
}

STextureMapRef SPaneRecord::MapRef(uint32_t offset) const {
    STextureMapRef r;
    r.scale[0] = At<float>(offset);
    r.scale[1] = At<float>(offset + 4);
    r.list = At<uint16_t>(offset + 8);
    r.count = At<int8_t>(offset + 10);
    return r;
}

SColourAdjustment SPaneRecord::Adjustment(uint32_t offset) const {
    return {At<uint32_t>(offset), At<uint32_t>(offset + 4), At<float>(offset + 8), At<float>(offset + 12)};
}

} // namespace jxgl::scl
