// Growing block reads (see bounded_block_read.h).

#include "engine/file/stream/bounded_block_read.h"

#include "engine/core/memory/memory_allocator.h"
#include "engine/file/stream/input_stream.h"

#include <algorithm>
#include <cstring>

namespace jxgl {

uint8_t* ReadIntoGrowingBlock(IInputStream* stream, IMemoryAllocator* allocator, const SAllocTag& tag, uint64_t head,
                              uint64_t length, uint64_t tail) {
    if (stream == nullptr || allocator == nullptr) return nullptr;
    constexpr uint64_t kLimit = uint64_t{1} << 62;
    if (head > kLimit || length > kLimit || tail > kLimit) return nullptr;
    uint8_t* block = nullptr;
    uint64_t have = 0;
    uint64_t capacity = std::min(length, kGrowingReadFirstStep);
    for (;;) {
        const uint64_t extra = capacity == length ? tail : 0;
        auto* grown = static_cast<uint8_t*>(allocator->AllocateAligned(head + capacity + extra, 16, tag));
        if (grown == nullptr) {
            if (block != nullptr) allocator->Free(block);
            return nullptr;
        }
        if (block != nullptr) {
            std::memcpy(grown + head, block + head, have);
            allocator->Free(block);
        }
        block = grown;
        const uint64_t want = capacity - have;
        if (want > 0 && stream->ReadBytes(block, head + have, want) != want) {
            allocator->Free(block);
            return nullptr;
        }
        have = capacity;
        if (have == length) return block;
        capacity = std::min(length, capacity * 2);
    }
}

} // namespace jxgl
