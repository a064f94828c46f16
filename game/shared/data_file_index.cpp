// Packed data files read through the game archive (see data_file_index.h).

#include "game/shared/data_file_index.h"

#include "engine/core/base/debug_print.h"
#include "engine/file/archive/link_data_archive.h"
#include "game/memory/app_memory_allocator.h"

#include <cstring>

namespace data_file_index {

constexpr SAllocTag kTag{kGameRequester, 0, nullptr};

uint32_t Swap(uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

/// Word `word` of the held block, or 0 when it lies outside it.
uint32_t Word(const SDataFileIndex* holder, uint64_t word) {
    if (holder == nullptr || holder->block == nullptr || (word + 1) * 4 > holder->blockBytes) return 0;
    uint32_t value;
    std::memcpy(&value, holder->block + word * 4, 4);
    return holder->bigEndian == 1 ? Swap(value) : value;
}

/// Whether entry `index` has its two words inside the block.
bool HasEntry(const SDataFileIndex* holder, uint32_t index) {
    if (index >= GetDataFileEntryCount(holder)) return false;
    const uint64_t word = holder->firstWord + uint64_t{index} * holder->wordsPerEntry;
    return (word + 2) * 4 <= holder->blockBytes;
}

uint64_t EntryWord(const SDataFileIndex* holder, uint32_t index) {
    return holder->firstWord + uint64_t{index} * holder->wordsPerEntry;
}

/// Reads [offset, offset + length) of archive entry `id` into `destination`. A compressed
/// entry decodes only as a whole, so it is decoded into a scratch block and the range copied;
/// a range outside the entry is refused.
bool ReadRange(CLinkDataArchive* archive, int32_t id, void* destination, uint64_t offset, uint64_t length) {
    const uint64_t entrySize = archive->GetEntrySize(id);
    if (length == 0 || offset > entrySize || length > entrySize - offset) return false;
    if (id >= 0 && id < kLinkDataEntryCount && archive->GetEntry(id).compressed != 0) {
        CAppMemoryAllocator& heap = GetAppHeap(8);
        void* whole = archive->Load(id, nullptr, 0, 0, &heap);
        if (whole == nullptr) return false;
        std::memcpy(destination, static_cast<uint8_t*>(whole) + offset, length);
        heap.Free(whole);
        return true;
    }
    return archive->Load(id, destination, offset, length, nullptr) != nullptr;
}

} // namespace data_file_index

using namespace data_file_index;

bool LoadDataFileIndex(SDataFileIndex* holder, int32_t entryId) {
    CLinkDataArchive* archive = LinkDataArchive();
    if (holder == nullptr || archive == nullptr) return false;
    uint32_t count = 0;
    if (!ReadRange(archive, entryId, &count, 0, 4) || count == 0) return false;
    const uint64_t entrySize = archive->GetEntrySize(entryId);
    const uint64_t indexBytes = uint64_t{count} * 8 + 4;
    if (indexBytes > entrySize) {
        jxgl::DebugPrintf("packed data file %d: %u entries do not fit its %llu bytes\n", entryId, count,
                         static_cast<unsigned long long>(entrySize));
        return false;
    }
    CAppMemoryAllocator& heap = GetAppHeap(8);
    auto* block = static_cast<uint8_t*>(heap.Allocate(indexBytes, kTag));
    if (block == nullptr) return false;
    if (!ReadRange(archive, entryId, block, 0, indexBytes)) {
        heap.Free(block);
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t pair[2];
        std::memcpy(pair, block + 4 + uint64_t{i} * 8, 8);
        if (pair[0] > entrySize || pair[1] > entrySize - pair[0]) {
            jxgl::DebugPrintf("packed data file %d: entry %u lies outside the file\n", entryId, i);
            heap.Free(block);
            return false;
        }
    }
    holder->block = block;
    holder->firstWord = 1;
    holder->wordsPerEntry = 2;
    holder->entryId = entryId;
    holder->allocator = nullptr;
    holder->loaded = 1;
    holder->constantOne = 1;
    holder->bigEndian = 0;
    holder->blockBytes = static_cast<uint32_t>(indexBytes);
    return true;
}

uint32_t GetDataFileEntryCount(const SDataFileIndex* holder) {
    if (holder == nullptr || holder->block == nullptr) return 0;
    return Word(holder, 0);
}

uint32_t GetDataFileEntrySize(const SDataFileIndex* holder, uint32_t index) {
    return HasEntry(holder, index) ? Word(holder, EntryWord(holder, index) + 1) : 0;
}

uint32_t GetDataFileEntryOffset(const SDataFileIndex* holder, uint32_t index) {
    return HasEntry(holder, index) ? Word(holder, EntryWord(holder, index)) : 0;
}

uint8_t* GetDataFileEntryPointer(const SDataFileIndex* holder, uint32_t index) {
    if (!HasEntry(holder, index)) return nullptr;
    const uint64_t offset = GetDataFileEntryOffset(holder, index);
    const uint64_t size = GetDataFileEntrySize(holder, index);
    if (offset + size > holder->blockBytes) return nullptr;
    return holder->block + offset;
}

void* ReadDataFileEntry(const SDataFileIndex* holder, uint32_t index, void* destination, uint32_t size) {
    CLinkDataArchive* archive = LinkDataArchive();
    if (archive == nullptr || !HasEntry(holder, index)) return nullptr;
    const uint32_t entrySize = GetDataFileEntrySize(holder, index);
    if (size == 0) size = entrySize;
    if (size == 0 || size > entrySize) return nullptr;
    CAppMemoryAllocator& heap = GetAppHeap(0);
    void* target = destination;
    if (target == nullptr) target = heap.Allocate(size, kTag);
    if (target == nullptr) return nullptr;
    if (!ReadRange(archive, holder->entryId, target, GetDataFileEntryOffset(holder, index), size)) {
        if (destination == nullptr) heap.Free(target);
        return nullptr;
    }
    return target;
}

void ReleaseDataFileBuffer(SDataFileIndex* holder) {
    if (holder == nullptr) return;
    if (holder->loaded != 0) {
        jxgl::IMemoryAllocator* owner = holder->allocator != nullptr ? holder->allocator : &GetAppHeap(8);
        owner->Free(holder->block);
        holder->block = nullptr;
        holder->loaded = 0;
        holder->bigEndian = 0;
        holder->blockBytes = 0;
    }
    holder->entryId = -1;
    holder->allocator = nullptr;
}
