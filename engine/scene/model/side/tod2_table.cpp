// The TOD2 table reader.

#include "engine/scene/model/side/tod2_table.h"

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/services/core_services.h"
#include "engine/file/stream/bounded_block_read.h"
#include "engine/file/stream/input_stream.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace jxgl {

void CTod2Table::OnFinalRelease() {
    IMemoryAllocator* heap = m_allocator;
    this->~CTod2Table();
    heap->Free(this);
}

CTod2Table* LoadTod2Table(IInputStream* stream, IMemoryAllocator* allocator) {
    if (stream == nullptr) return nullptr;
    if (allocator == nullptr && EngineServices() != nullptr) allocator = EngineServices()->GetAllocator();
    if (allocator == nullptr) return nullptr;
    uint32_t header[8] = {};
    if (stream->ReadBytes(header, 0, 32) != 32) return nullptr;
    const uint32_t end = header[2], base = header[3], count = header[7];
    if (header[0] != kTod2Magic || header[1] != kTod2Version || end < base) return nullptr;
    const uint64_t padding = (16u - (32u + uint64_t{count} * 4u) % 16u) % 16u;
    const uint64_t dataBytes = uint64_t{end - base} * 16u;
    // The offsets are read before anything is sized by them, in steps that grow only as the
    // stream delivers; the data then grows the same way, so forged counts cost no more than
    // the bytes really there.
    std::vector<uint32_t> offsets;
    constexpr uint32_t kOffsetStep = 16384;
    for (uint32_t done = 0; done < count;) {
        const uint32_t step = std::min(kOffsetStep, count - done);
        offsets.resize(uint64_t{done} + step);
        if (stream->ReadBytes(offsets.data() + done, 0, uint64_t{step} * 4u) != uint64_t{step} * 4u) return nullptr;
        done += step;
    }
    for (uint32_t offset : offsets) {
        if (offset < base || offset >= end) return nullptr;
    }
    if (stream->Skip(padding) != padding) return nullptr;
    // One block: the object, the entry pointers, then the data (16-byte aligned).
    const uint64_t pointersAt = (sizeof(CTod2Table) + 15u) & ~uint64_t{15};
    const uint64_t dataAt = (pointersAt + uint64_t{count} * sizeof(void*) + 15u) & ~uint64_t{15};
    auto* block = ReadIntoGrowingBlock(stream, allocator, SAllocTag{7, 0, nullptr}, dataAt, dataBytes, 0);
    if (block == nullptr) return nullptr;
    auto** entries = reinterpret_cast<const uint8_t**>(block + pointersAt);
    uint8_t* data = block + dataAt;
    for (uint32_t i = 0; i < count; ++i) entries[i] = data + uint64_t{offsets[i] - base} * 16u;
    auto* table = new (block) CTod2Table(allocator, count, entries, data, dataBytes);
    table->IncrementRefCount();
    return table;
}

} // namespace jxgl
