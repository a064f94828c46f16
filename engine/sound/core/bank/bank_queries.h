#pragma once
// Questions answered straight from a bank's bytes, without a manager: the bank check of the
// configuration readers, the platform code, the definitions with their names, variants and
// playback variation counts, the name copy with descrambling and the one-alias-step lookup.
// Every table is checked against its chunk before it is read; a broken file answers -53.
#include <cstddef>
#include <cstdint>

namespace quon {

struct Jxsl2DefinitionIndex;
struct Jxsl2DefinitionNode;

/// {name hash, family (1, 2, 4; 0 unknown), flag bit, word 3, word 4, variation count}.
struct Jxsl2DefinitionInfo {
    std::uint32_t nameHash = 0;
    std::uint32_t family = 0;
    std::uint32_t flag = 0;
    std::uint32_t word3 = 0;
    std::uint32_t word4 = 0;
    std::uint32_t variations = 0;
};

/// In: buffer capacity; out: bytes copied, or the name length without a buffer, 0 without a name.
struct Jxsl2NameRequest {
    std::uint32_t capacity = 0;
};

/// The data when it is an asset package of platform 256 whose chunk end fits; else null.
const std::byte* Jxsl2ValidateBank(const std::byte* data, std::uint32_t size);
/// The platform code when it is a known one, else 0.
std::uint32_t Jxsl2GetPlatformCode(const std::byte* header);
/// Copies a name until a zero byte is copied, the capacity is reached or the source ends;
/// descrambles with the seed word's low 24 bits when asked. Answers the bytes copied without
/// the zero.
std::uint32_t Jxsl2CopyName(char* destination, std::uint32_t capacity, const std::byte* source,
                            std::uint32_t sourceSize, bool scrambled, std::uint32_t seedWord);
/// The definition at or after `cursor` (null: the first); the cursor moves behind it.
/// -57 and a null cursor at the end; -1 for a cursor outside the chunks.
std::int32_t Jxsl2EnumDefinitions(const std::byte* data, std::uint32_t size, Jxsl2DefinitionInfo* info, char* name,
                                  Jxsl2NameRequest* request, const std::byte** cursor);
/// Variant count of the named definition (variants, switch entries; 0 for others); -57 none.
std::int32_t Jxsl2GetVariantCount(const std::byte* data, std::uint32_t size, std::uint32_t hash, std::uint32_t* count,
                                  const std::byte* start);
/// Information about variant `index`; -57 no definition, -63 no such variant.
std::int32_t Jxsl2GetVariantInfo(const std::byte* data, std::uint32_t size, std::uint32_t hash, std::uint32_t index,
                                 Jxsl2DefinitionInfo* info, char* name, Jxsl2NameRequest* request,
                                 const std::byte* start);
/// Playback variations of the named definition for `key`; 1 when nothing is found.
std::uint32_t Jxsl2CountVariations(const std::byte* data, std::uint32_t size, std::uint32_t hash, std::uint32_t key);
/// The variant record for `key` of a variant definition: a matching enabled record, else the
/// default (at +12), else null. A disabled match ends the search.
const std::byte* Jxsl2FindVariant(const std::byte* definition, std::uint32_t key);
/// The node for `hash` with one alias step, without the bank-chain preference.
Jxsl2DefinitionNode* Jxsl2FindInIndex(const Jxsl2DefinitionIndex& index, std::uint32_t hash);

} // namespace quon
