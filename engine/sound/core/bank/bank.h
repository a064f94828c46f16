#pragma once
// Banks and their registration: a bank holds one resource file in memory; registering it
// enters its chunks, in place, into the definition indexes (trees keyed by name hash, each
// with a list of alias tables), so that sounds, waves, effects, presets, templates, range
// records and group definitions are found by name hash. Every offset and count a chunk holds
// is checked against the chunk before anything is inserted: a refused file leaves the
// indexes as they were.
//
//   Jxsl2BankIndexes indexes;                        // embedded in the manager
//   Jxsl2Bank* bank = Jxsl2Bank::Create(allocator, owner, data, size);
//   if (RegisterBankContents(indexes, bank, configAllocator) == 0) bank->flags |= kJxsl2BankRegistered;
//   const Jxsl2DefinitionNode* sound = FindDefinition(indexes.sounds, hash);
//   UnregisterBankContents(indexes, bank);
#include "engine/sound/core/allocator.h"
#include "engine/sound/core/object_tree.h"
#include "engine/sound/core/os_layer.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace quon {

class Jxsl2Bank;

/// `bankFlags` bits.
enum : std::uint32_t {
    kJxsl2BankLoaded = 1u << 0,
    kJxsl2BankRegistered = 1u << 1,
    kJxsl2BankBusy = 1u << 2,
    kJxsl2BankAux = 1u << 3,
};

/// One definition found in a registered bank.
struct Jxsl2DefinitionNode {
    Jxsl2TreeNode tree;                       // key: name hash
    Jxsl2DefinitionNode* nextSameHash = nullptr;
    const std::byte* data = nullptr;          // the chunk, inside the bank
    std::uint32_t size = 0;                   // the chunk's size
    Jxsl2Bank* bank = nullptr;                // null for range records
    std::atomic<std::uint32_t> references{0};
    // Waves: categories, their volume product and the level rules.
    std::uint32_t categoryMask = 0;
    float volumeProduct = 1.0f;
    std::uint32_t levelRuleMask = 0;
    bool aux = false;
    // Effects: bus slots (255 = no bus), behind the node.
    std::uint32_t busCount = 0;
    std::uint8_t* busSlots = nullptr;
};

/// A list record of an alias table or of the record list.
struct Jxsl2ChunkRecord {
    Jxsl2ListLink link;
    const std::byte* chunk = nullptr;
    Jxsl2Bank* bank = nullptr;
};

/// A definition index: the tree and the alias tables searched when it misses.
struct Jxsl2DefinitionIndex {
    Jxsl2Tree tree;
    Jxsl2List aliases; // of Jxsl2ChunkRecord, newest first
};

/// What wave registration asks of the configuration: a category's index and gain by id, a
/// level rule's index by id (-1: none).
struct Jxsl2ConfigurationLookup {
    std::int32_t (*categoryIndex)(void* user, std::uint32_t id, float* gain) = nullptr;
    std::int32_t (*levelRuleIndex)(void* user, std::uint32_t id) = nullptr;
    void* user = nullptr;
};

/// The manager's definition indexes and their locks.
struct Jxsl2BankIndexes {
    Jxsl2DefinitionIndex sounds;
    Jxsl2DefinitionIndex waves;
    Jxsl2DefinitionIndex effects;
    Jxsl2DefinitionIndex presets;
    Jxsl2DefinitionIndex ranges;
    Jxsl2DefinitionIndex groups;
    Jxsl2DefinitionIndex sfxTemplates;
    Jxsl2DefinitionIndex strTemplates;
    Jxsl2List records; // chunks of kind 0xb4043521
    Jxsl2SRWLock definitionLock;
    Jxsl2SRWLock effectDefinitionLock;
    Jxsl2SRWLock groupLock;
    /// The seed word of the last registered file.
    std::uint32_t configWord = 0;
    Jxsl2ConfigurationLookup configuration;
    /// Bus ids of the output graph, for the effect bus slots (none: every slot stays 255).
    const std::uint32_t* busIds = nullptr;
    std::uint32_t busCount = 0;
};

/// The link of a bank in the manager's bank list, with the way back to the bank.
struct Jxsl2BankLink : Jxsl2ListLink {
    Jxsl2Bank* bank = nullptr;
};

/// One resource file held in memory.
class Jxsl2Bank {
public:
    /// Allocates one block for the bank object and a 16-aligned copy of `size` bytes of `data`
    /// (flags 1, alignment 8); null when the allocator has no room. Loaded is set.
    static Jxsl2Bank* Create(IJxsl2Allocator* allocator, void* owner, const void* data, std::uint32_t size);
    /// Destroys the bank and gives its block back (the bank must be unregistered).
    static void Destroy(Jxsl2Bank* bank);

    Jxsl2BankLink link;                 // in the manager's bank list
    Jxsl2CriticalSectionLock lock;
    void* owner = nullptr;
    IJxsl2Allocator* allocator = nullptr;
    std::byte* data = nullptr;
    std::uint32_t size = 0;
    void* registration = nullptr;       // the block of index nodes
    std::uint32_t registrationSize = 0;
    IJxsl2Allocator* registrationAllocator = nullptr;
    std::uint32_t flags = 0;
    void* dataSource = nullptr;
    /// The wave cipher key of the header (schedule built by the wave readers).
    std::uint8_t keyLength = 0;
    std::uint8_t key[56] = {};
    Jxsl2Bank* chainParent = nullptr;
    Jxsl2Bank* chainNext = nullptr;
};

/// Registers the bank's chunks. 0; -4 null bank; -52 magic, platform or size; -53 a chunk (or
/// a table it names) that does not fit; -54 version; -51 no memory. Does not set Registered.
std::int32_t RegisterBankContents(Jxsl2BankIndexes& indexes, Jxsl2Bank* bank, IJxsl2Allocator* allocator);

/// Takes every node of `bank` out of the indexes and frees its registration memory.
void UnregisterBankContents(Jxsl2BankIndexes& indexes, Jxsl2Bank* bank);

/// Checks the file of a bank as registration does (0, -52, -53, -54) without changing anything.
std::int32_t CheckBankFile(const std::byte* data, std::uint32_t size);

/// The definition for `hash`: the tree first (preferring the earliest bank of a bank chain),
/// then one alias step through the index's alias tables. Null when none.
Jxsl2DefinitionNode* FindDefinition(const Jxsl2DefinitionIndex& index, std::uint32_t hash);
/// As FindDefinition, among nodes whose data lies in [start, end).
Jxsl2DefinitionNode* FindDefinitionInRange(const Jxsl2DefinitionIndex& index, std::uint32_t hash,
                                           const std::byte* start, const std::byte* end);
/// As FindDefinitionInRange over the bank's data, then each following bank of its chain.
Jxsl2DefinitionNode* FindDefinitionInBank(const Jxsl2DefinitionIndex& index, std::uint32_t hash, const Jxsl2Bank* bank);

} // namespace quon
