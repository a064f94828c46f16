// Motion cartridge build, release and the shared sets (motion_cartridge_data.h).

#include "game/act/resource/motion_cartridge_data.h"

#include "game/memory/app_memory_allocator.h"

#include <cstring>

namespace motion_cartridge_data {

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) { return static_cast<uint32_t>(U16(p)) | (static_cast<uint32_t>(U16(p + 2)) << 16); }
uint64_t U64(const uint8_t* p) { return static_cast<uint64_t>(U32(p)) | (static_cast<uint64_t>(U32(p + 4)) << 32); }
void PutU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void* Allocate(uint64_t size) { return GetAppHeap(1).AllocateZeroed(size, SAllocTag{kGameRequester, 0, nullptr}); }

// Whether [offset, offset + length) lies in an image of `size` bytes.
bool Fits(uint64_t offset, uint64_t length, uint64_t size) { return offset <= size && length <= size - offset; }

uint64_t Align16(uint64_t value) { return (value + 15u) & ~uint64_t{15}; }

bool Append(SActRecordList& list, void* record) {
    if (record == nullptr || list.count >= list.capacity) return false;
    list.base[list.count++] = record;
    return true;
}

void GiveList(SActRecordList& list, CActRecordPool& pool) {
    for (uint32_t i = list.count; i > 0; --i) {
        pool.Give(list.base[i - 1]);
        list.base[i - 1] = nullptr;
    }
    list.count = 0;
}

// The parsed layout of an image: every offset and count already checked against it.
struct SLayout {
    uint32_t n = 0, k = 0, sa = 0, sb = 0, x = 0, g = 0, d = 0;
    uint64_t entries = 0, shots = 0, subA = 0, subB = 0, extensions = 0, params = 0, variants = 0;
    uint64_t keys = 0;
    uint32_t keySize = 0;  ///< bytes per key entry: 8 or 12
    uint64_t links = 0;
    uint32_t linkCount = 0;
    uint64_t raw = 0;
    uint32_t rawSize = 0;
    uint64_t variantCounts = 0;  ///< k 16-bit counts
    uint64_t lengths = 0;        ///< n 16-bit block lengths
    uint64_t blocks = 0;         ///< the first motion block
};

