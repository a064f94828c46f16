#pragma once
// Column accessors over opaque table rows: a little-endian value of the given width at a byte
// offset of the row. Rows are unaligned byte arrays in the image, so values are copied out.
//
//   const SScenarioCtrl& row = ExcelRow<CScenarioCtrlExcelData>(s);
//   int8_t kind = RowI8(row, 107);

#include <cstdint>
#include <cstring>

/// The value of type V at byte `offset` of `row` (offset + sizeof(V) must lie inside the row).
template <class V, class S>
V RowValue(const S& row, uint32_t offset) {
    static_assert(sizeof(V) <= sizeof(row.bytes));
    V value{};
    if (offset + sizeof(V) <= sizeof(row.bytes)) std::memcpy(&value, row.bytes + offset, sizeof(V));
    return value;
}
template <class S> uint8_t RowU8(const S& row, uint32_t offset) { return RowValue<uint8_t>(row, offset); }
template <class S> int8_t RowI8(const S& row, uint32_t offset) { return RowValue<int8_t>(row, offset); }
template <class S> uint16_t RowU16(const S& row, uint32_t offset) { return RowValue<uint16_t>(row, offset); }
template <class S> int16_t RowI16(const S& row, uint32_t offset) { return RowValue<int16_t>(row, offset); }
template <class S> uint32_t RowU32(const S& row, uint32_t offset) { return RowValue<uint32_t>(row, offset); }
template <class S> int32_t RowI32(const S& row, uint32_t offset) { return RowValue<int32_t>(row, offset); }
template <class S> float RowF32(const S& row, uint32_t offset) { return RowValue<float>(row, offset); }
