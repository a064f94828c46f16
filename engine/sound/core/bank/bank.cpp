#include "engine/sound/core/bank/bank.h"

#include "engine/sound/core/bank/resource_format.h"
#include "engine/sound/core/shared_routines.h"

#include <cstring>
#include <new>

namespace quon {
namespace bank_registration {

using namespace jxsr;

// Object tables nest no deeper than this: a deeper (or cyclic) table is a broken file.
constexpr int kMaxObjectDepth = 16;

std::uintptr_t AlignUp(std::uintptr_t v, std::uintptr_t a) { return (v + a - 1) & ~(a - 1); }

std::uint32_t U32(const std::byte* p) { return Jxsl2ReadU32(p); }

// A checked view of one top-level chunk: every read of a table inside it goes through here.
struct SChunk {
    const std::byte* at;
    std::uint32_t size;
    std::uint32_t Kind() const { return U32(at); }
    std::uint32_t Word(std::uint32_t offset) const { return U32(at + offset); }
    bool Table(std::uint32_t countAt, std::uint32_t offsetAt, std::uint32_t width) const {
        return Jxsl2FitsIn(Word(offsetAt), Word(countAt), width, size);
    }
};

// Child table of an object chunk kind: {count offset, table offset}, or {0, 0} without children.
struct SChildren {
    std::uint32_t countAt;
    std::uint32_t tableAt;
};

SChildren ChildrenOf(std::uint32_t kind) {
    switch (kind) {
    case 0x22c97bd2u: case 0xe5d496c9u: return {16, 20}; // groups
    case 0x3244e2dfu: case 0x80cbd2eau: case 0x8f51b89cu: case 0xd829c8b1u: return {20, 24}; // containers
    default: return Jxsl2IsVariationChunk(kind) ? SChildren{16, 20} : SChildren{0, 0};
    }
}

// Checks an object table at `owner` + `tableOffset` of `count` entries, each locating an
// object chunk relative to `owner`, all inside [lo, hi).
bool CheckObjectTable(const std::byte* lo, const std::byte* hi, const std::byte* owner, std::uint32_t count,
                      std::uint32_t tableOffset, int depth) {
    if (count == 0) return true;
    if (depth > kMaxObjectDepth) return false;
    const auto room = static_cast<std::uint64_t>(hi - owner);
    if (owner < lo || !Jxsl2FitsIn(tableOffset, count, 4, room)) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t offset = U32(owner + tableOffset + 4 * i);
        if (!Jxsl2FitsIn(offset, 1, 16, room)) return false;
        const std::byte* object = owner + offset;
        const std::uint32_t objectSize = U32(object + 4);
        if (objectSize < 16 || objectSize > static_cast<std::uint64_t>(hi - object)) return false;
        const SChildren children = ChildrenOf(U32(object));
        if (children.countAt == 0) continue;
        if (objectSize < children.tableAt + 4) return false;
        if (!CheckObjectTable(lo, hi, object, U32(object + children.countAt), U32(object + children.tableAt), depth + 1)) {
            return false;
        }
    }
    return true;
}

bool NameOk(const SChunk& c, std::uint32_t offsetAt) {
    const std::uint32_t name = c.Word(offsetAt);
    return name == 0 || name < c.size;
}

// Minimum size of each chunk kind a package registers; 0: not registered by it.
std::uint32_t MinimumSize(std::uint32_t package, std::uint32_t kind) {
    if (package == kSoundDefinitionPackage) {
        switch (kind) {
        case kSoundDefinition: return 48;
        case kVariantSoundDefinition: return 60;
        case kSoundSwitch: return 40;
        case kDirectSoundDefinition: return 56;
        case kPlayerTemplate: return 28;
        default: return 0;
        }
    }
    const bool asset = package == kAssetPackage;
    if (!asset && package != kStreamAssetPackage) return 0;
    switch (kind) {
    case kPresetA: case kPresetB: return 44;
    case kEffectSingle: return 32;
    case kEffectMultiA: case kEffectMultiB: return 40;
    default: break;
    }
    if (!asset) return 0;
    switch (kind) {
    case kAliasTable: return 20;
    case kWaveA: return 40;
    case kWaveB: return 52; // its level rule list sits at 44 and 48
    case kRangeRecord: return 24;
    case kRecordListEntry: return 32;
    case kGroupDefinition: return 24;
    default: return 0;
    }
}

// Checks the tables a chunk names; false: the file is refused (-53).
bool CheckTables(const SChunk& c) {
    const std::byte* hi = c.at + c.size;
    switch (c.Kind()) {
    case kSoundDefinition:
        return NameOk(c, 40) && CheckObjectTable(c.at, hi, c.at, c.Word(32), c.Word(36), 0);
    case kVariantSoundDefinition: {
        if (!NameOk(c, 56) || !CheckObjectTable(c.at, hi, c.at + 12, c.Word(36), c.Word(40), 0)) return false;
        if (!c.Table(48, 52, 4)) return false;
        for (std::uint32_t i = 0; i < c.Word(48); ++i) {
            const std::uint32_t at = c.Word(c.Word(52) + 4 * i);
            if (!Jxsl2FitsIn(at, 1, 40, c.size)) return false;
            const std::byte* record = c.at + at;
            const std::uint32_t name = U32(record + 36);
            if (name != 0 && name >= c.size - at) return false;
            if (!CheckObjectTable(c.at, hi, record, U32(record + 24), U32(record + 28), 0)) return false;
        }
        return true;
    }
    case kSoundSwitch:
        if (!NameOk(c, 36) || !c.Table(28, 32, 12)) return false;
        // Entry names: a table whose offset sits at 40, present only with flags bit 8.
        return (c.Word(12) & (1u << 8)) == 0 || (c.size >= 44 && c.Table(28, 40, 4));
    case kDirectSoundDefinition: return NameOk(c, 52);
    case kPlayerTemplate: return c.Table(16, 20, 4);
    case kAliasTable: return c.Table(12, 16, 8);
    case kWaveA: return c.Table(28, 32, 4) && c.Word(12) <= c.size;
    case kWaveB: return c.Table(28, 32, 4) && c.Table(44, 48, 4) && c.Word(12) <= c.size;
    case kEffectMultiA: case kEffectMultiB: return c.Word(32) <= c.size / 4;
    default: return true;
    }
}

struct SEntry {
    Jxsl2DefinitionIndex* index; // null: a record of the record list
    Jxsl2SRWLock* lock;
    void* node;
    bool alias;
};

// The registration block: {u32 count, u32 reserved}, a directory of what was entered (one
// SEntry per node), then the nodes.
struct SRegistration {
    std::uint32_t count;
    std::uint32_t reserved;
    SEntry* Entries() { return reinterpret_cast<SEntry*>(reinterpret_cast<std::byte*>(this) + 8); }
};
static_assert(alignof(SEntry) <= 8);

struct SPlan {
    Jxsl2DefinitionIndex* index = nullptr;
    Jxsl2SRWLock* lock = nullptr;
    std::uint32_t key = 0;
    std::uint32_t extra = 0;   // bytes behind a definition node
    bool alias = false;        // a record at the head of index->aliases
    bool record = false;       // a record at the tail of the record list
    bool skip = false;
};

Jxsl2DefinitionIndex* AliasIndex(Jxsl2BankIndexes& x, std::uint32_t word, Jxsl2SRWLock*& lock) {
    switch (word) {
    case kAliasWaves: lock = &x.definitionLock; return &x.waves;
    case kAliasRanges: lock = &x.definitionLock; return &x.ranges;
    case kAliasSounds: lock = &x.definitionLock; return &x.sounds;
    case kAliasEffects: lock = &x.effectDefinitionLock; return &x.effects;
    case kAliasPresets: lock = &x.effectDefinitionLock; return &x.presets;
    case kAliasGroups: lock = nullptr; return &x.groups;
    default: return nullptr;
    }
}

SPlan PlanFor(Jxsl2BankIndexes& x, std::uint32_t package, const SChunk& c) {
    SPlan plan;
    switch (c.Kind()) {
    case kSoundDefinition: case kVariantSoundDefinition: case kSoundSwitch: case kDirectSoundDefinition:
        if (package != kSoundDefinitionPackage) break;
        plan = {&x.sounds, &x.definitionLock, c.Word(8)};
        return plan;
    case kPlayerTemplate: {
        if (package != kSoundDefinitionPackage) break;
        const std::uint32_t family = (c.Word(12) >> 16) & 0xF;
        if (family > 1) break;
        plan = {family == 0 ? &x.sfxTemplates : &x.strTemplates, &x.definitionLock, c.Word(8)};
        return plan;
    }
    case kAliasTable: {
        if (package != kAssetPackage) break;
        plan.index = AliasIndex(x, c.Word(8), plan.lock);
        if (plan.index == nullptr) break;
        plan.alias = true;
        return plan;
    }
    case kPresetA: case kPresetB:
        if (package == kSoundDefinitionPackage) break;
        plan = {&x.presets, &x.effectDefinitionLock, c.Word(12)};
        return plan;
    case kWaveA: case kWaveB:
        if (package != kAssetPackage) break;
        plan = {&x.waves, &x.definitionLock, c.Word(8), 2 * c.Word(12)};
        return plan;
    case kEffectSingle:
        if (package == kSoundDefinitionPackage) break;
        plan = {&x.effects, &x.effectDefinitionLock, c.Word(8), 1};
        return plan;
    case kEffectMultiA: case kEffectMultiB:
        if (package == kSoundDefinitionPackage) break;
        plan = {&x.effects, &x.effectDefinitionLock, c.Word(8), c.Word(32) + 1};
        return plan;
    case kRangeRecord:
        if (package != kAssetPackage) break;
        plan = {&x.ranges, &x.definitionLock, c.Word(12)};
        return plan;
    case kRecordListEntry:
        if (package != kAssetPackage) break;
        plan.lock = &x.definitionLock;
        plan.record = true;
        return plan;
    case kGroupDefinition:
        if (package != kAssetPackage) break;
        plan = {&x.groups, &x.groupLock, c.Word(12)};
        return plan;
    default: break;
    }
    plan.skip = true;
    return plan;
}

std::uint32_t NodeRoom(const SPlan& plan) {
    if (plan.skip) return 0;
    if (plan.alias || plan.record) return static_cast<std::uint32_t>(AlignUp(sizeof(Jxsl2ChunkRecord), 8));
    return static_cast<std::uint32_t>(AlignUp(sizeof(Jxsl2DefinitionNode) + plan.extra, 8));
}

// Walks the chunks from 64 while a whole head lies before `end`. A kind of 0 ends the walk;
// a chunk shorter than its head, or one that runs past `end`, stops it with -53.
template <typename Visit>
std::int32_t WalkChunks(const std::byte* data, std::uint32_t end, Visit&& visit) {
    std::uint32_t at = kHeaderSize;
    while (static_cast<std::uint64_t>(at) + 8 < end) {
        SChunk chunk{data + at, U32(data + at + 4)};
        if (chunk.Kind() == 0) break;
        if (chunk.size < 8 || chunk.size > end - at) return -53;
        if (const std::int32_t r = visit(chunk); r != 0) return r;
        at += chunk.size;
    }
    return 0;
}

std::int32_t CheckHeader(const std::byte* data, std::uint32_t size, std::uint32_t& end) {
    if (data == nullptr || size < kHeaderSize || std::memcmp(data, "JXSR", 4) != 0) return -52;
    std::int16_t version = 0;
    std::memcpy(&version, data + 8, 2);
    if (version != 1) return -54;
    std::uint16_t platform = 0;
    std::memcpy(&platform, data + 10, 2);
    if (platform != kPlatformCode) return -52;
    end = std::min(U32(data + 24), size);
    if (end < U32(data + 28)) return -52;
    // A key longer than the header's room runs into the chunks; it must still lie in the file.
    const std::uint8_t keyLength = static_cast<std::uint8_t>(data[32]);
    if (keyLength >= 4 && keyLength <= 56 && 33u + keyLength > end) return -52;
    return 0;
}

// The first pass: checks every chunk and sums the room of its node.
std::int32_t FirstPass(Jxsl2BankIndexes& x, const std::byte* data, std::uint32_t end, std::uint32_t& room,
                       std::uint32_t& nodes) {
    const std::uint32_t package = U32(data + 4);
    room = 0;
    nodes = 0;
    return WalkChunks(data, end, [&](const SChunk& c) -> std::int32_t {
        const std::uint32_t minimum = MinimumSize(package, c.Kind());
        if (minimum == 0) return 0;
        if (c.size < minimum || !CheckTables(c)) return -53;
        const SPlan plan = PlanFor(x, package, c);
        const std::uint32_t need = NodeRoom(plan);
        if (need == 0) return 0;
        if (room > 0x7FFFFFFFu - need - sizeof(SEntry)) return -53;
        room += need + static_cast<std::uint32_t>(sizeof(SEntry));
        ++nodes;
        return 0;
    });
}

void Exclusive(Jxsl2SRWLock* lock) {
    if (lock != nullptr) lock->AcquireExclusive();
}
void Release(Jxsl2SRWLock* lock) {
    if (lock != nullptr) lock->ReleaseExclusive();
}

// Enters `node` under its hash: an aux bank's node goes first, others at the end of the chain.
void InsertWithPrecedence(Jxsl2DefinitionIndex& index, Jxsl2DefinitionNode* node, bool aux) {
    auto* head = reinterpret_cast<Jxsl2DefinitionNode*>(index.tree.Find(node->tree.key));
    if (head == nullptr) {
        index.tree.Insert(&node->tree);
    } else if (aux) {
        index.tree.Remove(&head->tree);
        node->nextSameHash = head;
        index.tree.Insert(&node->tree);
    } else {
        while (head->nextSameHash != nullptr) head = head->nextSameHash;
        head->nextSameHash = node;
    }
}

void RemoveNode(Jxsl2DefinitionIndex& index, Jxsl2DefinitionNode* node) {
    auto* head = reinterpret_cast<Jxsl2DefinitionNode*>(index.tree.Find(node->tree.key));
    if (head == node) {
        index.tree.Remove(&node->tree);
        if (node->nextSameHash != nullptr) index.tree.Insert(&node->nextSameHash->tree);
    } else {
        for (Jxsl2DefinitionNode* at = head; at != nullptr; at = at->nextSameHash) {
            if (at->nextSameHash == node) {
                at->nextSameHash = node->nextSameHash;
                break;
            }
        }
    }
    node->nextSameHash = nullptr;
}

void FillWave(const Jxsl2BankIndexes& x, const SChunk& c, Jxsl2DefinitionNode* node) {
    const Jxsl2ConfigurationLookup& config = x.configuration;
    for (std::uint32_t i = 0; i < c.Word(28) && config.categoryIndex != nullptr; ++i) {
        float gain = 1.0f;
        const std::int32_t index = config.categoryIndex(config.user, U32(c.at + c.Word(32) + 4 * i), &gain);
        if (index < 0) continue;
        node->categoryMask |= 1u << (static_cast<std::uint32_t>(index) % 32);
        node->volumeProduct *= gain;
    }
    if (c.Kind() != kWaveB || config.levelRuleIndex == nullptr) return;
    for (std::uint32_t i = 0; i < c.Word(44); ++i) {
        const std::int32_t index = config.levelRuleIndex(config.user, U32(c.at + c.Word(48) + 4 * i));
        if (index >= 0) node->levelRuleMask |= 1u << (static_cast<std::uint32_t>(index) % 32);
    }
}

void FillEffect(const Jxsl2BankIndexes& x, const SChunk& c, Jxsl2DefinitionNode* node) {
    for (std::uint32_t slot = 0; slot < node->busCount; ++slot) {
        // Slot 0 names the bus of the id at 12; the others the ids of the chunk's list after 36.
        std::uint32_t id = 0;
        if (slot == 0) {
            id = c.Word(12);
        } else if (Jxsl2FitsIn(36, slot, 4, c.size)) {
            id = c.Word(36 + 4 * (slot - 1));
        }
        node->busSlots[slot] = 255;
        for (std::uint32_t b = 0; b < x.busCount && x.busIds != nullptr; ++b) {
            if (x.busIds[b] == id) {
                node->busSlots[slot] = static_cast<std::uint8_t>(b);
                break;
            }
        }
    }
}

} // namespace bank_registration

