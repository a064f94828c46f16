// Decoding one compressed item of a packed data file.

#include "game/shared/packed_item.h"

#include "engine/core/memory/memory_allocator.h"
#include "engine/file/archive/chunked_entry.h"
#include "engine/file/archive/file_thread_context.h"
#include "engine/file/game/file_reader.h"
#include "engine/file/game/game_services.h"
#include "game/shared/data_file_index.h"

#include <memory>

bool DecodePackedItem(SPackedItem* out, CFileReader* reader, const SDataFileIndex* table, uint32_t index) {
    if (out == nullptr || reader == nullptr || table == nullptr || !reader->IsPackedFile()) return false;
    const uint32_t storedSize = GetDataFileEntrySize(table, index);
    const uint32_t fileOffset = GetDataFileEntryOffset(table, index);
    const uint8_t* held = GetDataFileEntryPointer(table, index);
    if (storedSize == 0 || held == nullptr) return false;
    // The header is read from what the table's block holds of the item, never past it.
    const uint64_t heldBytes = table->blockBytes - static_cast<uint64_t>(held - table->block);
    auto header = std::make_unique<SChunkedEntryHeader>();
    if (!ParseChunkedEntryHeader(held, heldBytes < storedSize ? heldBytes : storedSize, storedSize, *header)) {
        return false;
    }
    jxgl::IMemoryAllocator* heap = GameFileDataHeap();
    void* buffer = heap != nullptr ? heap->Allocate(header->totalSize, jxgl::SAllocTag{48, 0, nullptr}) : nullptr;
    if (buffer == nullptr) return false;
    if (!DecodeChunkedEntry(GetFileThreadContext(), buffer, header->totalSize, reader, fileOffset, storedSize)) {
        heap->Free(buffer);
        return false;
    }
    out->buffer = buffer;
    out->size = header->totalSize;
    return true;
}
