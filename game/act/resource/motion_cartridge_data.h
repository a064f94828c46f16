#pragma once
// Motion cartridges: one file of act motion data per action set (cartridge id 0..149, archive
// entry 731 + id), built into a CActMotionCartridgeData whose records all come from fixed
// pools, so the file image can be freed as soon as the build ends. Every build also consults
// the shared shot table (entries 727, 728) and the shared extension rules (729, 730).
//
//   SActMotionPools pools;  pools.Init(70);                 // start-up
//   SActSharedMotionSets shared;
//   LoadSharedShots(shared, pools, e727, n727, e728, n728);
//   LoadSharedRules(shared, pools, 0, e729, n729);  LoadSharedRules(shared, pools, 1, e730, n730);
//   CActMotionCartridgeData cartridge;  cartridge.Init();
//   if (BuildCartridge(cartridge, pools, shared, image, size, id, category)) { ... }
//   FreeCartridge(cartridge, pools);
//
// File layout (little-endian, offsets from the image start, all checked against the image):
// a 100-byte header of offsets and sizes, a count block, motion entries (48 bytes), shot
// records (224), sub-records A and B (32), extension records (48), per-motion parameters
// (32), shot variants (32), a motion key table (8- or 12-byte entries), motion links
// (6 bytes) and raw data (at most 196608 bytes). A malformed file is refused and whatever
// the build took goes back to the pools.

#include <cstddef>
#include <cstdint>

/// Record sizes of the file and the pools.
inline constexpr uint32_t kMotionEntrySize = 48;
inline constexpr uint32_t kShotRecordSize = 224;
inline constexpr uint32_t kSubRecordSize = 32;
inline constexpr uint32_t kExtensionRecordSize = 48;
inline constexpr uint32_t kMotionParamSize = 32;
inline constexpr uint32_t kShotVariantSize = 32;
inline constexpr uint32_t kMotionLinkFileSize = 6;
inline constexpr uint32_t kSharedRuleSize = 80;
inline constexpr uint32_t kRawDataBlockSize = 196608;
/// Limits of one cartridge.
inline constexpr uint32_t kCartridgeDescriptors = 600;
inline constexpr uint32_t kCartridgePointers = 25000;
inline constexpr uint32_t kCartridgeHeaderSize = 100;
/// Motion ids of 6000 and above name no motion.
inline constexpr int32_t kMotionIdLimit = 6000;
/// Limits of the shared sets.
inline constexpr uint32_t kSharedShotLimit = 100;
inline constexpr uint32_t kSharedRuleLimit = 2000;

/// One pool of fixed-size records threaded into a free list (a free record's first word
/// links to the next).
class CActRecordPool {
public:
    CActRecordPool() = default;
    ~CActRecordPool() { Free(); }
    CActRecordPool(const CActRecordPool&) = delete;
    CActRecordPool& operator=(const CActRecordPool&) = delete;

    /// `count` records of `size` bytes (rounded up to 16) from application heap 1.
    bool Init(uint32_t size, uint32_t count);
    void Free();
    /// A zeroed record, or none when the pool is empty.
    void* Take();
    /// Returns a record taken from this pool (none is ignored).
    void Give(void* record);
    uint32_t FreeCount() const { return m_free; }
    uint32_t Count() const { return m_count; }

private:
    uint8_t* m_memory = nullptr;
    void* m_head = nullptr;
    uint32_t m_size = 0;
    uint32_t m_count = 0;
    uint32_t m_free = 0;
};

/// The record pools of the motion resource manager, sized by the cartridge capacity C.
struct SActMotionPools {
    CActRecordPool entries;      ///< motion entries, 175 C
    CActRecordPool descriptors;  ///< SActMotionDesc, 175 C
    CActRecordPool shots;        ///< SActShotData, 128 C
    CActRecordPool subA;         ///< 80 C
    CActRecordPool subB;         ///< 55 C
    CActRecordPool extensions;   ///< 630 C
    CActRecordPool variants;     ///< 100 C
    CActRecordPool links;        ///< 10 C
    CActRecordPool rawBlocks;    ///< C
    CActRecordPool rules;        ///< shared rule records, 256 C
    /// Allocates every pool for `capacity` cartridges; false (all freed) when one fails.
    bool Init(uint32_t capacity);
    void Free();
};

/// A list or range over a base of pointers.
struct SActRecordList {
    void** base = nullptr;
    uint16_t capacity = 0;
    uint16_t count = 0;
};
struct SActRecordRange {
    void** base = nullptr;
    uint16_t start = 0;
    uint16_t count = 0;
};

