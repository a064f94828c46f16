// The "XL" binary table view (see xls_binary.h).

#include "game/data/table/xls_binary.h"

#include <cstring>

namespace xls_binary {

template <class T>
T Read(const uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

} // namespace xls_binary

bool CXLSBinary::Bind(const void* table, uint32_t size) {
    Reset();
    if (table == nullptr || size < kHeaderSize) return false;
    const auto* bytes = static_cast<const uint8_t*>(table);
    const uint32_t first = xls_binary::Read<uint32_t>(bytes + 12);
    if (first < kHeaderSize || first > size) return false;
    m_table = bytes;
    m_size = size;
    return true;
}

void CXLSBinary::Reset() {
    m_table = nullptr;
    m_size = 0;
}

uint32_t CXLSBinary::ColumnWidth(uint8_t type) {
    switch (type) {
    case 0: case 1: case 4: case 7: return 4;
    case 2: case 5: return 2;
    case 3: case 6: return 1;
    default: return 0;
    }
}

uint16_t CXLSBinary::GetRowCount() const { return m_table != nullptr ? xls_binary::Read<uint16_t>(m_table + 8) : 0; }

uint16_t CXLSBinary::GetRowSize() const { return m_table != nullptr ? xls_binary::Read<uint16_t>(m_table + 10) : 0; }

uint32_t CXLSBinary::GetColumnCount() const {
    return m_table != nullptr ? xls_binary::Read<uint32_t>(m_table + 12) - kHeaderSize : 0;
}

uint8_t CXLSBinary::GetColumnType(uint32_t column) const {
    return column < GetColumnCount() ? m_table[kHeaderSize + column] : 0xFF;
}

const uint8_t* CXLSBinary::GetFieldAddress(uint32_t row, uint32_t column) const {
    if (m_table == nullptr || row >= GetRowCount() || column >= GetColumnCount()) return nullptr;
    uint64_t offset = 0;
    for (uint32_t c = 0; c < column; ++c) offset += ColumnWidth(m_table[kHeaderSize + c]);
    const uint64_t width = ColumnWidth(m_table[kHeaderSize + column]);
    const uint64_t rowSize = GetRowSize();
    if (offset + width > rowSize) return nullptr;
    const uint64_t address = xls_binary::Read<uint32_t>(m_table + 12) + uint64_t{row} * rowSize + offset;
    if (address + width > m_size) return nullptr;
    return m_table + address;
}
