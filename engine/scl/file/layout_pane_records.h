#pragma once
// Pane records of screen-layout files (chunk 1): every record of every file version is read
// into the current record layout (files from 0052), so the builder reads one layout only.
//
//   SPaneRecord record;
//   if (!ReadPaneRecord(version, bytes, size, &record)) return false;  // short, or no layout
//   const SPaneRecordHead head = record.Head();
//   offset += record.fileSize;
//
// Current layout (offsets from the record start): a 64-byte head, then the kind's tail
// (blend blocks of 16 bytes, texture map references of 12, colour adjustments of 16, the
// 92-byte text attribute block at 116 of a text pane). Fields that older files do not carry
// get the values the format prescribes for them.

#include <cstdint>
#include <cstring>

namespace jxgl::scl {

/// Bytes of the largest current pane record (kind 3).
inline constexpr uint32_t kMaxPaneRecordBytes = 736;
/// Bytes of a current pane head and of the head before 0052.
inline constexpr uint32_t kPaneHeadBytes = 64;
inline constexpr uint32_t kOldPaneHeadBytes = 56;

/// Offsets of the current head.
enum E_PaneHeadOffset : uint32_t {
    kPaneHeadIndex = 0, kPaneHeadName = 2, kPaneHeadFlags = 4, kPaneHeadPosition = 8, kPaneHeadRotation = 20,
    kPaneHeadScale = 36, kPaneHeadSize = 44, kPaneHeadAnchor = 48, kPaneHeadSecondAnchor = 49, kPaneHeadParent = 50,
    kPaneHeadBindingCapacity = 52, kPaneHeadChildCapacity = 54, kPaneHeadKind = 56, kPaneHeadTag = 58,
};

/// "No record" in a u16 record index.
inline constexpr uint16_t kNoLayoutRecord = 0xFFFF;

/// The head of a pane record with one meaning in every version.
struct SPaneRecordHead {
    int16_t index = 0;
    uint16_t name = 0;
    uint32_t flags = 0;  ///< bit 0: visible
    float position[3] = {};
    float rotation[4] = {};  ///< quaternion x, y, z, w
    float scale[2] = {};
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t anchor = 0;
    uint8_t secondAnchor = 0;
    int16_t parent = -1;
    uint16_t bindingCapacity = 0;
    uint16_t childCapacity = 0;
    uint8_t kind = 0;
    uint16_t tag = kNoLayoutRecord;  ///< none before 0053
};

/// A blend block (16 bytes in the current layout).
struct SBlendBlock {
    uint32_t flags = 0;  ///< bit 0: pane flag 0x1, bit 1: pane flag 0x2
    uint32_t blendCode = 0;
    float alpha = 0.0f;
    uint8_t alphaTestComparison = 0;
    uint8_t alphaTestReference = 0;
};

/// A texture map reference of one material layer (12 bytes).
struct STextureMapRef {
    float scale[2] = {};
    uint16_t list = kNoLayoutRecord;  ///< table 4 record
    int8_t count = 0;                 ///< maps used from the list; 0 or negative: none
};

/// One texture map entry of a table 4 list (28 bytes in the current layout).
struct STextureMapEntry {
    uint16_t patternList = kNoLayoutRecord;  ///< table 2 record
    uint16_t coordinates = 0;                ///< table 5 record; required
    uint16_t texture = 0;                    ///< index in the layout's texture table
    uint8_t modes[4] = {};
    uint32_t values[2] = {};
};

/// A colour adjustment of a material layer.
struct SColourAdjustment {
    uint32_t blackPoint = 0;
    uint32_t whitePoint = 0;
    float factorA = 1.0f;
    float factorB = 1.0f;
};

/// One pane record in the current layout.
struct SPaneRecord {
    uint8_t bytes[kMaxPaneRecordBytes] = {};
    uint32_t size = 0;      ///< bytes of the current layout for this kind
    uint32_t fileSize = 0;  ///< bytes the record took in the file
    uint8_t kind = 0;

    SPaneRecordHead Head() const;
    SBlendBlock Blend(uint32_t offset) const;
    STextureMapRef MapRef(uint32_t offset) const;
    SColourAdjustment Adjustment(uint32_t offset) const;
    template <class T>
    T At(uint32_t offset) const {
        T value{};
        if (offset + sizeof(T) <= sizeof bytes) std::memcpy(&value, bytes + offset, sizeof(T));
        return value;
    }
};

/// Bytes a record of `kind` takes in a file of `version`; 0 for kinds no file stores (5, 9,
/// above 14).
uint32_t PaneRecordFileSize(uint32_t version, uint8_t kind);
/// Bytes of the current layout of `kind`; 0 for kinds no file stores.
uint32_t PaneRecordCurrentSize(uint8_t kind);

/// The kind byte of the record whose head starts at `head` (`available` bytes from there);
/// -1 when the head is short.
int32_t PaneRecordKind(uint32_t version, const uint8_t* head, uint32_t available);

/// Reads the record at `record` (`available` bytes from there) into the current layout;
/// false when the record is short or its kind has no layout in files.
bool ReadPaneRecord(uint32_t version, const uint8_t* record, uint32_t available, SPaneRecord* out);

/// Converts a table 4 record (texture map list) of `size` bytes into up to three entries;
/// false when the record is larger than three entries of its version.
bool ReadTextureMapList(uint32_t version, const uint8_t* record, uint32_t size, STextureMapEntry out[3],
                        uint32_t* entries);

} // namespace jxgl::scl