// Reads and checks the header and count block; false for anything out of range.
bool ReadLayout(const uint8_t* image, uint64_t size, int32_t id, SLayout& out) {
    if (image == nullptr || size < kCartridgeHeaderSize) return false;
    const uint64_t counts = U32(image + 4);
    if (!Fits(counts, 32, size)) return false;
    out.n = U16(image + counts + 4);
    out.k = U16(image + counts + 8);
    out.sa = U16(image + counts + 12);
    out.sb = U16(image + counts + 16);
    out.x = U16(image + counts + 20);
    out.g = U16(image + counts + 22);
    out.d = U16(image + counts + 26);
    if (out.n > kCartridgeDescriptors) return false;
    // The eight lists share the 25000-pointer table.
    const uint64_t pointers = static_cast<uint64_t>(out.n) + out.k + 1 + out.sa + out.sb + out.g + 20000u + out.x +
                              out.d;
    out.entries = U32(image + 12);
    out.shots = U32(image + 20);
    out.subA = U32(image + 28);
    out.subB = U32(image + 36);
    out.extensions = U32(image + 44);
    out.params = U32(image + 52);
    out.variants = U32(image + 60);
    out.keys = U32(image + 68);
    const uint32_t keyBytes = U32(image + 72);
    out.links = U32(image + 76);
    const uint32_t linkBytes = U32(image + 80);
    const bool oldRaw = U32(image + 0) == 11;
    out.raw = U32(image + (oldRaw ? 84 : 92));
    out.rawSize = U32(image + (oldRaw ? 88 : 96));
    out.linkCount = linkBytes / kMotionLinkFileSize;
    if (pointers + out.linkCount > kCartridgePointers) return false;
    if (!Fits(out.entries, uint64_t{out.n} * kMotionEntrySize, size) ||
        !Fits(out.shots, uint64_t{out.k} * kShotRecordSize, size) ||
        !Fits(out.subA, uint64_t{out.sa} * kSubRecordSize, size) ||
        !Fits(out.subB, uint64_t{out.sb} * kSubRecordSize, size) ||
        !Fits(out.extensions, uint64_t{out.x} * kExtensionRecordSize, size) ||
        !Fits(out.params, uint64_t{out.n} * kMotionParamSize, size) ||
        !Fits(out.variants, uint64_t{out.d} * kShotVariantSize, size) || !Fits(out.keys, keyBytes, size) ||
        !Fits(out.links, linkBytes, size) || !Fits(out.raw, out.rawSize, size)) {
        return false;
    }
    if (keyBytes < uint64_t{8} * out.n) return false;
    out.keySize = keyBytes >= uint64_t{12} * out.n ? 12 : 8;
    if (out.rawSize > kRawDataBlockSize) return false;
    if (id != 120) {
        if (out.rawSize < 4) return false;
        const uint64_t rawCount = U32(image + out.raw);
        if (((2 * rawCount + 21) & ~uint64_t{15}) > out.rawSize) return false;
    }
    out.variantCounts = counts + 32;
    if (!Fits(out.variantCounts, uint64_t{2} * out.k, size)) return false;
    out.lengths = Align16(out.variantCounts + uint64_t{2} * out.k);
    if (!Fits(out.lengths, uint64_t{2} * out.n, size)) return false;
    out.blocks = Align16(out.lengths + uint64_t{2} * out.n);
    uint64_t end = out.blocks;
    for (uint32_t i = 0; i < out.n; ++i) end += U16(image + out.lengths + 2 * i);
    if (end > size) return false;
    uint64_t variantTotal = 0;
    for (uint32_t i = 0; i < out.k; ++i) variantTotal += U16(image + out.variantCounts + 2 * i);
    return variantTotal <= out.d;
}

// One motion block: its four counts and where its extension indices start.
struct SMotionBlock {
    uint32_t shots = 0, subA = 0, subB = 0, refs = 0;
    const uint8_t* refIndices = nullptr;
};

bool ReadMotionBlock(const uint8_t* block, uint32_t length, SMotionBlock& out) {
    uint64_t at = 0;
    uint32_t* counts[3] = {&out.shots, &out.subA, &out.subB};
    for (uint32_t* count : counts) {
        if (at + 2 > length) return false;
        *count = U16(block + at);
        at += 2 + uint64_t{2} * *count;
    }
    if (at + 2 > length) return false;
    out.refs = U16(block + at);
    out.refIndices = block + at + 2;
    return at + 2 + uint64_t{2} * out.refs <= length;
}

SActMotionDesc* FindDescriptor(const CActMotionCartridgeData& cartridge, int32_t motionId) {
    SActMotionDesc* found = nullptr;
    for (int32_t i = 0; i < cartridge.motionCount; ++i) {
        if (cartridge.descriptors[i] != nullptr && cartridge.descriptors[i]->motionId == motionId) {
            found = cartridge.descriptors[i];  // the last one found
        }
    }
    return found;
}

SActMotionDesc* FindByKey(const CActMotionCartridgeData& cartridge, const uint8_t* image, const SLayout& layout,
                          uint32_t key) {
    for (uint32_t i = 0; i < layout.n; ++i) {
        if (U32(image + layout.keys + uint64_t{layout.keySize} * i) == key) return cartridge.descriptors[i];
    }
    return nullptr;
}

bool RuleMatches(const uint8_t* rule, const uint8_t* entry, int32_t motionId) {
    const uint32_t flags = U32(rule + 28);
    if ((flags & (1u << 31)) != 0) {
        const uint64_t mask1 = U64(rule + 64);
        const uint64_t mask2 = U64(rule + 72);
        return (U64(entry + 0) & mask1) == (U64(rule + 48) & mask1) &&
               (U64(entry + 24) & mask2) == (U64(rule + 56) & mask2);
    }
    return static_cast<int32_t>(U16(rule + 36)) == motionId;
}