bool Jxsl2IsVariationChunk(std::uint32_t kind) {
    switch (kind) {
    case 0x0bdc8302u: case 0x29feb963u: case 0x4820efc4u: case 0x562fc4b9u: case 0xedba4ca1u:
    case 0x03260199u: case 0x51d25082u: case 0x53cfdf9au: case 0x61d24597u: case 0xb27c2398u:
        return true;
    default: return false;
    }
}

Jxsl2Bank* Jxsl2Bank::Create(IJxsl2Allocator* allocator, void* owner, const void* data, std::uint32_t size) {
    if (allocator == nullptr || size > 0xFFFFFFFFu - sizeof(Jxsl2Bank) - 16) return nullptr;
    void* block = allocator->Alloc(static_cast<std::uint32_t>(sizeof(Jxsl2Bank) + 16 + size), 8, true, nullptr);
    if (block == nullptr) return nullptr;
    auto* bank = new (block) Jxsl2Bank();
    bank->owner = owner;
    bank->link.bank = bank;
    bank->allocator = allocator;
    bank->data = reinterpret_cast<std::byte*>(
        bank_registration::AlignUp(reinterpret_cast<std::uintptr_t>(block) + sizeof(Jxsl2Bank), 16));
    bank->size = size;
    if (data != nullptr && size != 0) std::memcpy(bank->data, data, size);
    bank->flags = kJxsl2BankLoaded;
    return bank;
}

