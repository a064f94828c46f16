// Row-by-row CSV reading; see csv_rows.h.

#include "engine/scene/bind_table/csv_rows.h"

#include "engine/core/database/data_file_types.h"

#include <vector>

namespace quon {

namespace csv_rows {

std::string_view Trim(const char* position, std::uint32_t length) {
    std::string_view cell(position, length);
    const std::size_t end = cell.find_first_of(std::string_view("\r\0", 2));
    return end == std::string_view::npos ? cell : cell.substr(0, end);
}

} // namespace csv_rows

void ForEachCsvRow(const SCsvFileData* text, const std::function<void(std::span<const std::string_view>)>& row) {
    if (text == nullptr || text->text == nullptr) return;
    SCsvCursor cursor;
    SCsvCursor::Init(&cursor, text);
    std::vector<std::string_view> cells;
    std::uint32_t current = 0;
    bool any = false;
    while (cursor.position != nullptr) {
        if (any && cursor.row != current) {
            row(cells);
            cells.clear();
            any = false;
        }
        current = cursor.row;
        if (cells.size() <= cursor.column) cells.resize(cursor.column + 1);
        cells[cursor.column] = csv_rows::Trim(cursor.position, cursor.length);
        any = true;
        if (!AdvanceCsvField(&cursor)) break;
    }
    if (any) row(cells);
}

std::int32_t ParseCsvNumber(std::string_view cell) {
    std::size_t i = 0;
    while (i < cell.size() && (cell[i] == ' ' || cell[i] == '\t')) ++i;
    bool negative = false;
    if (i < cell.size() && (cell[i] == '-' || cell[i] == '+')) negative = cell[i++] == '-';
    std::uint32_t value = 0;
    for (; i < cell.size() && cell[i] >= '0' && cell[i] <= '9'; ++i) value = value * 10 + static_cast<std::uint32_t>(cell[i] - '0');
    return static_cast<std::int32_t>(negative ? 0u - value : value);
}

bool IsCsvCommentRow(std::span<const std::string_view> cells) {
    return cells.empty() || cells[0].empty() || cells[0].front() == ';';
}

} // namespace quon