// Gives back one category's rules and copies and frees its four arrays.
void FreeRuleCategory(SActSharedMotionSets& shared, SActMotionPools& pools, int32_t category) {
    for (int32_t placement = 0; placement < 2; ++placement) {
        GiveList(shared.ruleExtensions[category][placement], pools.extensions);
        GiveList(shared.rules[category][placement], pools.rules);
        shared.rules[category][placement] = SActRecordList{};
        shared.ruleExtensions[category][placement] = SActRecordList{};
        for (int32_t which = 0; which < 2; ++which) {
            void*& array = shared.storage[2 + category * 4 + placement * 2 + which];
            GetAppHeap(1).Free(array);
            array = nullptr;
        }
    }
}

// Gives back the shared shot table and frees its two arrays.
void FreeShotTable(SActSharedMotionSets& shared, SActMotionPools& pools) {
    GiveList(shared.variants, pools.variants);
    GiveList(shared.shots, pools.shots);
    shared.shots = SActRecordList{};
    shared.variants = SActRecordList{};
    for (int32_t which = 0; which < 2; ++which) {
        GetAppHeap(1).Free(shared.storage[which]);
        shared.storage[which] = nullptr;
    }
}

bool AppendMatches(SActRecordList& refs, const SActRecordList& rules, const SActRecordList& copies,
                   const uint8_t* entry, int32_t motionId, uint32_t& count) {
    for (uint32_t i = 0; i < rules.count && rules.base[i] != nullptr; ++i) {
        if (!RuleMatches(static_cast<const uint8_t*>(rules.base[i]), entry, motionId)) continue;
        if (!Append(refs, copies.base[i])) return false;
        ++count;
    }
    return true;
}

