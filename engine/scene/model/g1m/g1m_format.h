#pragma once
// Constants of the G1M model file and of the plan of its model block: magics, chunk ids,
// versions, and the G1MF count words with the bytes each unit reserves. The data builder
// counts the same things when it writes a G1MF chunk, so a file it derives fits exactly.
//
// Ids and versions are u32 values read little-endian: "G1M_" is the bytes 5F 4D 31 47, a
// version "0007" the bytes 37 30 30 30.

#include <cstdint>

namespace jxgl::g1m {

/// A four-character id from its text as written most significant byte first ("G1MF").
constexpr uint32_t Id(const char (&text)[5]) {
    return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) |
           (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3]));
}
/// A four-digit version ("0041").
constexpr uint32_t Version(const char (&digits)[5]) { return Id(digits); }

inline constexpr uint32_t kFileMagic = Id("G1M_");
inline constexpr uint32_t kFirstFileVersion = Version("0003");
inline constexpr uint32_t kLastFileVersion = Version("0007");
inline constexpr uint32_t kFileHeaderBytes = 24;
inline constexpr uint32_t kChunkHeaderBytes = 12;
inline constexpr uint32_t kGeometryHeaderBytes = 36;

inline constexpr uint32_t kChunkG1MF = Id("G1MF");
inline constexpr uint32_t kChunkG1MS = Id("G1MS");
inline constexpr uint32_t kChunkG1MM = Id("G1MM");
inline constexpr uint32_t kChunkG1MG = Id("G1MG");
inline constexpr uint32_t kChunkCOLL = Id("COLL");
inline constexpr uint32_t kChunkNUNO = Id("NUNO");
inline constexpr uint32_t kChunkNUNV = Id("NUNV");
inline constexpr uint32_t kChunkNUNS = Id("NUNS");
inline constexpr uint32_t kChunkSOFT = Id("SOFT");
inline constexpr uint32_t kChunkHAIR = Id("HAIR");
inline constexpr uint32_t kChunkEXTR = Id("EXTR");

/// Words of the G1MF record (396 bytes).
inline constexpr uint32_t kG1MFWords = 99;

/// G1MF payload bytes of a chunk version (396 for versions outside the table).
constexpr uint32_t G1MFPayloadBytes(uint32_t version) {
    constexpr uint32_t kBytes[15] = {128, 132, 148, 192, 248, 256, 264, 284, 288, 292, 296, 316, 324, 380, 384};
    if (version >= Version("0020") && version <= Version("0029")) return kBytes[version - Version("0020")];
    if (version >= Version("0030") && version <= Version("0034")) return kBytes[10 + version - Version("0030")];
    return 396;
}

/// The G1MF words this engine reads, each a count (or a byte total) of one kind of thing the
/// other chunks place in the block. A chunk version that lacks a word reads it as 0.
enum EG1MFWord : uint32_t {
    kWordSkeletons = 0,           ///< G1MS chunks
    kWordJoints = 1,              ///< joints of all skeletons
    kWordSkeletonIndices = 2,     ///< index table entries of all skeletons
    kWordMatrices = 3,            ///< G1MM matrices
    kWordSockets = 4,             ///< socket records
    kWordMatrixTables = 5,        ///< G1MM chunks
    kWordGeometrySections = 6,    ///< G1MG sections (each a table head)
    kWordMaterials = 7,
    kWordParams = 8,              ///< material parameters of all sets
    kWordParamValueBytes = 9,     ///< value bytes of all parameters
    kWordParamSets = 10,
    kWordParamNameBytes = 11,     ///< name bytes of all parameters
    kWordVertexBuffers = 12,
    kWordVertexLayouts = 13,
    kWordLayoutBufferIndices = 14,
    kWordPalettes = 15,
    kWordPaletteEntries = 16,
    kWordIndexBuffers = 17,
    kWordSubmeshes = 18,
    kWordSubmeshRecords = 19,
    kWordMeshGroups = 20,
    kWordMeshes = 21,
    kWordCollisionShapes = 22,
    kWordCollisionGroups = 23,
    kWordMeshSubmeshIndices = 24,
    kWordCollisionBlobBytes = 25,
    kWordCollisionBlobs = 26,
    kWordExtraNodes = 27,
    kWordExtraRecords2 = 28,
    kWordSimTables = 29,          ///< sub-section tables of the simulation chunks
    kWordSimEntries = 30,         ///< their entries
    kWordSimArrayBytes = 31,      ///< bytes of the entries' arrays
    kWordSimArrays = 32,          ///< the entries' arrays (each may be padded)
    kWordHairGroups = 44,
    kWordHairStrands = 45,
    kWordHairValues = 46,
    kWordHairPoints = 47,
};

/// Bytes one unit of a word reserves (0 for words this engine does not place).
constexpr uint64_t UnitBytes(uint32_t word) {
    switch (word) {
    case kWordSkeletons: return 32;
    case kWordJoints: return 48;
    case kWordSkeletonIndices: return 2;
    case kWordMatrices: return 64;
    case kWordSockets: return 64;
    case kWordMatrixTables: return 16;
    case kWordGeometrySections: return 48;
    case kWordMaterials: return 200;
    case kWordParams: return 33;
    case kWordParamSets: return 40;
    case kWordParamNameBytes: return 1;
    case kWordVertexBuffers: return 16;
    case kWordVertexLayouts: return 40;
    case kWordLayoutBufferIndices: return 4;
    case kWordPalettes: return 24;
    case kWordPaletteEntries: return 12;
    case kWordIndexBuffers: return 16;
    case kWordSubmeshes: return 48;
    case kWordSubmeshRecords: return 20;
    case kWordMeshGroups: return 88;
    case kWordMeshes: return 40;
    case kWordCollisionShapes: return 112;
    case kWordCollisionGroups: return 112;
    case kWordMeshSubmeshIndices: return 4;
    case kWordCollisionBlobBytes: return 1;
    case kWordCollisionBlobs: return 24;
    case kWordExtraNodes: return 48;
    case kWordExtraRecords2: return 32;
    case kWordSimTables: return 48;
    case kWordSimEntries: return 296;
    case kWordSimArrayBytes: return 1;
    case kWordSimArrays: return 16;
    case kWordHairGroups: return 136;
    case kWordHairStrands: return 44;
    case kWordHairValues: return 4;
    case kWordHairPoints: return 12;
    default: return 0;
    }
}

/// The largest block a G1MF record may ask for; larger plans are refused before allocating.
inline constexpr uint64_t kMaxModelBlockBytes = uint64_t{1} << 30;

/// Bytes of the model block a G1MF record plans: the header plus every word's reservation
/// (the parameter value bytes rounded up to 16), the total a multiple of 16.
constexpr uint64_t ModelBlockBytes(const uint32_t (&words)[kG1MFWords]) {
    uint64_t total = 0;
    for (uint32_t w = 0; w < kG1MFWords; ++w) total += UnitBytes(w) * words[w];
    total += (uint64_t{words[kWordParamValueBytes]} + 15u) & ~uint64_t{15};
    total = (total + 15u) & ~uint64_t{15};
    return 288 + total;
}

} // namespace jxgl::g1m
