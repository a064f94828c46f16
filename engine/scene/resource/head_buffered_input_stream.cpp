// The look-ahead stream; see head_buffered_input_stream.h.

#include "engine/scene/resource/head_buffered_input_stream.h"

#include <algorithm>
#include <cstring>

namespace quon {

CHeadBufferedInputStream::CHeadBufferedInputStream(jxgl::IInputStream* inner, const void* head,
                                                   std::uint32_t headLength)
    : m_inner(inner), m_headLength(std::min(headLength, kMaxHead)) {
    if (head != nullptr && m_headLength != 0) std::memcpy(m_head, head, m_headLength);
    else m_headLength = 0;
}

void CHeadBufferedInputStream::Close() {
    m_inner = nullptr;
    m_headLength = 0;
    m_position = 0;
}

std::uint64_t CHeadBufferedInputStream::Skip(std::uint64_t count) {
    std::uint64_t done = 0;
    if (m_position < m_headLength) {
        done = std::min<std::uint64_t>(count, m_headLength - m_position);
        m_position += done;
    }
    if (done < count && m_inner != nullptr) {
        const std::uint64_t skipped = m_inner->Skip(count - done);
        m_position += skipped;
        done += skipped;
    }
    return done;
}

bool CHeadBufferedInputStream::ReadByte(std::uint8_t& out) { return ReadBytes(&out, 0, 1) == 1; }

std::uint64_t CHeadBufferedInputStream::ReadBytes(void* buffer, std::uint64_t offset, std::uint64_t length) {
    auto* bytes = static_cast<std::uint8_t*>(buffer) + offset;
    std::uint64_t done = 0;
    if (m_position < m_headLength) {
        done = std::min<std::uint64_t>(length, m_headLength - m_position);
        std::memcpy(bytes, m_head + m_position, static_cast<std::size_t>(done));
        m_position += done;
    }
    if (done < length && m_inner != nullptr) {
        const std::uint64_t read = m_inner->ReadBytes(bytes, done, length - done);
        m_position += read;
        done += read;
    }
    return done;
}

} // namespace quon