struct SActMotionDesc;
struct SActRawDataBlock;

/// A shot record: the 224 file bytes, with the owner motion link rewritten to a descriptor
/// (bytes 24..31), and its variant range.
struct SActShotData {
    uint8_t bytes[kShotRecordSize];
    SActRecordRange variants;
    /// The owner motion (none when the record names none or is not animated).
    SActMotionDesc* OwnerMotion() const;
    /// The effect id at 18 (-1 none).
    int16_t EffectId() const;
};

/// A motion link: the target descriptor and the link's value.
struct SActMotionLink {
    SActMotionDesc* target = nullptr;
    int32_t value = 0;
};

/// The raw data of a cartridge: a pooled block, its 16-bit table (4 bytes in) and its data.
struct SActRawDataBlock {
    uint8_t* block = nullptr;
    const uint16_t* table = nullptr;
    const uint8_t* data = nullptr;
    uint32_t size = 0;
};

/// One motion of a built cartridge.
struct SActMotionDesc {
    int32_t motionId = -1;
    const void* mainAnimation = nullptr;
    const void* secondAnimation = nullptr;
    const uint8_t* entry = nullptr;  ///< the 48-byte motion entry
    const SActRawDataBlock* raw = nullptr;
    SActMotionDesc* baseMotion = nullptr;
    SActMotionDesc* secondMotion = nullptr;
    uint8_t inUse = 0;
    SActRecordRange shots;
    SActRecordRange subA;
    SActRecordRange subB;
    SActRecordRange extensions;  ///< over the extension reference list
    SActRecordRange links;
    int32_t params[8] = {};
    const void* animationItem = nullptr;
};

/// The shared sets every build consults.
struct SActSharedMotionSets {
    SActRecordList shots;     ///< up to 100 shared shot records
    SActRecordList variants;  ///< up to 100 shared shot variants
    /// Per category (0, 1) and placement bit (0 set, 1 clear): the rule records and the
    /// extension records copied from them.
    SActRecordList rules[2][2];
    SActRecordList ruleExtensions[2][2];
    void* storage[10] = {};  ///< the pointer arrays (owned)
};

/// One built cartridge (see the file comment).
class CActMotionCartridgeData {
public:
    CActMotionCartridgeData() = default;
    ~CActMotionCartridgeData();
    CActMotionCartridgeData(const CActMotionCartridgeData&) = delete;
    CActMotionCartridgeData& operator=(const CActMotionCartridgeData&) = delete;

    /// Allocates the pointer table (25000) and the descriptor table (600); false when either
    /// cannot be had.
    bool Init();

    SActRecordList motions;
    SActRecordList shots;
    SActRecordList subA;
    SActRecordList subB;
    SActRecordList extensionRefs;
    SActRecordList extensions;
    SActRecordList variants;
    SActRecordList links;
    SActRawDataBlock raw;
    void** pointerTable = nullptr;
    SActMotionDesc** descriptors = nullptr;
    int32_t motionCount = 0;
    uint8_t inUse = 0;
};

/// Builds `image` (cartridge id `id`, shared rule category 0, 1 or another value for none)
/// into `cartridge`. False for a malformed image, a full pool or list, or a cartridge in use:
/// everything taken is given back and the cartridge stays free.
bool BuildCartridge(CActMotionCartridgeData& cartridge, SActMotionPools& pools, const SActSharedMotionSets& shared,
                    const uint8_t* image, size_t size, int32_t id, int32_t category);
/// Gives every pooled record of the cartridge back and clears it.
void FreeCartridge(CActMotionCartridgeData& cartridge, SActMotionPools& pools);

/// Loads the shared shot table from the images of entries 727 and 728; false (no shot table
/// kept, the rules untouched) for more than 100 records or variants, a variant count past the
/// records, or a full pool.
bool LoadSharedShots(SActSharedMotionSets& shared, SActMotionPools& pools, const uint8_t* shots, size_t shotsSize,
                     const uint8_t* variants, size_t variantsSize);
/// Loads the rules of `category` (0 from entry 729, 1 from 730); false (none of that category
/// kept, the other sets untouched) for more than 2000 rules, a full pool or a category loaded.
bool LoadSharedRules(SActSharedMotionSets& shared, SActMotionPools& pools, int32_t category, const uint8_t* image,
                     size_t size);
/// Gives every shared record back and frees the arrays.
void FreeSharedSets(SActSharedMotionSets& shared, SActMotionPools& pools);
