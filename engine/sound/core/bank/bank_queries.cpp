#include "engine/sound/core/bank/bank_queries.h"

#include "engine/sound/core/bank/bank.h"
#include "engine/sound/core/bank/resource_format.h"
#include "engine/sound/core/shared_routines.h"

#include <cstring>

namespace quon {
namespace bank_queries {

using namespace jxsr;

std::uint32_t U32(const std::byte* p) { return Jxsl2ReadU32(p); }

// Header and chunk checks shared by the queries: 0 with the walk end, or the refusal.
std::int32_t CheckFile(const std::byte* data, std::uint32_t size, std::uint32_t& end) {
    if (data == nullptr) return -1;
    if (size < kHeaderSize || std::memcmp(data, "JXSR", 4) != 0) return -52;
    std::int16_t version = 0;
    std::memcpy(&version, data + 8, 2);
    if (version != 1) return -54;
    if (size < U32(data + 24)) return -1;
    end = std::min(size, U32(data + 24));
    return Jxsl2CheckDefinitionChunks(data, end);
}

bool IsDefinition(std::uint32_t kind) {
    return kind == kSoundDefinition || kind == kVariantSoundDefinition || kind == kSoundSwitch ||
           kind == kDirectSoundDefinition;
}

// The next chunk at or after `at` (checked walk), or null.
const std::byte* FindNamed(const std::byte* data, std::uint32_t end, std::uint32_t hash, const std::byte* start) {
    std::uint32_t at = kHeaderSize;
    while (static_cast<std::uint64_t>(at) + 8 < end) {
        const std::byte* chunk = data + at;
        if (U32(chunk) == 0) return nullptr;
        if (chunk >= start && IsDefinition(U32(chunk)) && U32(chunk + 8) == hash) return chunk;
        at += U32(chunk + 4);
    }
    return nullptr;
}

std::uint32_t ListProduct(const std::byte* owner, std::uint32_t count, std::uint32_t tableOffset) {
    std::uint32_t product = 1;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::byte* object = owner + U32(owner + tableOffset + 4 * i);
        if (!Jxsl2IsVariationChunk(U32(object))) continue;
        const std::uint32_t mode = ((U32(object + 12) >> 16) - 1) & 0xF;
        if (mode < 4) product *= U32(object + 16);
    }
    return product;
}

std::uint32_t VariationsOf(const std::byte* data, std::uint32_t end, const std::byte* chunk, std::uint32_t key, int depth);

void FillInfo(const std::byte* data, std::uint32_t end, const std::byte* chunk, Jxsl2DefinitionInfo& info) {
    info = {};
    info.nameHash = U32(chunk + 8);
    info.family = DefinitionKindCode(chunk);
    switch (U32(chunk)) {
    case kSoundDefinition:
        info.flag = (U32(chunk + 12) >> 1) & 1;
        info.word3 = U32(chunk + 44);
        info.word4 = U32(chunk + 24);
        info.variations = ListProduct(chunk, U32(chunk + 32), U32(chunk + 36));
        break;
    case kVariantSoundDefinition:
        info.flag = (U32(chunk + 16) >> 2) & 1;
        info.word3 = U32(chunk + 44);
        info.word4 = U32(chunk + 28);
        info.variations = (U32(chunk + 16) & 1) != 0 ? 1 : ListProduct(chunk + 12, U32(chunk + 36), U32(chunk + 40));
        break;
    case kSoundSwitch: info.variations = VariationsOf(data, end, chunk, 0, 0); break;
    case kDirectSoundDefinition: info.word3 = U32(chunk + 20); break;
    default: break;
    }
}

// The name of a definition chunk: offset and scramble flag by kind.
void NameOf(const std::byte* chunk, std::uint32_t& offset, bool& scrambled) {
    switch (U32(chunk)) {
    case kSoundDefinition: offset = U32(chunk + 40); scrambled = (U32(chunk + 12) & (1u << 9)) != 0; return;
    case kVariantSoundDefinition: offset = U32(chunk + 56); scrambled = (U32(chunk + 16) & (1u << 10)) != 0; return;
    case kSoundSwitch: offset = U32(chunk + 36); scrambled = (U32(chunk + 12) & (1u << 10)) != 0; return;
    case kDirectSoundDefinition: offset = U32(chunk + 52); scrambled = (U32(chunk + 12) & (1u << 6)) != 0; return;
    default: offset = 0; scrambled = false; return;
    }
}

void GiveName(const std::byte* data, const std::byte* owner, std::uint32_t ownerSize, std::uint32_t offset,
              bool scrambled, char* name, Jxsl2NameRequest* request) {
    if (request == nullptr) return;
    if (offset == 0 || offset >= ownerSize) {
        request->capacity = 0;
        return;
    }
    const std::uint32_t seed = U32(data + 12);
    if (name != nullptr && request->capacity != 0) {
        request->capacity = Jxsl2CopyName(name, request->capacity, owner + offset, ownerSize - offset, scrambled, seed);
    } else {
        char scratch[256];
        request->capacity = Jxsl2CopyName(scratch, sizeof scratch, owner + offset, ownerSize - offset, scrambled, seed);
    }
}

std::uint32_t VariationsOf(const std::byte* data, std::uint32_t end, const std::byte* chunk, std::uint32_t key, int depth) {
    switch (U32(chunk)) {
    case kSoundDefinition: return ListProduct(chunk, U32(chunk + 32), U32(chunk + 36));
    case kVariantSoundDefinition: {
        const std::byte* variant = Jxsl2FindVariant(chunk, key);
        if (variant == nullptr) return 1;
        return ListProduct(variant, U32(variant + 24), U32(variant + 28));
    }
    case kSoundSwitch: {
        // The target of the default entry (or of the entry for `key`); a switch is not followed.
        if (depth > 0) return 1;
        const std::byte* entry = chunk + 16;
        const std::byte* entries = chunk + U32(chunk + 32);
        for (std::uint32_t i = 0; key != 0 && i < U32(chunk + 28); ++i) {
            if (U32(entries + 12 * i) == key) {
                entry = entries + 12 * i;
                break;
            }
        }
        const std::byte* target = FindNamed(data, end, U32(entry + 4), nullptr);
        if (target == nullptr || U32(target) == kSoundSwitch) return 1;
        return VariationsOf(data, end, target, U32(entry + 8), depth + 1);
    }
    default: return 1;
    }
}

} // namespace bank_queries