bool BuildInto(CActMotionCartridgeData& c, SActMotionPools& pools, const SActSharedMotionSets& shared,
               const uint8_t* image, const SLayout& layout, int32_t id, int32_t category) {
    // 1. The lists, laid out one after another in the pointer table.
    void** next = c.pointerTable;
    auto layOut = [&next](SActRecordList& list, uint32_t capacity) {
        list.base = next;
        list.capacity = static_cast<uint16_t>(capacity);
        list.count = 0;
        next += capacity;
    };
    layOut(c.motions, layout.n);
    layOut(c.shots, layout.k + 1);
    layOut(c.subA, layout.sa);
    layOut(c.subB, layout.sb);
    const uint32_t refCapacity = layout.g + 20000u;
    if (refCapacity > 0xFFFFu) return false;
    layOut(c.extensionRefs, refCapacity);
    layOut(c.extensions, layout.x);
    layOut(c.variants, layout.d);
    layOut(c.links, layout.linkCount);
    std::memset(c.pointerTable, 0, sizeof(void*) * static_cast<size_t>(next - c.pointerTable));

    // 2. Motion entries and their descriptors.
    for (uint32_t i = 0; i < layout.n; ++i) {
        auto* entry = static_cast<uint8_t*>(pools.entries.Take());
        if (entry == nullptr) return false;
        std::memcpy(entry, image + layout.entries + uint64_t{kMotionEntrySize} * i, kMotionEntrySize);
        Append(c.motions, entry);
        auto* desc = static_cast<SActMotionDesc*>(pools.descriptors.Take());
        if (desc == nullptr) return false;
        *desc = SActMotionDesc{};
        desc->motionId = static_cast<int16_t>(U16(entry + 12));
        desc->entry = entry;
        desc->inUse = 1;
        desc->raw = &c.raw;
        c.descriptors[i] = desc;
        c.motionCount = static_cast<int32_t>(i + 1);
    }
    // 3. Base motions.
    for (int32_t i = 0; i < c.motionCount; ++i) {
        const uint16_t base = U16(c.descriptors[i]->entry + 20);
        if (base >= 1 && base < kMotionIdLimit) c.descriptors[i]->baseMotion = FindDescriptor(c, base);
    }
    // 4. Motion links, then each owner's run.
    for (uint32_t i = 0; i < layout.linkCount; ++i) {
        const uint8_t* record = image + layout.links + uint64_t{kMotionLinkFileSize} * i;
        auto* link = static_cast<SActMotionLink*>(pools.links.Take());
        if (link == nullptr) return false;
        link->target = FindByKey(c, image, layout, U16(record + 2));
        link->value = U16(record + 4);
        Append(c.links, link);
    }
    for (uint32_t i = 0; i < layout.linkCount;) {
        const uint16_t owner = U16(image + layout.links + uint64_t{kMotionLinkFileSize} * i);
        uint32_t end = i + 1;
        while (end < layout.linkCount && U16(image + layout.links + uint64_t{kMotionLinkFileSize} * end) == owner) ++end;
        if (SActMotionDesc* desc = FindByKey(c, image, layout, owner)) {
            desc->links = SActRecordRange{c.links.base, static_cast<uint16_t>(i), static_cast<uint16_t>(end - i)};
        }
        i = end;
    }
    // 5. Shot records with their owner motions.
    for (uint32_t i = 0; i < layout.k; ++i) {
        auto* shot = static_cast<SActShotData*>(pools.shots.Take());
        if (shot == nullptr) return false;
        std::memcpy(shot->bytes, image + layout.shots + uint64_t{kShotRecordSize} * i, kShotRecordSize);
        const uint64_t ownerId = U64(shot->bytes + 24);
        SActMotionDesc* owner = nullptr;
        if (ownerId < static_cast<uint64_t>(kMotionIdLimit) && (U32(shot->bytes + 48) & (1u << 25)) != 0) {
            owner = FindDescriptor(c, static_cast<int32_t>(ownerId));
        }
        std::memcpy(shot->bytes + 24, &owner, sizeof owner);
        Append(c.shots, shot);
    }
    // 6. Sub-records, extension records (with the one rewritten form) and shot variants.
    struct SCopy {
        SActRecordList& list;
        CActRecordPool& pool;
        uint64_t offset;
        uint32_t count;
        uint32_t size;
    };
    const SCopy copies[] = {
        {c.subA, pools.subA, layout.subA, layout.sa, kSubRecordSize},
        {c.subB, pools.subB, layout.subB, layout.sb, kSubRecordSize},
        {c.extensions, pools.extensions, layout.extensions, layout.x, kExtensionRecordSize},
        {c.variants, pools.variants, layout.variants, layout.d, kShotVariantSize},
    };
    for (const SCopy& copy : copies) {
        for (uint32_t i = 0; i < copy.count; ++i) {
            auto* record = static_cast<uint8_t*>(copy.pool.Take());
            if (record == nullptr) return false;
            std::memcpy(record, image + copy.offset + uint64_t{copy.size} * i, copy.size);
            if (&copy.list == &c.extensions && U16(record) == 78 && U16(record + 2) == 76 && U16(record + 4) == 168) {
                PutU16(record + 2, 168);
                PutU16(record + 4, 170);
                record[28] = static_cast<uint8_t>(record[28] & ~(1u << 5));
            }
            Append(copy.list, record);
        }
    }
    // 7. Raw data (cartridge 120 has none).
    if (id != 120) {
        auto* block = static_cast<uint8_t*>(pools.rawBlocks.Take());
        if (block == nullptr) return false;
        std::memcpy(block, image + layout.raw, layout.rawSize);
        const uint64_t rawCount = U32(block);
        c.raw.block = block;
        c.raw.table = reinterpret_cast<const uint16_t*>(block + 4);
        c.raw.data = block + ((2 * rawCount + 21) & ~uint64_t{15});
        c.raw.size = layout.rawSize;
    }
    // 8., 9. Per motion: its ranges and its extension references.
    const bool withRules = category == 0 || category == 1;
    uint32_t shotAt = 0, subAAt = 0, subBAt = 0;
    uint64_t blockAt = layout.blocks;
    for (uint32_t i = 0; i < layout.n; ++i) {
        SActMotionDesc* desc = c.descriptors[i];
        const uint32_t length = U16(image + layout.lengths + 2 * i);
        SMotionBlock block;
        if (!ReadMotionBlock(image + blockAt, length, block)) return false;
        blockAt += length;
        if (shotAt + block.shots > layout.k || subAAt + block.subA > layout.sa || subBAt + block.subB > layout.sb) {
            return false;
        }
        desc->shots = SActRecordRange{c.shots.base, static_cast<uint16_t>(shotAt), static_cast<uint16_t>(block.shots)};
        desc->subA = SActRecordRange{c.subA.base, static_cast<uint16_t>(subAAt), static_cast<uint16_t>(block.subA)};
        desc->subB = SActRecordRange{c.subB.base, static_cast<uint16_t>(subBAt), static_cast<uint16_t>(block.subB)};
        shotAt += block.shots;
        subAAt += block.subA;
        subBAt += block.subB;
        const uint32_t refStart = c.extensionRefs.count;
        uint32_t refs = 0;
        if (withRules && !AppendMatches(c.extensionRefs, shared.rules[category][0], shared.ruleExtensions[category][0],
                                        desc->entry, desc->motionId, refs)) {
            return false;
        }
        for (uint32_t r = 0; r < block.refs; ++r) {
            const uint16_t index = U16(block.refIndices + 2 * r);
            if (index >= c.extensions.count || !Append(c.extensionRefs, c.extensions.base[index])) return false;
            ++refs;
        }
        if (withRules && !AppendMatches(c.extensionRefs, shared.rules[category][1], shared.ruleExtensions[category][1],
                                        desc->entry, desc->motionId, refs)) {
            return false;
        }
        desc->extensions = SActRecordRange{c.extensionRefs.base, static_cast<uint16_t>(refStart),
                                           static_cast<uint16_t>(refs)};
        for (uint32_t p = 0; p < 8; ++p) {
            desc->params[p] = static_cast<int32_t>(U32(image + layout.params + uint64_t{kMotionParamSize} * i + 4 * p));
        }
    }
    // 10. Each shot record's variant range.
    uint32_t variantAt = 0;
    for (uint32_t i = 0; i < layout.k; ++i) {
        const uint16_t count = U16(image + layout.variantCounts + 2 * i);
        static_cast<SActShotData*>(c.shots.base[i])->variants =
            SActRecordRange{c.variants.base, static_cast<uint16_t>(variantAt), count};
        variantAt += count;
    }
    // 11.
    c.inUse = 1;
    return true;
}

} // namespace motion_cartridge_data