void Jxsl2Bank::Destroy(Jxsl2Bank* bank) {
    if (bank == nullptr) return;
    IJxsl2Allocator* allocator = bank->allocator;
    bank->~Jxsl2Bank();
    allocator->Free(bank);
}

std::int32_t Jxsl2CheckDefinitionChunks(const std::byte* data, std::uint32_t end) {
    using namespace bank_registration;
    return WalkChunks(data, end, [&](const SChunk& c) -> std::int32_t {
        const std::uint32_t minimum = MinimumSize(kSoundDefinitionPackage, c.Kind());
        if (minimum == 0) return 0;
        return c.size < minimum || !CheckTables(c) ? -53 : 0;
    });
}

std::int32_t CheckBankFile(const std::byte* data, std::uint32_t size) {
    using namespace bank_registration;
    std::uint32_t end = 0;
    if (const std::int32_t r = CheckHeader(data, size, end); r != 0) return r;
    Jxsl2BankIndexes scratch;
    std::uint32_t room = 0;
    std::uint32_t nodes = 0;
    return FirstPass(scratch, data, end, room, nodes);
}

std::int32_t RegisterBankContents(Jxsl2BankIndexes& x, Jxsl2Bank* bank, IJxsl2Allocator* allocator) {
    using namespace bank_registration;
    if (bank == nullptr) return -4;
    const std::byte* data = bank->data;
    std::uint32_t end = 0;
    if (const std::int32_t r = CheckHeader(data, bank->size, end); r != 0) return r;
    std::uint32_t room = 0;
    std::uint32_t nodes = 0;
    // Every check comes before the first change.
    if (const std::int32_t r = FirstPass(x, data, end, room, nodes); r != 0) return r;
    x.configWord = U32(data + 12);
    const std::uint8_t keyLength = static_cast<std::uint8_t>(data[32]);
    if (keyLength >= 4 && keyLength <= 56) {
        bank->keyLength = keyLength;
        std::memcpy(bank->key, data + 33, keyLength);
    }
    if (nodes == 0) return 0;
    if (allocator == nullptr) return -51;
    const std::uint32_t total = room + 16;
    void* block = allocator->Alloc(total, 8, true, nullptr);
    if (block == nullptr) return -51;
    std::memset(block, 0, total);
    auto* registration = static_cast<SRegistration*>(block);
    std::uintptr_t cursor = AlignUp(reinterpret_cast<std::uintptr_t>(registration->Entries() + nodes), 8);
    const std::uint32_t package = U32(data + 4);
    const bool aux = (bank->flags & kJxsl2BankAux) != 0;
    WalkChunks(data, end, [&](const SChunk& c) -> std::int32_t {
        if (MinimumSize(package, c.Kind()) == 0) return 0;
        const SPlan plan = PlanFor(x, package, c);
        if (plan.skip) return 0;
        SEntry& entry = registration->Entries()[registration->count];
        if (plan.alias || plan.record) {
            auto* record = new (reinterpret_cast<void*>(cursor)) Jxsl2ChunkRecord();
            record->chunk = c.at;
            record->bank = bank;
            Exclusive(plan.lock);
            if (plan.alias) {
                plan.index->aliases.Prepend(&record->link);
            } else {
                x.records.Append(&record->link);
            }
            Release(plan.lock);
            entry = {plan.index, plan.lock, record, plan.alias};
        } else {
            auto* node = new (reinterpret_cast<void*>(cursor)) Jxsl2DefinitionNode();
            node->tree.key = plan.key;
            node->data = c.at;
            node->size = c.size;
            node->bank = bank;
            node->aux = aux;
            if (plan.index == &x.waves) FillWave(x, c, node);
            if (plan.index == &x.effects) {
                node->busCount = plan.extra;
                node->busSlots = reinterpret_cast<std::uint8_t*>(node + 1);
                FillEffect(x, c, node);
            }
            node->references.fetch_add(1, std::memory_order_relaxed);
            Exclusive(plan.lock);
            const bool skipGroup = plan.index == &x.groups && plan.index->tree.Find(plan.key) != nullptr;
            if (!skipGroup) InsertWithPrecedence(*plan.index, node, aux);
            Release(plan.lock);
            if (skipGroup) {
                node->~Jxsl2DefinitionNode();
                cursor += NodeRoom(plan);
                return 0;
            }
            entry = {plan.index, plan.lock, node, false};
        }
        ++registration->count;
        cursor += NodeRoom(plan);
        return 0;
    });
    bank->registration = block;
    bank->registrationSize = total;
    bank->registrationAllocator = allocator;
    return 0;
}

