// The data builder's texts of the game flow (flow_text_writer.h).

#include "tools/ui/flow_text_writer.h"

#include "tools/data/excel_table_writer.h"

#include <algorithm>
#include <map>
#include <vector>

namespace flow_text_writer {

/// Rows whose text is a format the game fills in, with the conversions it expects.
const std::map<std::pair<int32_t, int32_t>, std::string> kFormats = {
    {{95, 0}, " %s"},  {{95, 21}, " %s"}, {{95, 22}, " %s"},
    {{94, 276}, " %s-%s"}, {{94, 285}, " %s:%s"},
};

/// The rows named by the start-up, the title, the main menu and the common parts.
const std::map<int32_t, std::vector<int32_t>> kRows = {
    {93, {22, 24, 45}},
    {94, {19, 81, 210, 276, 284, 285, 293, 294}},
    {95, {0, 1, 2, 11, 13, 21, 22, 23}},
    {96, {144, 145, 147, 148, 149, 189, 193, 200, 261, 302, 303, 319, 346, 356, 357, 397}},
};

} // namespace flow_text_writer

namespace tools {

std::string FlowTextName(int32_t table, int32_t row) {
    std::string text = "T";
    text += std::to_string(table);
    text += " r";
    text += std::to_string(row);
    auto format = flow_text_writer::kFormats.find({table, row});
    if (format != flow_text_writer::kFormats.end()) text += format->second;
    return text;
}

void AddFlowTexts(ExcelTableSet& tables) {
    for (const auto& [table, rows] : flow_text_writer::kRows) {
        ExcelTableImage image(4);
        const int32_t last = *std::max_element(rows.begin(), rows.end());
        for (int32_t row = 0; row <= last; ++row) image.AddRow();
        for (int32_t row : rows) image.SetText(static_cast<uint32_t>(row), 0, FlowTextName(table, row));
        tables.Set(table, image.Bytes());
    }
}

void AddContentRows(ExcelTableSet& tables, std::initializer_list<SContentRow> rows) {
    ExcelTableImage image(36);
    uint32_t last = 0;
    for (const SContentRow& row : rows) last = std::max(last, row.bit);
    for (uint32_t i = 0; i <= last; ++i) image.AddRow();
    for (const SContentRow& row : rows) {
        image.Set<uint8_t>(row.bit, 24, row.base);
        image.Set<uint8_t>(row.bit, 25, row.plus16);
    }
    tables.Set(48, image.Bytes());
}

} // namespace tools
