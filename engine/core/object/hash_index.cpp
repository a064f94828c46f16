// Hash index build and search, the radix sort behind every build, and the packed word table.

#include "engine/core/object/hash_index.h"

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/services/core_services.h"

#include <cstring>
#include <memory>

namespace quon {

namespace {

constexpr std::uint32_t kMaxLevels = 1024;
constexpr SAllocTag kIndexTag{12393, 0, nullptr};

struct SGeometry {
    std::uint32_t levels = 0;
    std::uint64_t nodes = 0;
};

// Depth and node count for `capacity` keys; levels 0 when more than kMaxLevels would be needed.
SGeometry GeometryFor(std::uint32_t keysPerNode, std::uint32_t capacity) {
    const std::uint64_t fanout = keysPerNode - 1;
    std::uint64_t levelNodes = 1;
    std::uint64_t nodes = 0;
    for (std::uint32_t l = 1; l <= kMaxLevels; ++l) {
        nodes += levelNodes;
        if (keysPerNode * nodes >= capacity) return {l, nodes};
        levelNodes *= fanout;
    }
    return {};
}

// The stride of the level below one of stride `stride` (unsigned arithmetic, as the layout
// defines it; only used while a lower level exists).
std::uint32_t NextStride(std::uint32_t stride, std::uint32_t keysPerNode) {
    return (stride - keysPerNode - 1) / (keysPerNode - 1) + 1;
}

constexpr std::uint32_t kKeysPerNode = 16;

// Search for node sizes other than 64 bytes (none in use): the same walk, one key at a time.
std::uint32_t HashIndexFindAnyNode(const CHashIndex& index, std::uint32_t key) {
    const std::uint32_t B = index.keysPerNode;
    std::uint64_t base = 0;
    std::uint32_t stride = index.rootStride;
    std::uint64_t levelStart = 0;
    std::uint64_t levelNodes = 1;
    std::uint64_t nodeInLevel = 0;
    for (std::uint32_t level = 0; level < index.levels; ++level) {
        const std::uint32_t* node = index.tree + (levelStart + nodeInLevel) * B;
        std::uint32_t below = 0;
        while (below < B && node[below] < key) ++below;
        if (below < B && node[below] == key) return static_cast<std::uint32_t>(base + std::uint64_t{below} * stride);
        if (below == 0 || below == B) return kHashIndexAbsent;
        base += std::uint64_t{below - 1} * stride + 1;
        stride = NextStride(stride, B);
        levelStart += levelNodes;
        levelNodes *= B - 1;
        nodeInLevel = nodeInLevel * (B - 1) + below - 1;
    }
    return kHashIndexAbsent;
}

} // namespace

void HashIndexSetup(CHashIndex& index, std::uint32_t nodeSize, std::uint32_t itemSize) {
    index = CHashIndex{};
    index.keysPerNode = (nodeSize / 4) & ~1u;
    index.itemsPerBlock = (nodeSize / itemSize) & ~1u;
    if (index.itemsPerBlock == 0) index.itemsPerBlock = 1;
    index.blockSize = nodeSize;
    index.itemSize = itemSize;
}

std::uint64_t HashIndexSizeFor(const CHashIndex& index, std::uint32_t capacity) {
    const SGeometry geometry = GeometryFor(index.keysPerNode, capacity);
    const std::uint64_t itemBlocks = (std::uint64_t{capacity} + index.itemsPerBlock - 1) / index.itemsPerBlock;
    return (geometry.nodes + itemBlocks) * index.blockSize;
}

void HashIndexInit(CHashIndex& index, std::uint32_t capacity, void* memory, std::uint64_t size) {
    if (memory != nullptr && size != 0) std::memset(memory, 0, size);
    const SGeometry geometry = GeometryFor(index.keysPerNode, capacity);
    const std::uint64_t slots = geometry.nodes * index.keysPerNode;
    index.tree = static_cast<std::uint32_t*>(memory);
    index.items = static_cast<std::uint8_t*>(memory) + geometry.nodes * index.blockSize;
    index.count = 0;
    index.capacity = capacity;
    index.levels = geometry.levels;
    index.rootStride = geometry.levels == 0
                           ? 0
                           : static_cast<std::uint32_t>((slots - index.keysPerNode) / (index.keysPerNode - 1) + 1);
}

std::uint32_t HashIndexBuild(CHashIndex& index) {
    index.capacity = index.count;
    const std::uint32_t count = index.count;
    const std::uint32_t B = index.keysPerNode;
    if (index.tree == nullptr || B == 0) return index.levels;
    auto* keys = reinterpret_cast<std::uint32_t*>(index.items);

    if (count > 1) {
        // Scratch from the engine services' allocator when they exist; the heap otherwise.
        jxgl::CCoreServices* services = jxgl::EngineServices();
        jxgl::IMemoryAllocator* allocator = services != nullptr ? services->GetAllocator() : nullptr;
        std::uint32_t* scratch = nullptr;
        std::unique_ptr<std::uint32_t[]> fallback;
        if (allocator != nullptr) {
            scratch = static_cast<std::uint32_t*>(allocator->Allocate(std::uint64_t{count} * 4, kIndexTag));
        }
        if (scratch == nullptr) {
            fallback.reset(new std::uint32_t[count]);
            scratch = fallback.get();
        }
        RadixSortKeys(keys, scratch, count);
        if (fallback == nullptr) allocator->Free(scratch);
    }

    std::uint32_t* node = index.tree;
    std::uint32_t stride = index.rootStride;
    std::uint64_t levelNodes = 1;
    for (std::uint32_t level = 0; level < index.levels; ++level) {
        std::uint64_t d = level;
        for (std::uint64_t written = 1; written <= levelNodes; ++written) {
            for (std::uint32_t k = 0; k < B; ++k) {
                const std::uint64_t position = d + std::uint64_t{k} * stride;
                node[k] = position < count ? keys[position] : kHashIndexAbsent;
            }
            d += std::uint64_t{B - 1} * stride;
            std::uint64_t e = written;
            for (std::uint32_t r = 1; r <= level; ++r) {
                if (e % (B - 1) != 0) {
                    d += 2u * r;
                    break;
                }
                e /= B - 1;
            }
            node += B;
        }
        levelNodes *= B - 1;
        stride = NextStride(stride, B);
    }
    return index.levels;
}

std::uint32_t HashIndexFind(const CHashIndex& index, std::uint32_t key) {
    if (index.count == 0 || index.levels == 0) return kHashIndexAbsent;
    if (index.keysPerNode != kKeysPerNode) return HashIndexFindAnyNode(index, key);
    constexpr std::uint32_t B = kKeysPerNode;
    std::uint64_t base = 0;
    std::uint32_t stride = index.rootStride;
    // The node being searched, as an index into the node area: level start plus the node's
    // place in its level.
    std::uint64_t levelStart = 0;
    std::uint64_t levelNodes = 1;
    std::uint64_t nodeInLevel = 0;
    for (std::uint32_t level = 0; level < index.levels; ++level) {
        const std::uint32_t* node = index.tree + (levelStart + nodeInLevel) * B;
        // How many keys of the node are below `key`: a branch-free count over the 16 keys
        // that the compiler turns into vector compares (same answer as a halving search).
        std::uint32_t below = 0;
        for (std::uint32_t k = 0; k < kKeysPerNode; ++k) below += node[k] < key ? 1u : 0u;
        if (below < kKeysPerNode && node[below] == key) {
            return static_cast<std::uint32_t>(base + std::uint64_t{below} * stride);
        }
        // Below the first key or above the last: no child covers it.
        if (below == 0 || below == kKeysPerNode) return kHashIndexAbsent;
        const std::uint32_t j = below - 1;
        // node[j] < key < node[j + 1]: the child between them.
        base += std::uint64_t{j} * stride + 1;
        stride = NextStride(stride, B);
        levelStart += levelNodes;
        levelNodes *= B - 1;
        nodeInLevel = nodeInLevel * (B - 1) + j;
    }
    return kHashIndexAbsent;
}

std::uint32_t HashIndexKeyAt(const CHashIndex& index, std::uint32_t position) {
    if (position >= index.count || index.levels == 0) return kHashIndexAbsent;
    const std::uint32_t B = index.keysPerNode;
    std::uint64_t base = 0;
    std::uint32_t stride = index.rootStride;
    std::uint64_t levelStart = 0;
    std::uint64_t levelNodes = 1;
    std::uint64_t nodeInLevel = 0;
    for (std::uint32_t level = 0; level < index.levels; ++level) {
        const std::uint32_t* node = index.tree + (levelStart + nodeInLevel) * B;
        if (position < base) return kHashIndexAbsent;
        const std::uint64_t offset = position - base;
        const std::uint64_t j = offset / stride;
        if (offset % stride == 0 && j < B) return node[j];
        if (j + 1 >= B) return kHashIndexAbsent;
        base += j * stride + 1;
        stride = NextStride(stride, B);
        levelStart += levelNodes;
        levelNodes *= B - 1;
        nodeInLevel = nodeInLevel * (B - 1) + j;
    }
    return kHashIndexAbsent;
}

void CHashIndex::Init(std::uint32_t capacityKeys, void* memory, std::uint64_t size) {
    HashIndexInit(*this, capacityKeys, memory, size);
}

std::uint32_t CHashIndex::Build() { return HashIndexBuild(*this); }

std::uint32_t CHashIndex::Find(std::uint32_t key) const { return HashIndexFind(*this, key); }

bool RadixSortKeys(std::uint32_t* keys, std::uint32_t* scratch, std::uint32_t count) {
    if (scratch == nullptr) return false;
    std::uint32_t* from = keys;
    std::uint32_t* to = scratch;
    for (std::uint32_t shift = 0; shift < 32; shift += 8) {
        std::uint32_t counters[256] = {};
        for (std::uint32_t i = 0; i < count; ++i) ++counters[(from[i] >> shift) & 0xFF];
        std::uint32_t start = 0;
        for (std::uint32_t& counter : counters) {
            const std::uint32_t n = counter;
            counter = start;
            start += n;
        }
        for (std::uint32_t i = 0; i < count; ++i) to[counters[(from[i] >> shift) & 0xFF]++] = from[i];
        std::swap(from, to);
    }
    return true;  // four passes: the sorted keys are back in `keys`
}

namespace {

constexpr std::uint32_t kWordsPerGroup = 128;

std::uint32_t LeadingZeroBytes(std::uint64_t word) {
    std::uint32_t z = 0;
    while (z < 7 && (word >> (56 - 8 * z)) == 0) ++z;
    return z;
}

// Walks one group; `emit` receives each output byte. Answers the byte count.
template <typename Emit>
std::uint32_t PackGroup(const std::uint64_t* words, Emit emit) {
    std::uint32_t bytes = 0;
    for (std::uint32_t i = 0; i < kWordsPerGroup;) {
        const std::uint64_t word = words[i];
        if (word == 0) {
            std::uint32_t run = 1;
            while (i + run < kWordsPerGroup && words[i + run] == 0) ++run;
            emit(static_cast<std::uint8_t>(run - 1));
            ++bytes;
            i += run;
            continue;
        }
        const std::uint32_t z = LeadingZeroBytes(word);
        emit(static_cast<std::uint8_t>(0x80 | z));
        for (std::uint32_t b = z; b < 8; ++b) emit(static_cast<std::uint8_t>(word >> (56 - 8 * b)));
        bytes += 9 - z;
        ++i;
    }
    return bytes;
}

} // namespace

std::uint32_t PackedWordTableSize(std::uint32_t groupCount, const std::uint64_t* words) {
    std::uint32_t total = 0;
    for (std::uint32_t g = 0; g < groupCount; ++g) {
        total += PackGroup(words + std::uint64_t{g} * kWordsPerGroup, [](std::uint8_t) {});
    }
    return ((total + 3) & ~3u) + 4 * groupCount;
}

SPackedWordTable* PackWordTable(std::uint32_t groupCount, const std::uint64_t* words, void* output) {
    auto* table = static_cast<SPackedWordTable*>(output);
    table->wordCount = groupCount * kWordsPerGroup;
    table->offsets = reinterpret_cast<std::uint32_t*>(table + 1);
    table->stream = reinterpret_cast<std::uint8_t*>(table->offsets + groupCount);
    std::uint32_t length = 0;
    for (std::uint32_t g = 0; g < groupCount; ++g) {
        table->offsets[g] = length;
        length += PackGroup(words + std::uint64_t{g} * kWordsPerGroup,
                            [&, start = length](std::uint8_t byte) mutable { table->stream[start++] = byte; });
    }
    while (length % 4 != 0) table->stream[length++] = 0;
    return table;
}

std::uint64_t PackedWordAt(const SPackedWordTable& table, std::uint32_t index) {
    if (index >= table.wordCount) return 0;
    const std::uint8_t* p = table.stream + table.offsets[index / kWordsPerGroup];
    std::uint32_t word = index / kWordsPerGroup * kWordsPerGroup;
    for (;;) {
        const std::uint8_t marker = *p++;
        if ((marker & 0x80) == 0) {
            word += marker + 1u;
            if (index < word) return 0;
            continue;
        }
        const std::uint32_t z = marker & 7;
        std::uint64_t value = 0;
        for (std::uint32_t b = z; b < 8; ++b) value = (value << 8) | *p++;
        if (word == index) return value;
        ++word;
    }
}

} // namespace quon
