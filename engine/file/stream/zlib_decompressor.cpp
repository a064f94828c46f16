// The zlib block decompressor (see zlib_decompressor.h).

#include "engine/file/stream/zlib_decompressor.h"

#include "engine/core/base/byte_reader.h"
#include "engine/file/stream/input_stream.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace jxgl {

namespace {

// zlib's allocations taken one after another from the lent work memory behind the
// compressed bytes. Nothing is ever given back: the arena lives for one Decompress.
struct SWorkArena {
    uint8_t* next = nullptr;
    uint8_t* end = nullptr;
};

voidpf ArenaAllocate(voidpf opaque, uInt items, uInt size) {
    auto* arena = static_cast<SWorkArena*>(opaque);
    const uint64_t bytes = uint64_t(items) * uint64_t(size);
    const auto address = reinterpret_cast<uintptr_t>(arena->next);
    const uintptr_t aligned = (address + 15) & ~uintptr_t{15};
    const auto limit = reinterpret_cast<uintptr_t>(arena->end);
    if (aligned > limit || bytes > limit - aligned) return Z_NULL;  // touches no memory
    auto* block = reinterpret_cast<uint8_t*>(aligned);
    std::memset(block, 0, bytes);
    arena->next = block + bytes;
    return block;
}

void ArenaRelease(voidpf, voidpf) {}

}  // namespace

uint64_t CZlibDecompressor::GetWorkSize() {
    return static_cast<uint64_t>(static_cast<float>(m_blockSize) * 1.2f) + 10240;
}

bool CZlibDecompressor::Decompress(void* output, uint64_t& size, IInputStream& input,
                                   uint64_t& consumed, void* work, uint64_t workSize) {
    const uint64_t capacity = size;
    size = 0;
    consumed = 0;

    uint8_t word[4];
    consumed = input.ReadBytes(word, 0, 4);
    if (consumed < 4) return false;
    const uint32_t length = LoadU32(word);
    if (length == 0) return true;
    // The compressed bytes must fit the lent memory; a longer record is refused unread.
    if (work == nullptr || output == nullptr || length > workSize) return false;

    auto* area = static_cast<uint8_t*>(work);
    const uint64_t got = input.ReadBytes(area, 0, length);
    consumed += got;
    if (got < length) return false;

    SWorkArena arena{area + length, area + workSize};
    z_stream stream{};
    stream.next_in = area;
    stream.avail_in = length;
    stream.next_out = static_cast<Bytef*>(output);
    stream.avail_out = static_cast<uInt>(std::min<uint64_t>(capacity, UINT_MAX));
    stream.zalloc = &ArenaAllocate;
    stream.zfree = &ArenaRelease;
    stream.opaque = &arena;
    if (inflateInit(&stream) != Z_OK) return false;
    const int result = inflate(&stream, Z_FINISH);
    const uint64_t produced = stream.total_out;
    inflateEnd(&stream);
    if (result != Z_STREAM_END) return false;
    size = produced;
    return true;
}

int32_t CZlibDecompressor::SkipBlocks(int32_t count, IInputStream& input, uint64_t& consumed) {
    consumed = 0;
    if (count < 0) return 0;
    for (int32_t i = 0; i < count; ++i) {
        uint8_t word[4];
        const uint64_t got = input.ReadBytes(word, 0, 4);
        consumed += got;
        if (got < 4) return -i;
        const uint32_t length = LoadU32(word);
        const uint64_t skipped = input.Skip(length);
        consumed += skipped;
        if (skipped < length) return -i;
    }
    return count;
}

} // namespace jxgl
