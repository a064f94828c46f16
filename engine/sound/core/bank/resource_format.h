#pragma once
// The sound library resource file ("JXSR"): a 64-byte header and a flat sequence of chunks
// {u32 kind, u32 size, ...}, little-endian, offsets inside a chunk relative to the chunk.
//
// Header: 0 "JXSR"; 4 package kind; 8 s16 version (1); 10 u16 platform code; 12 seed word;
// 16 eight configuration bytes; 24 total size; 28 end of the chunk sequence; 32 key length;
// 33 key bytes. Chunks start at 64.
#include <cstddef>
#include <cstdint>

namespace quon {

namespace jxsr {
inline constexpr std::uint32_t kHeaderSize = 64;
inline constexpr std::uint32_t kSoundDefinitionPackage = 0x1a487b77u;
inline constexpr std::uint32_t kAssetPackage = 0x9ee638c6u;
inline constexpr std::uint32_t kStreamAssetPackage = 0x414cf273u;
inline constexpr std::uint16_t kPlatformCode = 256;

// Definition package chunks.
inline constexpr std::uint32_t kSoundDefinition = 0x368c88bdu;
inline constexpr std::uint32_t kVariantSoundDefinition = 0xc18ec4c9u;
inline constexpr std::uint32_t kSoundSwitch = 0xcabe6f83u;
inline constexpr std::uint32_t kDirectSoundDefinition = 0xf13bd2a9u;
inline constexpr std::uint32_t kPlayerTemplate = 0x70cbccc5u;
// Asset package chunks.
inline constexpr std::uint32_t kAliasTable = 0x250fda33u;
inline constexpr std::uint32_t kPresetA = 0x3839ee60u;
inline constexpr std::uint32_t kPresetB = 0x64bb7179u;
inline constexpr std::uint32_t kWaveA = 0x3cc43f64u;
inline constexpr std::uint32_t kWaveB = 0xf96787edu;
inline constexpr std::uint32_t kEffectSingle = 0x6d8c8f46u;
inline constexpr std::uint32_t kEffectMultiA = 0xae4741deu;
inline constexpr std::uint32_t kEffectMultiB = 0xbfc43b5du;
inline constexpr std::uint32_t kRangeRecord = 0x7f174b1bu;
inline constexpr std::uint32_t kRecordListEntry = 0xb4043521u;
inline constexpr std::uint32_t kGroupDefinition = 0xfdbc6fe2u;
// Configuration chunks.
inline constexpr std::uint32_t kConfiguration = 0xe0736214u;
inline constexpr std::uint32_t kOutputFormat = 0x1326cfa5u;
inline constexpr std::uint32_t kListenerValues = 0x3438be69u;
inline constexpr std::uint32_t kListenerValuesOld = 0x62bfe8a2u;
// Alias table index words.
inline constexpr std::uint32_t kAliasSounds = 0x820741afu;
inline constexpr std::uint32_t kAliasPresets = 0x83b4a752u;
inline constexpr std::uint32_t kAliasWaves = 0x883ef856u;
inline constexpr std::uint32_t kAliasEffects = 0x9f1bcb94u;
inline constexpr std::uint32_t kAliasRanges = 0xabc83b0du;
inline constexpr std::uint32_t kAliasGroups = 0xfe14bd54u;
} // namespace jxsr

/// Whether `offset` + `count` x `width` bytes lie inside `size` bytes (no overflow).
inline bool Jxsl2FitsIn(std::uint64_t offset, std::uint64_t count, std::uint64_t width, std::uint64_t size) {
    return offset <= size && count <= (size - offset) / (width == 0 ? 1 : width);
}

/// Checks every definition-package chunk in [64, end) as registration does: 0 or -53.
std::int32_t Jxsl2CheckDefinitionChunks(const std::byte* data, std::uint32_t end);

/// The ten object chunk kinds that select children (variations), by family.
bool Jxsl2IsVariationChunk(std::uint32_t kind);

} // namespace quon