using namespace motion_cartridge_data;

bool CActRecordPool::Init(uint32_t size, uint32_t count) {
    Free();
    const uint32_t stride = (size + 15u) & ~15u;
    if (stride == 0 || count == 0) return false;
    m_memory = static_cast<uint8_t*>(GetAppHeap(1).AllocateAligned(uint64_t{stride} * count, 16,
                                                                    SAllocTag{kGameRequester, 0, nullptr}));
    if (m_memory == nullptr) return false;
    m_size = stride;
    m_count = count;
    m_free = count;
    for (uint32_t i = 0; i < count; ++i) {
        void* link = i + 1 < count ? m_memory + uint64_t{stride} * (i + 1) : nullptr;
        std::memcpy(m_memory + uint64_t{stride} * i, &link, sizeof link);
    }
    m_head = m_memory;
    return true;
}

void CActRecordPool::Free() {
    GetAppHeap(1).Free(m_memory);
    m_memory = nullptr;
    m_head = nullptr;
    m_size = m_count = m_free = 0;
}

void* CActRecordPool::Take() {
    if (m_head == nullptr) return nullptr;
    void* record = m_head;
    std::memcpy(&m_head, record, sizeof m_head);
    std::memset(record, 0, m_size);
    --m_free;
    return record;
}

void CActRecordPool::Give(void* record) {
    if (record == nullptr) return;
    std::memcpy(record, &m_head, sizeof m_head);
    m_head = record;
    ++m_free;
}

