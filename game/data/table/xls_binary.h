#pragma once
// CXLSBinary: a view onto one "XL" binary table in memory.
//
//   CXLSBinary view;
//   if (view.Bind(bytes, size)) {
//       const uint8_t* cell = view.GetFieldAddress(row, 3);   // null outside the table
//   }
//
// Header: u16 row count at byte 8, u16 row size at byte 10, u32 offset of the first row from
// the start of the table at byte 12, and from byte 16 up to the first row one type byte per
// column. Column widths by type: 0, 1, 4 and 7 four bytes; 2 and 5 two bytes; 3 and 6 one
// byte; a type above 7 takes no room.

#include <cstdint>

class CXLSBinary {
public:
    /// Bytes of the header before the column types.
    static constexpr uint32_t kHeaderSize = 16;

    CXLSBinary() = default;
    /// Unbinds (the table belongs to its owner).
    ~CXLSBinary() { Reset(); }
    CXLSBinary(const CXLSBinary&) = delete;
    CXLSBinary& operator=(const CXLSBinary&) = delete;

    /// Binds the view to `size` bytes at `table`; false (unbound) when the header does not fit
    /// or its first row lies inside the header or past the end.
    bool Bind(const void* table, uint32_t size);
    /// Unbinds.
    void Reset();

    /// Bytes of one column of `type`.
    static uint32_t ColumnWidth(uint8_t type);
    /// The address of cell (row, column): the table's address, its first-row offset, row ×
    /// row size and the widths of the columns before `column`. Null when unbound, for a row
    /// past the row count, a column without a type byte, or a cell that leaves the row or
    /// the table.
    const uint8_t* GetFieldAddress(uint32_t row, uint32_t column) const;

    bool IsBound() const { return m_table != nullptr; }
    uint16_t GetRowCount() const;
    uint16_t GetRowSize() const;
    /// Columns that have a type byte (between the header and the first row).
    uint32_t GetColumnCount() const;
    /// The type byte of `column`, 0xFF when it has none.
    uint8_t GetColumnType(uint32_t column) const;

private:
    const uint8_t* m_table = nullptr;
    uint32_t m_size = 0;
};
