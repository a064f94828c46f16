// Spreadsheet table images and the archive entries of all tables (see excel_table_writer.h).

#include "tools/data/excel_table_writer.h"

#include "tools/base/link_data_writer.h"

namespace tools {

uint32_t ExcelTableImage::AddRow() {
    const uint32_t index = RowCount();
    m_rows.resize(m_rows.size() + m_rowSize, 0);
    return index;
}

void ExcelTableImage::SetText(uint32_t row, uint32_t offset, const std::string& text) {
    m_texts.emplace_back(size_t{row} * m_rowSize + offset, text);
}

void ExcelTableImage::SetRawTextDistance(uint32_t row, uint32_t offset, uint32_t distance) {
    const size_t column = size_t{row} * m_rowSize + offset;
    std::erase_if(m_texts, [&](const auto& text) { return text.first == column; });
    Set<uint32_t>(row, offset, distance);
}

std::vector<uint8_t> ExcelTableImage::Bytes(int64_t claimedRows) const {
    std::vector<uint8_t> image(16 + m_rows.size());
    const uint32_t rows = claimedRows >= 0 ? uint32_t(claimedRows) : RowCount();
    std::memcpy(image.data(), &rows, 4);
    std::memcpy(image.data() + 4, &m_secondWord, 4);
    if (!m_rows.empty()) std::memcpy(image.data() + 16, m_rows.data(), m_rows.size());
    for (const auto& [column, text] : m_texts) {
        const size_t columnAt = 16 + column;
        const uint32_t distance = uint32_t(image.size() - columnAt);
        std::memcpy(image.data() + columnAt, &distance, 4);
        image.insert(image.end(), text.begin(), text.end());
        image.push_back(0);
    }
    return image;
}

const std::vector<ExcelCatalogueEntry>& ExcelCatalogue() {
    static const std::vector<ExcelCatalogueEntry> catalogue = {
#define IRONVALE_EXCEL_TABLE(id, name, entry, rowBytes) {id, #name, entry, rowBytes},
#include "game/data/table/excel_data_catalogue.inc"
#undef IRONVALE_EXCEL_TABLE
    };
    return catalogue;
}

void ExcelTableSet::AddTo(LinkDataPair& common, LinkDataPair& language) const {
    for (const ExcelCatalogueEntry& table : ExcelCatalogue()) {
        if (m_omitted.count(table.tableId) != 0) continue;
        const auto found = m_images.find(table.tableId);
        const std::vector<uint8_t> image =
            found != m_images.end() ? found->second : ExcelTableImage(table.rowSize).Bytes();
        const bool languageEntry = table.archiveEntryId >= 1161 && table.archiveEntryId <= 2075;
        (languageEntry ? language : common).AddStored(uint32_t(table.archiveEntryId), image);
    }
}

} // namespace tools