bool SActMotionPools::Init(uint32_t capacity) {
    const bool ok = entries.Init(kMotionEntrySize, 175 * capacity) &&
                    descriptors.Init(sizeof(SActMotionDesc), 175 * capacity) &&
                    shots.Init(sizeof(SActShotData), 128 * capacity) && subA.Init(kSubRecordSize, 80 * capacity) &&
                    subB.Init(kSubRecordSize, 55 * capacity) &&
                    extensions.Init(kExtensionRecordSize, 630 * capacity) &&
                    variants.Init(kShotVariantSize, 100 * capacity) &&
                    links.Init(sizeof(SActMotionLink), 10 * capacity) &&
                    rawBlocks.Init(kRawDataBlockSize, capacity) && rules.Init(kSharedRuleSize, 256 * capacity);
    if (!ok) Free();
    return ok;
}

void SActMotionPools::Free() {
    for (CActRecordPool* pool : {&entries, &descriptors, &shots, &subA, &subB, &extensions, &variants, &links,
                                 &rawBlocks, &rules}) {
        pool->Free();
    }
}

SActMotionDesc* SActShotData::OwnerMotion() const {
    SActMotionDesc* owner = nullptr;
    std::memcpy(&owner, bytes + 24, sizeof owner);
    return owner;
}

int16_t SActShotData::EffectId() const { return static_cast<int16_t>(U16(bytes + 18)); }

CActMotionCartridgeData::~CActMotionCartridgeData() {
    GetAppHeap(1).Free(pointerTable);
    GetAppHeap(1).Free(descriptors);
}

bool CActMotionCartridgeData::Init() {
    if (pointerTable == nullptr) pointerTable = static_cast<void**>(Allocate(sizeof(void*) * kCartridgePointers));
    if (descriptors == nullptr) {
        descriptors = static_cast<SActMotionDesc**>(Allocate(sizeof(SActMotionDesc*) * kCartridgeDescriptors));
    }
    return pointerTable != nullptr && descriptors != nullptr;
}

bool BuildCartridge(CActMotionCartridgeData& cartridge, SActMotionPools& pools, const SActSharedMotionSets& shared,
                    const uint8_t* image, size_t size, int32_t id, int32_t category) {
    if (cartridge.inUse != 0 || cartridge.pointerTable == nullptr || cartridge.descriptors == nullptr) return false;
    SLayout layout;
    if (!ReadLayout(image, size, id, layout)) return false;
    if (BuildInto(cartridge, pools, shared, image, layout, id, category)) return true;
    FreeCartridge(cartridge, pools);  // everything the failed build took goes back
    return false;
}

void FreeCartridge(CActMotionCartridgeData& c, SActMotionPools& pools) {
    GiveList(c.links, pools.links);
    GiveList(c.variants, pools.variants);
    c.extensionRefs.count = 0;
    GiveList(c.extensions, pools.extensions);
    GiveList(c.subB, pools.subB);
    GiveList(c.subA, pools.subA);
    GiveList(c.shots, pools.shots);
    if (c.descriptors != nullptr) {
        for (int32_t i = c.motionCount; i > 0; --i) {
            SActMotionDesc* desc = c.descriptors[i - 1];
            if (desc == nullptr) continue;
            desc->inUse = 0;
            pools.descriptors.Give(desc);
            c.descriptors[i - 1] = nullptr;
        }
    }
    GiveList(c.motions, pools.entries);
    pools.rawBlocks.Give(c.raw.block);
    c.raw = SActRawDataBlock{};
    c.motions = c.shots = c.subA = c.subB = c.extensionRefs = c.extensions = c.variants = c.links = SActRecordList{};
    c.motionCount = 0;
    c.inUse = 0;
}

