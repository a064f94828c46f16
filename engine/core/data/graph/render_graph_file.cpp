// Render-graph files (see render_graph_file.h).

#include "engine/core/data/graph/render_graph_file.h"

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/base/debug_print.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/system/quon_system.h"
#include "engine/core/io/resource_record.h"
#include "engine/file/stream/input_stream.h"

#include <new>

namespace quon {

namespace render_graph_file {

constexpr SAllocTag kFileTag{kObjectSystemRequester, 0, nullptr};

std::uint32_t Word(const std::uint8_t* bytes, std::uint32_t index) { return LoadDataWord(bytes + 4u * index); }

// Null when the property table of `count` properties and its values fit `size` bytes.
const char* CheckPropertyTable(const std::uint8_t* table, std::uint64_t size, std::uint32_t count) {
    const std::uint64_t tableSize = std::uint64_t{count} * 12u;
    if (tableSize > size) return "property table past its entry";
    std::uint64_t values = tableSize;
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint32_t elementType = LoadDataWord(table + 12u * k);
        const std::uint32_t elements = LoadDataWord(table + 12u * k + 4);
        const std::uint32_t elementSize = PropertyElementSize(elementType);
        if (elementSize == 0) return "property of an unknown element type";
        if (elements > 0xFFFFFFu) return "property with more than 2^24 elements";
        const std::uint64_t bytes = std::uint64_t{elements} * elementSize;
        if (bytes > size - values) return "property value past its entry";
        values += bytes;
    }
    return nullptr;
}

} // namespace render_graph_file

using namespace render_graph_file;

const char* CRenderGraphFile::CheckEntries(const std::uint8_t* data, std::uint64_t size, std::uint32_t count,
                                           std::uint32_t* offsets) {
    if (count != 0 && data == nullptr) return "entries without data";
    std::uint64_t offset = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (size - offset < kRenderGraphEntryHeadSize) return "an entry starts past the end of the data";
        const std::uint8_t* entry = data + offset;
        const std::uint32_t entrySize = Word(entry, 2);
        if (entrySize < kRenderGraphEntryHeadSize) return "an entry is smaller than its fixed words";
        if (entrySize > size - offset) return "an entry ends past the end of the data";
        const std::uint32_t propertyCount = Word(entry, 6);
        const std::uint32_t linkCount = Word(entry, 7);
        const std::uint64_t tableStart = kRenderGraphEntryHeadSize + std::uint64_t{linkCount} * 4u;
        if (tableStart > entrySize) return "an entry's links end past the entry";
        for (std::uint32_t k = 0; k < linkCount; ++k) {
            if (Word(entry, 8 + k) >= count) return "a link names an entry beyond the entry count";
        }
        if (const char* why = CheckPropertyTable(entry + tableStart, entrySize - tableStart, propertyCount)) return why;
        if (offsets != nullptr) offsets[i] = static_cast<std::uint32_t>(offset);
        // The padding of the last entry may be missing; a following entry then fails above.
        const std::uint64_t padded = (std::uint64_t{entrySize} + 3u) & ~std::uint64_t{3};
        offset = padded < size - offset ? offset + padded : size;
    }
    return nullptr;
}

