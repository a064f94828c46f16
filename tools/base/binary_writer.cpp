#include "tools/base/binary_writer.h"

#include <bit>
#include <cassert>
#include <cstring>
#include <stdexcept>

namespace tools {

namespace binary_writer {
template <typename T>
size_t Put(std::vector<uint8_t>& out, T v) {
    const size_t at = out.size();
    out.resize(at + sizeof(T));
    for (size_t i = 0; i < sizeof(T); ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
    return at;
}
} // namespace binary_writer

size_t BinaryWriter::U8(uint8_t v) { return binary_writer::Put(m_bytes, v); }
size_t BinaryWriter::U16(uint16_t v) { return binary_writer::Put(m_bytes, v); }
size_t BinaryWriter::U32(uint32_t v) { return binary_writer::Put(m_bytes, v); }
size_t BinaryWriter::U64(uint64_t v) { return binary_writer::Put(m_bytes, v); }
size_t BinaryWriter::F32(float v) { return binary_writer::Put(m_bytes, std::bit_cast<uint32_t>(v)); }

size_t BinaryWriter::FourCC(std::string_view code) {
    if (code.size() != 4) throw std::invalid_argument("a four-character code needs four characters");
    return Text(code, false);
}

size_t BinaryWriter::Bytes(std::span<const uint8_t> bytes) {
    const size_t at = m_bytes.size();
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return at;
}

size_t BinaryWriter::Text(std::string_view text, bool terminate) {
    const size_t at = m_bytes.size();
    m_bytes.insert(m_bytes.end(), text.begin(), text.end());
    if (terminate) m_bytes.push_back(0);
    return at;
}

size_t BinaryWriter::Align(size_t alignment) {
    assert(std::has_single_bit(alignment));
    while (m_bytes.size() % alignment != 0) m_bytes.push_back(0);
    return m_bytes.size();
}

void BinaryWriter::PatchU32(size_t offset, uint32_t v) {
    if (offset + 4 > m_bytes.size()) throw std::out_of_range("patch past the end of the data");
    for (size_t i = 0; i < 4; ++i) m_bytes[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

} // namespace tools
