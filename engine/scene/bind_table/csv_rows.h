#pragma once
// Row-by-row reading of a loaded CSV text for the table loaders: each row's cells as text
// views (a cell ends at ",", a line feed, a carriage return or a NUL), and the decimal
// numbers the cells hold.
//
//   quon::ForEachCsvRow(text, [&](std::span<const std::string_view> cells) { ... });
//   std::int32_t id = quon::ParseCsvNumber(cells[0]);

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace quon {

struct SCsvFileData;

/// Calls `row` once per text line that has at least one cell, in order, with its cells.
void ForEachCsvRow(const SCsvFileData* text, const std::function<void(std::span<const std::string_view>)>& row);

/// A decimal number at the start of a cell: leading blanks, an optional sign, digits;
/// anything else ends it (no digits: 0). Wraps modulo 2^32 like the stored words.
std::int32_t ParseCsvNumber(std::string_view cell);

/// Whether the row is a comment: its first cell is empty or starts with ';'.
bool IsCsvCommentRow(std::span<const std::string_view> cells);

} // namespace quon
