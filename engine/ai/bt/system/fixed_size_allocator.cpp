// The behaviour-tree system's fixed-size pools (see fixed_size_allocator.h).

#include "engine/ai/bt/system/fixed_size_allocator.h"

#include "engine/core/base/debug_print.h"
#include "engine/core/services/core_services.h"

#include <cstring>

namespace jxgl {

namespace fixed_size_allocator {

constexpr uint64_t kHeaderSize = 16;
constexpr uint64_t kFallbackMark = ~uint64_t{0};

struct BlockHeader {
    uint64_t size;
    uint64_t next;
};
static_assert(sizeof(BlockHeader) == kHeaderSize);

BlockHeader* HeaderOf(const void* address) {
    return reinterpret_cast<BlockHeader*>(reinterpret_cast<uintptr_t>(address) - kHeaderSize);
}

void* PayloadOf(BlockHeader* header) { return reinterpret_cast<uint8_t*>(header) + kHeaderSize; }

/// The lowest header address at or after `at` whose payload is a multiple of `alignment`.
uintptr_t PlaceHeader(uintptr_t at, uint64_t alignment) {
    if (alignment <= 1) return at;
    return ((at + kHeaderSize + alignment - 1) & ~uintptr_t(alignment - 1)) - kHeaderSize;
}

/// Storage bytes of a pool: (block size + 16 + H) x count + alignment, H the smallest multiple
/// of the alignment not below 16. False when the sum overflows.
bool StorageSize(const PoolSpec& spec, uint64_t* bytes) {
    const uint64_t alignment = uint64_t{1} << spec.alignmentExponent;
    const uint64_t gap = alignment < kHeaderSize ? kHeaderSize : alignment;
    uint64_t perBlock = 0;
    uint64_t total = 0;
    return !__builtin_add_overflow(spec.blockSize, kHeaderSize + gap, &perBlock) &&
           !__builtin_mul_overflow(perBlock, spec.blockCount, &total) &&
           !__builtin_add_overflow(total, alignment, bytes);
}

bool IsValidSpec(const PoolSpec& spec) {
    if (spec.alignmentExponent >= 63 || spec.blockSize == 0 || spec.blockCount == 0) return false;
    uint64_t bytes = 0;
    return spec.blockSize > (uint64_t{1} << spec.alignmentExponent) && StorageSize(spec, &bytes);
}

} // namespace fixed_size_allocator

using namespace fixed_size_allocator;

struct CFixedSizeAllocator::Pool {
    void* storage = nullptr;
    uint64_t blockSize = 0;
    uint64_t blockCount = 0;
    uint64_t alignment = 0;
    BlockHeader* head = nullptr;
    uint64_t usedCount = 0;
    uintptr_t first = 0;  // the first header; blocks lie in [first, end)
    uintptr_t end = 0;
};

const PoolSpec CFixedSizeAllocator::kDefaultPools[kDefaultPoolCount] = {
    {32, 1024, 4}, {64, 1536, 4}, {128, 512, 4}, {256, 256, 4}, {512, 128, 4}, {1024, 64, 4}, {4096, 32, 4},
};

bool CFixedSizeAllocator::Setup(const PoolSpec* table, int32_t count, IMemoryAllocator* parent, bool fallback) {
    if (m_pools != nullptr) return false;
    if (parent == nullptr && EngineServices() != nullptr) parent = EngineServices()->GetAllocator();
    if (parent == nullptr || table == nullptr || count <= 0) return false;
    for (int32_t i = 0; i < count; ++i) {
        if (!IsValidSpec(table[i])) return false;
    }
    m_parent = parent;
    m_pools = static_cast<Pool**>(parent->AllocateZeroed(sizeof(Pool*) * uint64_t(count), m_defaultTag));
    if (m_pools == nullptr) return false;
    for (int32_t i = 0; i < count; ++i) {
        void* record = parent->AllocateZeroed(sizeof(Pool), m_defaultTag);
        if (record == nullptr) {
            ReleasePools(i);
            return false;
        }
        m_pools[i] = new (record) Pool;
    }
    m_poolCount = count;
    for (int32_t i = 0; i < count; ++i) {
        uint64_t bytes = 0;
        StorageSize(table[i], &bytes);
        void* storage = parent->Allocate(bytes, m_defaultTag);
        if (storage == nullptr ||
            !SetupPool(*m_pools[i], storage, table[i].blockSize, table[i].blockCount, table[i].alignmentExponent)) {
            if (storage != nullptr) parent->Free(storage);
            ReleasePools(count);
            return false;
        }
    }
    m_fallback = fallback;
    return true;
}

bool CFixedSizeAllocator::SetupPool(Pool& pool, void* storage, uint64_t blockSize, uint64_t blockCount,
                                    uint32_t alignmentExponent) {
    const uint64_t alignment = uint64_t{1} << alignmentExponent;
    if (storage == nullptr || blockSize == 0 || alignment >= blockSize) return false;
    pool.storage = storage;
    pool.blockSize = blockSize;
    pool.blockCount = blockCount;
    pool.alignment = alignment;
    pool.usedCount = 0;
    uintptr_t header = PlaceHeader(reinterpret_cast<uintptr_t>(storage), alignment);
    pool.first = header;
    for (uint64_t i = 0; i < blockCount; ++i) {
        const uintptr_t next = PlaceHeader(header + kHeaderSize + blockSize, alignment);
        BlockHeader* block = reinterpret_cast<BlockHeader*>(header);
        block->size = blockSize;
        block->next = i + 1 < blockCount ? uint64_t(next) : 0;
        header = next;
    }
    pool.end = header;
    pool.head = reinterpret_cast<BlockHeader*>(pool.first);
    return true;
}

void CFixedSizeAllocator::ReleasePools(int32_t count) {
    if (m_parent == nullptr || m_pools == nullptr) return;
    for (int32_t i = 0; i < count; ++i) {
        if (m_pools[i] == nullptr) continue;
        if (m_pools[i]->storage != nullptr) m_parent->Free(m_pools[i]->storage);
        m_pools[i]->~Pool();
        m_parent->Free(m_pools[i]);
    }
    m_parent->Free(m_pools);
    m_pools = nullptr;
    m_poolCount = 0;
}

void CFixedSizeAllocator::Release() { ReleasePools(m_poolCount); }

void CFixedSizeAllocator::Dump() const {
    DebugPrintf("----- Dump FixedSizeAllocator -----\n");
    for (int32_t i = 0; i < m_poolCount; ++i) {
        const Pool& pool = *m_pools[i];
        DebugPrintf(" + BlockSize[%d] Alignment[%d], Use[%d/%d]\n", int(pool.blockSize), int(pool.alignment),
                    int(pool.usedCount), int(pool.blockCount));
    }
}

uint64_t CFixedSizeAllocator::GetPoolUsedCount(int32_t index) const {
    return index >= 0 && index < m_poolCount ? m_pools[index]->usedCount : 0;
}

uint64_t CFixedSizeAllocator::GetPoolBlockSize(int32_t index) const {
    return index >= 0 && index < m_poolCount ? m_pools[index]->blockSize : 0;
}

bool CFixedSizeAllocator::IsPoolBlock(int32_t index, const void* address) const {
    if (index < 0 || index >= m_poolCount || address == nullptr) return false;
    const uintptr_t header = reinterpret_cast<uintptr_t>(HeaderOf(address));
    return header >= m_pools[index]->first && header < m_pools[index]->end;
}

void* CFixedSizeAllocator::TakeBlock(uint64_t size, uint64_t alignment, bool aligned, const SAllocTag& tag) {
    const bool powerOfTwo = alignment != 0 && (alignment & (alignment - 1)) == 0;
    if (aligned && !powerOfTwo) return nullptr;  // no pool and no parent can honour it
    for (int32_t i = 0; i < m_poolCount; ++i) {
        Pool& pool = *m_pools[i];
        if (pool.blockSize < size || pool.head == nullptr) continue;
        if (aligned && (pool.alignment <= 1 || pool.alignment < alignment)) continue;
        BlockHeader* block = pool.head;
        pool.head = reinterpret_cast<BlockHeader*>(uintptr_t(block->next));
        block->next = uint64_t(i);  // names the pool while handed out
        ++pool.usedCount;
        return PayloadOf(block);
    }
    if (!m_fallback || m_parent == nullptr || size > ~uint64_t{0} - kHeaderSize) return nullptr;
    void* raw = aligned ? m_parent->AllocateAligned(size + kHeaderSize, alignment, tag)
                        : m_parent->Allocate(size + kHeaderSize, tag);
    if (raw == nullptr) return nullptr;
    BlockHeader* header = static_cast<BlockHeader*>(raw);
    header->size = size;
    header->next = kFallbackMark;
    return PayloadOf(header);
}

void* CFixedSizeAllocator::Allocate(uint64_t size, const SAllocTag& tag) { return TakeBlock(size, 0, false, tag); }

void* CFixedSizeAllocator::AllocateAligned(uint64_t size, uint64_t alignment, const SAllocTag& tag) {
    return TakeBlock(size, alignment, true, tag);
}

// A handed-out pool block names its pool in its next word; the pool must also hold its
// header and have the block size its size word names. A fallback block (next word all ones)
// belongs to none.
CFixedSizeAllocator::Pool* CFixedSizeAllocator::FindPool(const void* header) {
    const BlockHeader* block = static_cast<const BlockHeader*>(header);
    if (block->next >= uint64_t(m_poolCount)) return nullptr;  // also the fallback mark
    Pool& pool = *m_pools[block->next];
    const uintptr_t at = reinterpret_cast<uintptr_t>(header);
    return pool.blockSize == block->size && at >= pool.first && at < pool.end ? &pool : nullptr;
}

void CFixedSizeAllocator::Free(void* address) {
    if (address == nullptr) return;
    BlockHeader* header = HeaderOf(address);
    if (header->next == kFallbackMark) {
        if (m_fallback && m_parent != nullptr) m_parent->Free(header);
        return;
    }
    if (Pool* pool = FindPool(header)) {
        header->next = uint64_t(reinterpret_cast<uintptr_t>(pool->head));
        pool->head = header;
        --pool->usedCount;
    }
    // Anything else is no block handed out here (a pool block freed twice): left alone.
}

void* CFixedSizeAllocator::Reallocate(void* address, uint64_t size, const SAllocTag& tag) {
    if (address == nullptr) return Allocate(size, tag);
    const BlockHeader* header = HeaderOf(address);
    if (header->size >= size) return address;
    void* moved = Allocate(size, tag);
    if (moved == nullptr) return nullptr;
    std::memcpy(moved, address, header->size);
    Free(address);
    return moved;
}

uint64_t CFixedSizeAllocator::GetBlockSize(const void* address) {
    return address != nullptr ? HeaderOf(address)->size : 0;
}

} // namespace jxgl