CRenderGraphFile* CRenderGraphFile::Load(jxgl::IInputStream& stream, jxgl::IMemoryAllocator* allocator,
                                         std::uint32_t configFlags, std::uint32_t magic) {
    if (allocator == nullptr) return nullptr;
    std::uint32_t header[8];
    if (!ReadChunkedHeader32(header, stream)) {
        jxgl::DebugPrintf("render graph file refused: short header or header size below 32\n");
        return nullptr;
    }
    if ((configFlags & kConfigAcceptForeignRecords) == 0) {
        if (header[0] != magic || header[1] != kDataFileVersion || header[3] != kDataFileKind) {
            jxgl::DebugPrintf("graph file refused: magic, version or kind is not the expected one, 0000, 10\n");
            return nullptr;
        }
    }
    const std::uint32_t headerSize = header[2];
    const std::uint32_t endOffset = header[7];
    const std::uint32_t count = header[4];
    if (endOffset < headerSize || endOffset >= kDataFileEndLimit) {
        jxgl::DebugPrintf("render graph file refused: end offset %u outside [%u, 2^31)\n", endOffset, headerSize);
        return nullptr;
    }
    const std::uint64_t dataSize = endOffset - headerSize;
    if (std::uint64_t{count} * kRenderGraphEntryHeadSize > dataSize) {
        jxgl::DebugPrintf("render graph file refused: %u entries cannot fit %llu bytes\n", count,
                          static_cast<unsigned long long>(dataSize));
        return nullptr;
    }
    auto* data = static_cast<std::uint8_t*>(ReadDataFileBytes(stream, dataSize, allocator));
    if (data == nullptr) {
        jxgl::DebugPrintf("render graph file refused: %llu bytes of entries did not arrive\n",
                          static_cast<unsigned long long>(dataSize));
        return nullptr;
    }
    // The table is sized by a count already bounded by bytes that arrived.
    const std::uint64_t headBytes = sizeof(CRenderGraphFile) + std::uint64_t{count} * 4u;
    void* head = allocator->AllocateAligned(headBytes, 64, kFileTag);
    if (head == nullptr) {
        allocator->Free(data);
        jxgl::DebugPrintf("render graph file refused: no memory for %u entries\n", count);
        return nullptr;
    }
    auto* file = new (head) CRenderGraphFile;
    auto* offsets = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(head) + sizeof(CRenderGraphFile));
    if (const char* why = CheckEntries(data, dataSize, count, offsets)) {
        jxgl::DebugPrintf("render graph file refused: %s\n", why);
        allocator->Free(head);
        allocator->Free(data);
        return nullptr;
    }
    for (int i = 0; i < 8; ++i) file->m_header[i] = header[i];
    file->m_offsets = offsets;
    file->m_data = data;
    file->m_dataSize = dataSize;
    return file;
}

void CRenderGraphFile::Release(CRenderGraphFile* file, jxgl::IMemoryAllocator* allocator) {
    if (file == nullptr || allocator == nullptr) return;
    void* data = const_cast<std::uint8_t*>(file->m_data);
    file->m_offsets = nullptr;
    file->m_data = nullptr;
    file->~CRenderGraphFile();
    allocator->Free(file);
    if (data != nullptr) allocator->Free(data);
}

const std::uint8_t* CRenderGraphFile::GetEntry(std::uint32_t index) const {
    if (index >= GetEntryCount() || m_offsets == nullptr) return nullptr;
    return m_data + m_offsets[index];
}

bool CRenderGraphFile::GetEntryView(std::uint32_t index, SRenderGraphEntryView& out) const {
    const std::uint8_t* entry = GetEntry(index);
    if (entry == nullptr) return false;
    out.size = Word(entry, 2);
    out.nameHash = Word(entry, 3);
    out.typeHash = Word(entry, 4);
    out.bias = static_cast<std::int32_t>(Word(entry, 5));
    out.propertyCount = Word(entry, 6);
    out.linkCount = Word(entry, 7);
    // Entries start at 4-byte offsets of a 64-byte aligned block.
    out.links = reinterpret_cast<const std::uint32_t*>(entry + kRenderGraphEntryHeadSize);
    out.bytes = entry;
    return true;
}

// --- resource type -------------------------------------------------------------------------

bool CRenderGraphFileTypeInfo::Attach(CQuonSystem* system) {
    m_system = system;
    return true;
}

const char** CRenderGraphFileTypeInfo::GetName(const char** out) {
    *out = "RenderGraphFile";
    return out;
}

void* CRenderGraphFileTypeInfo::Load(SResourceLoadRequest*, jxgl::IInputStream* stream) {
    if (stream == nullptr || m_system == nullptr) return nullptr;
    return CRenderGraphFile::Load(*stream, GetInstanceAllocator(m_system), m_system->GetConfigFlags());
}

void CRenderGraphFileTypeInfo::Release(SResourceLoadRequest*, void* data) {
    if (m_system == nullptr) return;
    CRenderGraphFile::Release(static_cast<CRenderGraphFile*>(data), GetInstanceAllocator(m_system));
}

} // namespace quon
