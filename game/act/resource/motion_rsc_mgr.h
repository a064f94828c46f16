#pragma once
// The motion resource manager: turns loaded motion cartridge images into built cartridges
// (motion_cartridge_data.h), at most 70 at once, owns the record pools, the shared shot table
// and rules, and two motion heaps whose blocks hold what each build allocates. Requesters add
// a raw image to a slot of the manager's list, BuildPending builds every unbuilt slot, Remove
// releases a cartridge again.
//
//   CActMotionRscMgr manager;
//   manager.Init(70, 1 << 20);
//   manager.LoadSharedSets(e727, n727, e728, n728, e729, n729, e730, n730);
//   manager.AddSlot(image, size, 12);  manager.BuildPending();    // the image can go now
//   const CActMotionCartridgeData* cartridge = manager.Find(12);
//   manager.Remove(12);  while (manager.Compact(manager.HeapA())) {}
//   manager.Shutdown();
//
// Builds and releases run on one thread at a time (the main thread or the background-read
// thread); the manager takes no lock.

#include "game/act/resource/motion_cartridge_data.h"

#include <cstddef>
#include <cstdint>

class CLinkDataArchive;
struct CActCharaEditorRsc;

/// Archive entries of the shared shot table (shots, variants), of the two shared rule
/// categories, and of the first motion cartridge (cartridge c is entry 731 + c).
inline constexpr int32_t kSharedShotEntry = 727;
inline constexpr int32_t kSharedShotVariantEntry = 728;
inline constexpr int32_t kSharedRuleEntry0 = 729;
inline constexpr int32_t kSharedRuleEntry1 = 730;
inline constexpr int32_t kFirstMotionCartridgeEntry = 731;
/// Cartridge ids are 0..149.
inline constexpr int32_t kMotionCartridgeIdCount = 150;

/// A list of resources by id with a fixed number of slots. A slot holds the raw image until it
/// is built and the built object afterwards.
template <class T>
class CActRscListTmpl {
public:
    /// State bits of a slot: the raw size (bits 0..29), the keep bit, the built bit.
    static constexpr uint32_t kSizeMask = (1u << 30) - 1;
    static constexpr uint32_t kKeepBit = 1u << 30;
    static constexpr uint32_t kBuiltBit = 1u << 31;

    struct SSlot {
        void* data = nullptr;
        int32_t id = -1;
        int32_t second = -1;
        uint32_t state = 0;
    };

    CActRscListTmpl() = default;
    virtual ~CActRscListTmpl() { FreeList(); }
    CActRscListTmpl(const CActRscListTmpl&) = delete;
    CActRscListTmpl& operator=(const CActRscListTmpl&) = delete;

    /// Builds `image` of `size` bytes as resource `id`; none on failure.
    virtual T* Create(const void* image, uint32_t size, int32_t id) = 0;
    /// Releases a built resource.
    virtual void Release(T* data, int32_t id) = 0;
    /// Drops a raw image that was never built (slot index `slot`).
    virtual void Discard(void* image, int32_t slot) = 0;

    /// `capacity` free slots; false when they cannot be allocated (or capacity 0).
    bool InitList(uint16_t capacity);
    void FreeList();
    bool IsListInitialized() const { return (m_flags & 1) != 0; }

    /// The first free slot takes the raw image (keep bit preserved); -1 when the list is full
    /// or the size does not fit the state's 30 bits.
    int32_t AddSlot(void* image, uint32_t size, int32_t id);
    /// Builds every unbuilt slot; false when one build failed (that slot stays unbuilt).
    bool BuildPending();
    /// Releases (built) or discards (unbuilt) the slot of `id` and frees it; nothing for an id
    /// no slot holds.
    void Remove(int32_t id);
    /// Removes every used slot, in slot order.
    void RemoveAll();
    /// The built resource of `id`, or none.
    T* Find(int32_t id) const;
    uint16_t Capacity() const { return m_capacity; }
    uint16_t Count() const { return m_count; }
    const SSlot& Slot(uint32_t index) const { return *m_slots[index]; }

private:
    SSlot** m_slots = nullptr;
    uint16_t m_capacity = 0;
    uint16_t m_count = 0;
    uint32_t m_flags = 0;
};

/// A bump allocator over one heap block: what a cartridge build allocates from its block.
struct SActMotionBlockAllocator {
    uint8_t* base = nullptr;
    uint32_t size = 0;
    uint32_t used = 0;
    bool setUp = false;
    /// `bytes` rounded up to 16 from the block, or none when it does not fit.
    void* Allocate(uint32_t bytes);
};

/// The allocator of the cartridge being built (none outside a build).
SActMotionBlockAllocator* GetCurrentBuildAllocator();

/// A motion heap: one memory range cut into up to 160 blocks kept in address order; builds
/// take the free block at the end, releases free their block, compaction moves used blocks
/// down over free ones.
class CActMotionHeap {
public:
    static constexpr uint32_t kBlockCount = 160;
    enum EFlag : uint32_t {
        kBuilding = 1u << 0,
        kCompactionWanted = 1u << 1,
        kCompactionHeld = 1u << 2,
        kInitialized = 1u << 3,
    };
    struct SBlock {
        SActMotionBlockAllocator* owner = nullptr;  ///< none: free
        uint8_t* base = nullptr;
        int32_t id = -1;
        uint32_t size = 0;
    };
    /// Told the cartridge id and byte distance of every block compaction moves.
    using RelocationFunction = void (*)(int32_t id, ptrdiff_t distance);

