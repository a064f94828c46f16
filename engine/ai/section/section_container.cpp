// Reading the section container: header, size information, one block, typed sections in
// file order (see section_container.h).

#include "engine/ai/section/section_container.h"

#include "engine/core/memory/memory_allocator.h"
#include "engine/file/stream/input_stream.h"

#include <cstring>

namespace jxgl {

namespace section_container {

// A stream over the body of one section: reads and skips stop at the section's end.
class CSectionBodyStream final : public IInputStream {
public:
    CSectionBodyStream(IInputStream& stream, uint64_t remaining) : m_stream(stream), m_remaining(remaining) {}
    uint64_t Skip(uint64_t count) override {
        const uint64_t moved = m_stream.Skip(count < m_remaining ? count : m_remaining);
        m_remaining -= moved;
        return moved;
    }
    bool ReadByte(uint8_t& out) override {
        if (m_remaining == 0 || !m_stream.ReadByte(out)) return false;
        --m_remaining;
        return true;
    }
    uint64_t ReadBytes(void* buffer, uint64_t offset, uint64_t length) override {
        const uint64_t moved = m_stream.ReadBytes(buffer, offset, length < m_remaining ? length : m_remaining);
        m_remaining -= moved;
        return moved;
    }
    uint64_t GetRemaining() const { return m_remaining; }

private:
    IInputStream& m_stream;
    uint64_t m_remaining;
};

bool ReadExactly(IInputStream& stream, void* destination, uint64_t bytes) {
    return stream.ReadBytes(destination, 0, bytes) == bytes;
}

bool SkipExactly(IInputStream& stream, uint64_t bytes) { return bytes == 0 || stream.Skip(bytes) == bytes; }

} // namespace section_container

uint8_t* CSectionBlockWriter::Reserve(uint64_t bytes, uint64_t alignment) {
    if (alignment == 0 || (alignment & (alignment - 1)) != 0) return nullptr;
    const uint64_t start = (m_position + alignment - 1) & ~(alignment - 1);
    if (start < m_position || start > m_size || bytes > m_size - start) return nullptr;
    m_position = start + bytes;
    return m_base + start;
}

bool CSectionBlockWriter::CopyFrom(IInputStream& stream, uint64_t bytes, uint64_t alignment) {
    const uint64_t before = m_position;
    uint8_t* at = Reserve(bytes, alignment);
    if (at == nullptr) return false;
    if (!section_container::ReadExactly(stream, at, bytes)) {
        m_position = before;
        return false;
    }
    return true;
}

bool SectionBlockSize(const SSectionBlockPart* parts, uint32_t partCount, uint64_t* blockSize) {
    uint64_t total = 0;
    for (uint32_t i = 0; i < partCount; ++i) {
        const SSectionBlockPart& part = parts[i];
        const uint64_t alignment = part.alignment == 0 ? 1 : part.alignment;
        if ((alignment & (alignment - 1)) != 0) return false;
        uint64_t bytes = 0;
        if (__builtin_mul_overflow(part.count, part.size, &bytes)) return false;
        if (__builtin_add_overflow(total, alignment - 1, &total)) return false;
        total &= ~(alignment - 1);
        if (__builtin_add_overflow(total, bytes, &total)) return false;
    }
    *blockSize = total;
    return true;
}

bool ReadSectionContainer(IInputStream& stream, ISectionContainerFormat& format, IMemoryAllocator* allocator,
                          uint64_t limit, const SAllocTag& tag, SSectionContainerResult* result) {
    using namespace section_container;
    if (result == nullptr || allocator == nullptr) return false;
    *result = SSectionContainerResult{};

    ChunkFileHeader header;
    if (!ReadExactly(stream, &header, sizeof header)) return false;
    if (header.magic != format.GetMagic() || header.version < kSectionMinVersion) return false;
    if (header.headerSize < sizeof header || header.sectionCount == 0) return false;
    if (!SkipExactly(stream, header.headerSize - sizeof header)) return false;

    const uint32_t headSize = format.GetSizeInfoHeadSize();
    if (headSize < sizeof(SectionHead) || headSize > kMaxSizeInfoHeadSize) return false;
    uint8_t sizeInfo[kMaxSizeInfoHeadSize];
    if (!ReadExactly(stream, sizeInfo, headSize)) return false;
    SectionHead sizeHead;
    std::memcpy(&sizeHead, sizeInfo, sizeof sizeHead);
    if (sizeHead.tag != kSizeInfoSectionTag || sizeHead.version < kSectionMinVersion) return false;
    if (sizeHead.size < headSize) return false;
    uint64_t blockSize = 0;
    if (!format.ComputeBlockSize(sizeInfo, &blockSize) || blockSize > limit) return false;
    if (!SkipExactly(stream, sizeHead.size - headSize)) return false;

    const uint64_t alignment = format.GetBlockAlignment();
    void* block = allocator->AllocateAligned(blockSize > 0 ? blockSize : 1, alignment, tag);
    if (block == nullptr) return false;
    std::memset(block, 0, blockSize);
    CSectionBlockWriter writer(static_cast<uint8_t*>(block), blockSize);
    bool ok = true;
    for (uint32_t index = 1; ok && index < header.sectionCount; ++index) {
        SectionHead head;
        if (!ReadExactly(stream, &head, sizeof head) || head.size < sizeof head) {
            ok = false;
            break;
        }
        CSectionBodyStream body(stream, head.size - sizeof head);
        const ESectionRead read = format.ReadSection(head, body, writer);
        ok = read != ESectionRead::Failed && SkipExactly(body, body.GetRemaining());
    }
    ok = ok && format.Finish(writer);
    if (!ok) {
        allocator->Free(block);
        return false;
    }
    result->block = block;
    result->size = blockSize;
    result->header = header;
    return true;
}

} // namespace jxgl