bool LoadSharedShots(SActSharedMotionSets& shared, SActMotionPools& pools, const uint8_t* shots, size_t shotsSize,
                     const uint8_t* variants, size_t variantsSize) {
    const uint32_t recordCount = static_cast<uint32_t>(shotsSize / kShotRecordSize);
    if (shots == nullptr || recordCount > kSharedShotLimit || shared.shots.base != nullptr) return false;
    if (variantsSize < recordCount || (variants == nullptr && variantsSize != 0)) return false;
    const uint64_t variantCount = (variantsSize - recordCount) / kShotVariantSize;
    uint64_t listed = 0;
    for (uint32_t i = 0; i < recordCount; ++i) listed += variants[i];
    if (variantCount > kSharedShotLimit || listed > variantCount) return false;
    shared.storage[0] = Allocate(sizeof(void*) * kSharedShotLimit);
    shared.storage[1] = Allocate(sizeof(void*) * kSharedShotLimit);
    if (shared.storage[0] == nullptr || shared.storage[1] == nullptr) {
        FreeShotTable(shared, pools);
        return false;
    }
    shared.shots = SActRecordList{static_cast<void**>(shared.storage[0]), kSharedShotLimit, 0};
    shared.variants = SActRecordList{static_cast<void**>(shared.storage[1]), kSharedShotLimit, 0};
    uint16_t start = 0;
    for (uint32_t i = 0; i < recordCount; ++i) {
        auto* shot = static_cast<SActShotData*>(pools.shots.Take());
        if (shot == nullptr) {
            FreeShotTable(shared, pools);
            return false;
        }
        std::memcpy(shot->bytes, shots + uint64_t{kShotRecordSize} * i, kShotRecordSize);
        std::memset(shot->bytes + 24, 0, sizeof(void*));  // no owner motion
        shot->variants = SActRecordRange{shared.variants.base, start, variants[i]};
        start = static_cast<uint16_t>(start + variants[i]);
        Append(shared.shots, shot);
    }
    for (uint64_t i = 0; i < variantCount; ++i) {
        auto* variant = static_cast<uint8_t*>(pools.variants.Take());
        if (variant == nullptr) {
            FreeShotTable(shared, pools);
            return false;
        }
        std::memcpy(variant, variants + recordCount + kShotVariantSize * i, kShotVariantSize);
        Append(shared.variants, variant);
    }
    return true;
}

bool LoadSharedRules(SActSharedMotionSets& shared, SActMotionPools& pools, int32_t category, const uint8_t* image,
                     size_t size) {
    if (category < 0 || category > 1 || (image == nullptr && size != 0)) return false;
    const uint64_t count = size / kSharedRuleSize;
    if (count > kSharedRuleLimit || shared.rules[category][0].base != nullptr) return false;
    for (int32_t placement = 0; placement < 2; ++placement) {
        void*& rules = shared.storage[2 + category * 4 + placement * 2];
        void*& copies = shared.storage[3 + category * 4 + placement * 2];
        rules = Allocate(sizeof(void*) * kSharedRuleLimit);
        copies = Allocate(sizeof(void*) * kSharedRuleLimit);
        if (rules == nullptr || copies == nullptr) {
            FreeRuleCategory(shared, pools, category);
            return false;
        }
        shared.rules[category][placement] = SActRecordList{static_cast<void**>(rules), static_cast<uint16_t>(count), 0};
        shared.ruleExtensions[category][placement] =
            SActRecordList{static_cast<void**>(copies), static_cast<uint16_t>(count), 0};
    }
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t* source = image + kSharedRuleSize * i;
        const int32_t placement = (U32(source + 28) & (1u << 30)) != 0 ? 0 : 1;
        auto* rule = static_cast<uint8_t*>(pools.rules.Take());
        auto* copy = static_cast<uint8_t*>(pools.extensions.Take());
        if (rule == nullptr || copy == nullptr) {
            pools.rules.Give(rule);
            pools.extensions.Give(copy);
            FreeRuleCategory(shared, pools, category);
            return false;
        }
        std::memcpy(rule, source, kSharedRuleSize);
        std::memcpy(copy, source, kExtensionRecordSize);
        Append(shared.rules[category][placement], rule);
        Append(shared.ruleExtensions[category][placement], copy);
    }
    return true;
}

void FreeSharedSets(SActSharedMotionSets& shared, SActMotionPools& pools) {
    FreeShotTable(shared, pools);
    FreeRuleCategory(shared, pools, 0);
    FreeRuleCategory(shared, pools, 1);
}
