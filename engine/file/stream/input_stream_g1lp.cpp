// The G1LP whole-file loader (see input_stream_g1lp.h).

#include "engine/file/stream/input_stream_g1lp.h"

#include "engine/core/base/byte_reader.h"
#include "engine/core/base/debug_print.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/file/stream/input_stream.h"
#include "engine/file/stream/input_stream_file.h"
#include "engine/file/stream/input_stream_memory.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace jxgl {

namespace {

constexpr SAllocTag kG1LPTag{28, 0, nullptr};
constexpr uint64_t kGrowthStart = uint64_t{1} << 20;

// Bytes the stream still holds, for the stream kinds that know it.
std::optional<uint64_t> KnownRemaining(IInputStream& stream) {
    if (auto* memory = dynamic_cast<CMemoryInputStream*>(&stream)) return memory->GetRemaining();
    if (auto* file = dynamic_cast<CFileInputStream*>(&stream)) {
        const uint64_t size = GetFileInputStreamSize(*file);
        const uint64_t position = GetFileInputStreamPosition(*file);
        return size > position ? size - position : 0;
    }
    return std::nullopt;
}

// Reads the body into a block that grows only as bytes arrive.
void* LoadGrowing(IInputStream& stream, IMemoryAllocator& allocator, uint64_t reserve,
                  const uint8_t* header, uint64_t total) {
    uint64_t capacity = std::min(total, kGrowthStart);
    auto* block = static_cast<uint8_t*>(allocator.AllocateAligned(reserve + capacity, 16, kG1LPTag));
    if (block == nullptr) return nullptr;
    std::memcpy(block + reserve, header, kG1LPHeaderSize);
    uint64_t filled = kG1LPHeaderSize;
    for (;;) {
        const uint64_t want = capacity - filled;
        const uint64_t got = stream.ReadBytes(block, reserve + filled, want);
        filled += got;
        if (got < want) {
            allocator.Free(block);
            return nullptr;
        }
        if (filled == total) return block;
        capacity = std::min(total, capacity * 2);
        void* grown = allocator.ReallocateAligned(block, reserve + capacity, 16, kG1LPTag);
        if (grown == nullptr) {
            allocator.Free(block);
            return nullptr;
        }
        block = static_cast<uint8_t*>(grown);
    }
}

}  // namespace

void* LoadG1LPFile(IInputStream& stream, IMemoryAllocator& allocator, uint64_t reserve) {
    uint8_t header[kG1LPHeaderSize];
    if (stream.ReadBytes(header, 0, kG1LPHeaderSize) != kG1LPHeaderSize) return nullptr;
    if (LoadU32(header) != kG1LPMagic || LoadU32(header + 4) < kG1LPMinimumVersion) return nullptr;
    const uint64_t total = LoadU32(header + 8);
    if (total < kG1LPHeaderSize) {
        DebugPrintf("G1LP: size word %llu is below the header; refused\n",
                    static_cast<unsigned long long>(total));
        return nullptr;
    }
    if (reserve > UINT64_MAX - total) return nullptr;
    const uint64_t body = total - kG1LPHeaderSize;
    const std::optional<uint64_t> remaining = KnownRemaining(stream);
    if (!remaining.has_value()) return LoadGrowing(stream, allocator, reserve, header, total);
    if (*remaining < body) {
        DebugPrintf("G1LP: size word %llu exceeds the %llu bytes present; refused\n",
                    static_cast<unsigned long long>(total),
                    static_cast<unsigned long long>(*remaining + kG1LPHeaderSize));
        return nullptr;
    }
    auto* block = static_cast<uint8_t*>(allocator.AllocateAligned(reserve + total, 16, kG1LPTag));
    if (block == nullptr) return nullptr;
    std::memcpy(block + reserve, header, kG1LPHeaderSize);
    if (stream.ReadBytes(block, reserve + kG1LPHeaderSize, body) < body) {
        allocator.Free(block);
        return nullptr;
    }
    return block;
}

} // namespace jxgl