const std::byte* Jxsl2ValidateBank(const std::byte* data, std::uint32_t size) {
    using namespace bank_queries;
    if (data == nullptr || size < kHeaderSize || std::memcmp(data, "JXSR", 4) != 0) return nullptr;
    std::int16_t version = 0;
    std::memcpy(&version, data + 8, 2);
    std::uint16_t platform = 0;
    std::memcpy(&platform, data + 10, 2);
    if (version != 1 || U32(data + 4) != kAssetPackage || platform != kPlatformCode || size < U32(data + 28)) return nullptr;
    return data;
}

std::uint32_t Jxsl2GetPlatformCode(const std::byte* header) {
    std::uint16_t code = 0;
    std::memcpy(&code, header + 10, 2);
    switch (code) {
    case 256: case 257: case 512: case 513: case 768: case 769: case 770:
    case 1024: case 1280: case 1296: case 1312: case 1328: case 1520:
        return code;
    default: return 0;
    }
}

std::uint32_t Jxsl2CopyName(char* destination, std::uint32_t capacity, const std::byte* source, std::uint32_t sourceSize,
                            bool scrambled, std::uint32_t seedWord) {
    std::uint32_t state = seedWord & 0xFFFFFFu;
    std::uint32_t copied = 0;
    for (std::uint32_t i = 0; i < capacity && i < sourceSize; ++i) {
        auto byte = static_cast<std::uint8_t>(source[i]);
        if (scrambled) {
            state = state * 214013u + 2531011u;
            byte = static_cast<std::uint8_t>(byte ^ ((state >> 16) & 0xFFu));
        }
        destination[i] = static_cast<char>(byte);
        if (byte == 0) return copied;
        ++copied;
    }
    return copied;
}

std::int32_t Jxsl2EnumDefinitions(const std::byte* data, std::uint32_t size, Jxsl2DefinitionInfo* info, char* name,
                                  Jxsl2NameRequest* request, const std::byte** cursor) {
    using namespace bank_queries;
    if (info == nullptr || cursor == nullptr) return -1;
    std::uint32_t end = 0;
    if (const std::int32_t r = CheckFile(data, size, end); r != 0) return r;
    std::uint32_t at = kHeaderSize;
    if (*cursor != nullptr) {
        if (*cursor < data + kHeaderSize || *cursor >= data + end) return -1;
        at = static_cast<std::uint32_t>(*cursor - data);
    }
    // The walk runs from the start so a cursor between chunks is found to be outside them.
    std::uint32_t walk = kHeaderSize;
    while (static_cast<std::uint64_t>(walk) + 8 < end) {
        const std::byte* chunk = data + walk;
        if (U32(chunk) == 0) break;
        const std::uint32_t next = walk + U32(chunk + 4);
        if (walk >= at && IsDefinition(U32(chunk))) {
            FillInfo(data, end, chunk, *info);
            std::uint32_t offset = 0;
            bool scrambled = false;
            NameOf(chunk, offset, scrambled);
            GiveName(data, chunk, U32(chunk + 4), offset, scrambled, name, request);
            *cursor = data + next;
            return 0;
        }
        if (walk < at && next > at) return -1;
        walk = next;
    }
    *cursor = nullptr;
    return -57;
}