    CActMotionHeap() = default;
    ~CActMotionHeap() { Shutdown(); }
    CActMotionHeap(const CActMotionHeap&) = delete;
    CActMotionHeap& operator=(const CActMotionHeap&) = delete;

    /// `size` rounded up to 32, one free block; false when the memory cannot be had.
    bool Init(uint32_t size);
    void Shutdown();
    bool IsInitialized() const { return (flags & kInitialized) != 0; }

    /// The last block of the ordered list, or none.
    SBlock* Tail();
    /// The tail block prepared for the build of cartridge `id` when it is free and larger
    /// than `size`; none otherwise.
    SBlock* TakeTail(int32_t id, uint32_t size);
    /// After the build: the allocator's unused end is cut off into a free block after it.
    void FinishBuild(SBlock* block);
    /// The block of cartridge `id`, or none.
    SBlock* FindBlock(int32_t id);
    /// Frees the block (its allocator reset) and asks for compaction.
    void FreeBlock(SBlock* block);
    /// One compaction step (at most three moves); true when a block moved.
    bool Compact();

    uint32_t OrderedCount() const { return m_orderedCount; }
    const SBlock& Ordered(uint32_t position) const { return m_blocks[m_ordered[position]]; }
    uint32_t Size() const { return m_size; }
    uint8_t* Base() const { return m_base; }
    uint32_t flags = 0;
    RelocationFunction relocate = nullptr;

private:
    void RemoveOrdered(uint32_t position);
    bool InsertOrdered(uint32_t position, uint16_t block);
    int32_t FreeRecord() const;

    uint8_t* m_base = nullptr;
    uint32_t m_size = 0;
    SActMotionBlockAllocator m_allocators[kBlockCount];
    SBlock m_blocks[kBlockCount];
    uint16_t m_ordered[kBlockCount] = {};
    uint32_t m_orderedCount = 0;
};

/// The motion resource manager (see the file comment).
class CActMotionRscMgr final : public CActRscListTmpl<CActMotionCartridgeData> {
public:
    static constexpr uint32_t kCapacity = 70;
    /// The shared rule category of cartridge `id` (0, 1, or another value for none).
    using CategoryFunction = int32_t (*)(int32_t id);

    CActMotionRscMgr() = default;
    ~CActMotionRscMgr() override { Shutdown(); }

    /// Slots, heap A of `heapSize` bytes, the pools and `capacity` cartridge records; false
    /// (nothing kept) when something cannot be had. Nothing for capacity 0.
    bool Init(uint32_t capacity, uint32_t heapSize);
    /// Loads the shared shot table (entries 727, 728) and rules (729, 730); false when one
    /// was refused (the others stay).
    bool LoadSharedSets(const uint8_t* shots, size_t shotsSize, const uint8_t* variants, size_t variantsSize,
                        const uint8_t* rules0, size_t rules0Size, const uint8_t* rules1, size_t rules1Size);
    /// The same four entries read from `archive`; false when the shot table is missing or
    /// cannot be read, or an entry is refused (the others stay). Empty variant and rule
    /// entries are none.
    bool LoadSharedSets(CLinkDataArchive* archive);
    /// Reads cartridge `id` (0..149) from `archive` (entry 731 + id), builds it through the
    /// list and frees the image. True when the cartridge is built afterwards (also when it was
    /// built already: nothing is read then); false for an empty, missing or damaged entry, a
    /// full list or no free record, and the slot is given back.
    bool LoadCartridge(CLinkDataArchive* archive, int32_t id);
    void Shutdown();
    bool IsInitialized() const { return m_records != nullptr; }

    CActMotionCartridgeData* Create(const void* image, uint32_t size, int32_t id) override;
    void Release(CActMotionCartridgeData* cartridge, int32_t id) override;
    /// The requester frees the image.
    void Discard(void*, int32_t) override {}

    /// The heap a build of `size` bytes goes to.
    CActMotionHeap& ChooseHeap(uint32_t size);
    /// One compaction step of `heap` while it wants compaction and is not held.
    bool Compact(CActMotionHeap& heap);

    /// The distinct effect ids (0..7999) of the shots of every motion of cartridge `id`, into
    /// `out` (room for `room`); answers how many.
    uint32_t CollectEffectIds(int32_t id, int16_t* out, uint32_t room) const;
    /// Marks the effects of cartridge `id` registered (once) or unregistered.
    bool RegisterEffects(int32_t id);
    bool UnregisterEffects(int32_t id);
    bool EffectsRegistered(int32_t id) const { return id >= 0 && id < 150 && m_effectsRegistered[id] != 0; }

    CActMotionHeap& HeapA() { return m_heapA; }
    CActMotionHeap& HeapB() { return m_heapB; }
    SActMotionPools& Pools() { return m_pools; }
    SActSharedMotionSets& Shared() { return m_shared; }
    CategoryFunction categoryOf = nullptr;

private:
    CActMotionHeap m_heapA;
    CActMotionHeap m_heapB;
    SActMotionPools m_pools;
    SActSharedMotionSets m_shared;
    CActMotionCartridgeData* m_records = nullptr;
    uint32_t m_recordCount = 0;
    uint8_t m_effectsRegistered[150] = {};
};