void UnregisterBankContents(Jxsl2BankIndexes& x, Jxsl2Bank* bank) {
    using namespace bank_registration;
    if (bank == nullptr || bank->registration == nullptr) return;
    auto* registration = static_cast<SRegistration*>(bank->registration);
    for (std::uint32_t i = registration->count; i-- > 0;) {
        SEntry& entry = registration->Entries()[i];
        Exclusive(entry.lock);
        if (entry.index == nullptr) {
            x.records.Unlink(&static_cast<Jxsl2ChunkRecord*>(entry.node)->link);
        } else if (entry.alias) {
            entry.index->aliases.Unlink(&static_cast<Jxsl2ChunkRecord*>(entry.node)->link);
        } else {
            auto* node = static_cast<Jxsl2DefinitionNode*>(entry.node);
            RemoveNode(*entry.index, node);
            node->~Jxsl2DefinitionNode();
        }
        Release(entry.lock);
    }
    bank->registrationAllocator->Free(bank->registration);
    bank->registration = nullptr;
    bank->registrationSize = 0;
    bank->flags &= ~kJxsl2BankRegistered;
}

namespace bank_registration {

// The bank-chain preference: among the nodes of one hash, the first owned by a bank of the
// found node's chain that comes before the found node's own bank.
Jxsl2DefinitionNode* PreferChain(Jxsl2DefinitionNode* found) {
    const Jxsl2Bank* own = found->bank;
    if (own == nullptr || (own->chainParent == nullptr && own->chainNext == nullptr)) return found;
    const Jxsl2Bank* top = own;
    for (int guard = 0; top->chainParent != nullptr && guard < 4096; ++guard) top = top->chainParent;
    for (const Jxsl2Bank* b = top; b != nullptr && b != own; b = b->chainNext) {
        for (Jxsl2DefinitionNode* n = found; n != nullptr; n = n->nextSameHash) {
            if (n->bank == b) return n;
        }
    }
    return found;
}

Jxsl2DefinitionNode* FirstInRange(Jxsl2DefinitionNode* head, const std::byte* start, const std::byte* end) {
    for (Jxsl2DefinitionNode* n = head; n != nullptr; n = n->nextSameHash) {
        if (start == nullptr || (n->data >= start && n->data < end)) return n;
    }
    return nullptr;
}

// One alias step: the first pair of the newest table whose `from` is `hash` decides.
std::uint32_t AliasTarget(const Jxsl2DefinitionIndex& index, std::uint32_t hash) {
    for (const Jxsl2ListLink* link = index.aliases.head; link != nullptr; link = link->next) {
        const std::byte* table = reinterpret_cast<const Jxsl2ChunkRecord*>(link)->chunk;
        const std::uint32_t count = U32(table + 12);
        const std::byte* pairs = table + U32(table + 16);
        for (std::uint32_t i = 0; i < count; ++i) {
            if (U32(pairs + 8 * i) != hash) continue;
            const std::uint32_t to = U32(pairs + 8 * i + 4);
            if (to != 0) return to;
            break; // a pair to 0 hides nothing: the next table decides
        }
    }
    return 0;
}

Jxsl2DefinitionNode* Lookup(const Jxsl2DefinitionIndex& index, std::uint32_t hash, const std::byte* start,
                            const std::byte* end) {
    auto* head = reinterpret_cast<Jxsl2DefinitionNode*>(index.tree.Find(hash));
    if (head == nullptr) {
        const std::uint32_t to = AliasTarget(index, hash);
        if (to == 0) return nullptr;
        head = reinterpret_cast<Jxsl2DefinitionNode*>(index.tree.Find(to));
        if (head == nullptr) return nullptr;
    }
    Jxsl2DefinitionNode* found = FirstInRange(head, start, end);
    return found != nullptr && start == nullptr ? PreferChain(found) : found;
}

} // namespace bank_registration

Jxsl2DefinitionNode* FindDefinition(const Jxsl2DefinitionIndex& index, std::uint32_t hash) {
    return bank_registration::Lookup(index, hash, nullptr, nullptr);
}

Jxsl2DefinitionNode* FindDefinitionInRange(const Jxsl2DefinitionIndex& index, std::uint32_t hash,
                                           const std::byte* start, const std::byte* end) {
    return bank_registration::Lookup(index, hash, start, end);
}

Jxsl2DefinitionNode* FindDefinitionInBank(const Jxsl2DefinitionIndex& index, std::uint32_t hash, const Jxsl2Bank* bank) {
    int guard = 0;
    for (const Jxsl2Bank* b = bank; b != nullptr && guard < 4096; b = b->chainNext, ++guard) {
        if (Jxsl2DefinitionNode* n = FindDefinitionInRange(index, hash, b->data, b->data + b->size)) return n;
    }
    return nullptr;
}

} // namespace quon