std::int32_t Jxsl2GetVariantCount(const std::byte* data, std::uint32_t size, std::uint32_t hash, std::uint32_t* count,
                                  const std::byte* start) {
    using namespace bank_queries;
    if (count == nullptr) return -1;
    std::uint32_t end = 0;
    if (const std::int32_t r = CheckFile(data, size, end); r != 0) return r;
    const std::byte* chunk = FindNamed(data, end, hash, start);
    if (chunk == nullptr) return -57;
    switch (U32(chunk)) {
    case kVariantSoundDefinition: *count = U32(chunk + 48); break;
    case kSoundSwitch: *count = U32(chunk + 28); break;
    default: *count = 0; break;
    }
    return 0;
}

std::int32_t Jxsl2GetVariantInfo(const std::byte* data, std::uint32_t size, std::uint32_t hash, std::uint32_t index,
                                 Jxsl2DefinitionInfo* info, char* name, Jxsl2NameRequest* request,
                                 const std::byte* start) {
    using namespace bank_queries;
    if (info == nullptr) return -1;
    std::uint32_t end = 0;
    if (const std::int32_t r = CheckFile(data, size, end); r != 0) return r;
    const std::byte* chunk = FindNamed(data, end, hash, start);
    if (chunk == nullptr) return -57;
    const std::uint32_t chunkSize = U32(chunk + 4);
    if (U32(chunk) == kVariantSoundDefinition) {
        if (index >= U32(chunk + 48)) return -63;
        const std::uint32_t recordAt = U32(chunk + U32(chunk + 52) + 4 * index);
        const std::byte* record = chunk + recordAt;
        const std::uint32_t flags = U32(record + 4);
        *info = {U32(record), DefinitionKindCode(chunk), (flags >> 2) & 1, U32(record + 32), U32(record + 16),
                 ListProduct(record, U32(record + 24), U32(record + 28))};
        const std::uint32_t nameAt = (flags & (1u << 8)) != 0 ? U32(record + 36) : 0;
        GiveName(data, record, chunkSize - recordAt, nameAt, (flags & (1u << 10)) != 0, name, request);
        return 0;
    }
    if (U32(chunk) == kSoundSwitch) {
        if (index >= U32(chunk + 28)) return -63;
        const std::byte* entry = chunk + U32(chunk + 32) + 12 * index;
        const std::byte* target = FindNamed(data, end, U32(entry + 4), nullptr);
        const std::uint32_t variations =
            target == nullptr || U32(target) == kSoundSwitch ? 1 : VariationsOf(data, end, target, U32(entry + 8), 1);
        *info = {U32(entry), DefinitionKindCode(chunk), 0, 0, 0, variations};
        const std::uint32_t flags = U32(chunk + 12);
        const std::uint32_t nameAt = (flags & (1u << 8)) != 0 ? U32(chunk + U32(chunk + 40) + 4 * index) : 0;
        GiveName(data, chunk, chunkSize, nameAt, (flags & (1u << 10)) != 0, name, request);
        return 0;
    }
    return -63;
}

std::uint32_t Jxsl2CountVariations(const std::byte* data, std::uint32_t size, std::uint32_t hash, std::uint32_t key) {
    using namespace bank_queries;
    std::uint32_t end = 0;
    if (CheckFile(data, size, end) != 0) return 1;
    const std::byte* chunk = FindNamed(data, end, hash, nullptr);
    if (chunk == nullptr) return 1;
    const std::uint32_t kind = U32(chunk);
    return kind == kSoundDefinition || kind == kVariantSoundDefinition ? VariationsOf(data, end, chunk, key, 0) : 1;
}

const std::byte* Jxsl2FindVariant(const std::byte* definition, std::uint32_t key) {
    using bank_queries::U32;
    if (key != 0) {
        const std::byte* table = definition + U32(definition + 52);
        for (std::uint32_t i = 0; i < U32(definition + 48); ++i) {
            const std::byte* record = definition + U32(table + 4 * i);
            if (U32(record) != key) continue;
            if ((U32(record + 4) & 1u) == 0) return record;
            break;
        }
    }
    const std::byte* fallback = definition + 12;
    return (U32(fallback + 4) & 1u) != 0 ? nullptr : fallback;
}

Jxsl2DefinitionNode* Jxsl2FindInIndex(const Jxsl2DefinitionIndex& index, std::uint32_t hash) {
    auto* node = reinterpret_cast<Jxsl2DefinitionNode*>(index.tree.Find(hash));
    if (node != nullptr) return node;
    for (const Jxsl2ListLink* link = index.aliases.head; link != nullptr; link = link->next) {
        const std::byte* table = reinterpret_cast<const Jxsl2ChunkRecord*>(link)->chunk;
        const std::byte* pairs = table + Jxsl2ReadU32(table + 16);
        for (std::uint32_t i = 0; i < Jxsl2ReadU32(table + 12); ++i) {
            if (Jxsl2ReadU32(pairs + 8 * i) != hash) continue;
            const std::uint32_t to = Jxsl2ReadU32(pairs + 8 * i + 4);
            if (to != 0) return reinterpret_cast<Jxsl2DefinitionNode*>(index.tree.Find(to));
            break;
        }
    }
    return nullptr;
}

} // namespace quon
