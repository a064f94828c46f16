// Input stream over a memory block (see input_stream_memory.h).

#include "engine/file/stream/input_stream_memory.h"

#include <algorithm>
#include <cstring>

namespace jxgl {

void CMemoryInputStream::Close() {
    m_start = nullptr;
    m_size = 0;
    m_position = 0;
}

uint64_t CMemoryInputStream::Skip(uint64_t count) {
    const uint64_t k = std::min(count, m_size - m_position);
    m_position += k;
    return k;
}

bool CMemoryInputStream::ReadByte(uint8_t& out) {
    if (m_position >= m_size) return false;
    out = m_start[m_position++];
    return true;
}

uint64_t CMemoryInputStream::ReadBytes(void* buffer, uint64_t offset, uint64_t length) {
    const uint64_t k = std::min(length, m_size - m_position);
    if (k == 0 || buffer == nullptr) return 0;
    std::memcpy(static_cast<uint8_t*>(buffer) + offset, m_start + m_position, k);
    m_position += k;
    return k;
}

bool OpenMemoryInputStream(CMemoryInputStream& stream, const void* block, uint64_t offset, uint64_t size) {
    if (block == nullptr) return false;
    stream.m_start = static_cast<const uint8_t*>(block) + offset;
    stream.m_size = size;
    stream.m_position = 0;
    return true;
}

uint64_t SeekMemoryInputStream(CMemoryInputStream& stream, uint64_t position) {
    stream.m_position = std::min(position, stream.m_size);
    return stream.m_position;
}

} // namespace jxgl
