// Header checks and the bounded byte read shared by the object system's data files.

#include "engine/core/io/data_file.h"

#include "engine/core/base/byte_reader.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/system/quon_system.h"
#include "engine/file/stream/input_stream.h"

#include <algorithm>
#include <cstring>

namespace quon {

namespace {

constexpr SAllocTag kDataTag{kObjectSystemRequester, 0, nullptr};
// The first block of a large read; later steps double it.
constexpr std::uint64_t kFirstStep = std::uint64_t{1} << 20;

} // namespace

const char* CheckDataFileRecords(const std::uint8_t* records, std::uint64_t dataSize, std::uint32_t count,
                                 const char* (*check)(const std::uint8_t* record, std::uint64_t available),
                                 std::uint32_t* failedIndex) {
    std::uint64_t offset = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (const char* why = check(records + offset, dataSize - offset)) {
            *failedIndex = i;
            return why;
        }
        offset += (std::uint64_t{LoadDataWord(records + offset + 8)} + 3) & ~std::uint64_t{3};
    }
    return nullptr;
}

std::uint32_t LoadDataWord(const void* bytes) {
    return jxgl::LoadU32(bytes);
}

bool ReadExactly(jxgl::IInputStream& stream, void* destination, std::uint64_t size) {
    std::uint64_t done = 0;
    while (done < size) {
        const std::uint64_t got = stream.ReadBytes(destination, done, size - done);
        if (got == 0) return false;
        done += got;
    }
    return true;
}

bool ReadDataFileHeader(SDataFileHeader& out, jxgl::IInputStream& stream, std::uint32_t headerBytes) {
    out = SDataFileHeader{};
    if (headerBytes != 24 && headerBytes != 28) return false;
    std::uint8_t bytes[28] = {};
    if (!ReadExactly(stream, bytes, headerBytes)) return false;
    out.wordCount = headerBytes / 4;
    for (std::uint32_t i = 0; i < out.wordCount; ++i) out.words[i] = LoadDataWord(bytes + 4 * i);
    if (out.HeaderSize() < headerBytes) return false;
    const std::uint64_t rest = out.HeaderSize() - headerBytes;
    return rest == 0 || stream.Skip(rest) == rest;
}

const char* CheckDataFileHeader(const SDataFileHeader& header, const std::uint32_t* magics,
                                std::uint32_t magicCount, bool formatChecks, std::uint32_t minRecordSize) {
    if (formatChecks) {
        bool known = false;
        for (std::uint32_t i = 0; i < magicCount; ++i) known = known || header.Magic() == magics[i];
        if (!known) return "unknown magic";
        if (header.Version() != kDataFileVersion) return "unknown version";
        if (header.Kind() != kDataFileKind) return "unknown kind";
    }
    if (header.EndOffset() >= kDataFileEndLimit) return "end offset at or above 2^31";
    if (header.EndOffset() < header.HeaderSize()) return "end offset below the header";
    if (std::uint64_t{header.Count()} * std::max<std::uint32_t>(minRecordSize, 1) > header.DataSize()) {
        return "more records than the data can hold";
    }
    return nullptr;
}

void* ReadDataFileBytes(jxgl::IInputStream& stream, std::uint64_t size, jxgl::IMemoryAllocator* allocator) {
    if (allocator == nullptr) return nullptr;
    std::uint64_t capacity = std::min(size, kFirstStep);
    auto* block = static_cast<std::uint8_t*>(allocator->AllocateAligned(std::max<std::uint64_t>(capacity, 64), 64, kDataTag));
    if (block == nullptr) return nullptr;
    std::uint64_t done = 0;
    for (;;) {
        while (done < capacity) {
            const std::uint64_t got = stream.ReadBytes(block, done, capacity - done);
            if (got == 0) {
                allocator->Free(block);
                return nullptr;
            }
            done += got;
        }
        if (done == size) return block;
        // Every byte so far has arrived: only now may the block grow.
        const std::uint64_t next = std::min(size, capacity * 2);
        auto* grown = static_cast<std::uint8_t*>(allocator->AllocateAligned(next, 64, kDataTag));
        if (grown == nullptr) {
            allocator->Free(block);
            return nullptr;
        }
        std::memcpy(grown, block, done);
        allocator->Free(block);
        block = grown;
        capacity = next;
    }
}

std::uint8_t* ReadDataFileIntoBlock(jxgl::IInputStream& stream, std::uint64_t prefix, std::uint64_t size,
                                    jxgl::IMemoryAllocator* allocator, std::uint64_t zeroSuffix) {
    if (allocator == nullptr) return nullptr;
    const std::uint64_t total = prefix + size + zeroSuffix;
    std::uint8_t* block = nullptr;
    if (size <= kFirstStep) {
        block = static_cast<std::uint8_t*>(allocator->AllocateAligned(total, 64, kDataTag));
        if (block == nullptr) return nullptr;
        if (!ReadExactly(stream, block + prefix, size)) {
            allocator->Free(block);
            return nullptr;
        }
    } else {
        auto* data = static_cast<std::uint8_t*>(ReadDataFileBytes(stream, size, allocator));
        if (data == nullptr) return nullptr;
        block = static_cast<std::uint8_t*>(allocator->AllocateAligned(total, 64, kDataTag));
        if (block != nullptr) std::memcpy(block + prefix, data, size);
        allocator->Free(data);
        if (block == nullptr) return nullptr;
    }
    std::memset(block, 0, prefix);
    std::memset(block + prefix + size, 0, zeroSuffix);
    return block;
}

} // namespace quon
