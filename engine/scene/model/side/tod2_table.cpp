// The TOD2 table reader.

#include "engine/scene/model/side/tod2_table.h"

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/services/core_services.h"
#include "engine/file/stream/input_stream.h"

#include <cstring>
#include <new>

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
    const uint64_t offsetBytes = uint64_t{count} * 4u;
    const uint64_t padding = (16u - (32u + offsetBytes) % 16u) % 16u;
    const uint64_t dataBytes = uint64_t{end - base} * 16u;
    // One block: the object, the entry pointers, then the data (16-byte aligned).
    const uint64_t pointersAt = (sizeof(CTod2Table) + 15u) & ~uint64_t{15};
    const uint64_t dataAt = (pointersAt + uint64_t{count} * sizeof(void*) + 15u) & ~uint64_t{15};
    if (dataBytes > (uint64_t{1} << 32) || offsetBytes > (uint64_t{1} << 30)) return nullptr;
    auto* block = static_cast<uint8_t*>(allocator->AllocateAligned(dataAt + dataBytes, 16, SAllocTag{7, 0, nullptr}));
    if (block == nullptr) return nullptr;
    auto** entries = reinterpret_cast<const uint8_t**>(block + pointersAt);
    uint8_t* data = block + dataAt;
    bool ok = true;
    for (uint32_t i = 0; i < count && ok; ++i) {
        uint32_t offset = 0;
        ok = stream->ReadBytes(&offset, 0, 4) == 4 && offset >= base && offset < end;
        if (ok) entries[i] = data + uint64_t{offset - base} * 16u;
    }
    ok = ok && stream->Skip(padding) == padding && stream->ReadBytes(data, 0, dataBytes) == dataBytes;
    if (!ok) {
        allocator->Free(block);
        return nullptr;
    }
    auto* table = new (block) CTod2Table(allocator, count, entries, data, dataBytes);
    table->IncrementRefCount();
    return table;
}

} // namespace jxgl
