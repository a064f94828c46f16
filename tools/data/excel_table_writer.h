#pragma once
// Writes spreadsheet table images and the archive entries that hold all 247 tables.
//
//   tools::ExcelTableImage scenario(144);
//   uint32_t r = scenario.AddRow();
//   scenario.Set<int8_t>(r, 107, 5);
//   scenario.SetText(r, 0, "Opening");               // a text column at byte 0
//   tools::ExcelTableSet tables;
//   tables.Set(167, scenario.Bytes());
//   tables.AddTo(common, language);                    // every table, empty ones as 0 rows
//
// Image: u32 row count, u32 second word, 8 zero bytes, the rows, then the texts the rows'
// text columns point at (each column holds the distance from itself to its text).

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tools {

class LinkDataPair;

/// One table image being built.
class ExcelTableImage {
public:
    explicit ExcelTableImage(uint32_t rowSize, uint32_t secondWord = 0) : m_rowSize(rowSize), m_secondWord(secondWord) {}
    /// Appends a zero row; answers its index.
    uint32_t AddRow();
    /// Writes `value` at byte `offset` of row `row`.
    template <class V>
    void Set(uint32_t row, uint32_t offset, V value) {
        std::memcpy(m_rows.data() + size_t{row} * m_rowSize + offset, &value, sizeof(V));
    }
    /// Makes the column at byte `offset` of row `row` a text column naming `text`.
    void SetText(uint32_t row, uint32_t offset, const std::string& text);
    /// Makes the column hold a raw distance (for damaged images).
    void SetRawTextDistance(uint32_t row, uint32_t offset, uint32_t distance);
    /// The image; `claimedRows` overrides the header's row count when not negative.
    std::vector<uint8_t> Bytes(int64_t claimedRows = -1) const;
    uint32_t RowCount() const { return uint32_t(m_rows.size() / m_rowSize); }

private:
    uint32_t m_rowSize;
    uint32_t m_secondWord;
    std::vector<uint8_t> m_rows;
    std::vector<std::pair<size_t, std::string>> m_texts;  // column position in the rows, text
};

/// The 247 tables' archive entries: catalogue order, ids 1..247.
struct ExcelCatalogueEntry {
    int32_t tableId;
    const char* name;
    int32_t archiveEntryId;
    uint32_t rowSize;
};
/// The catalogue as the builder sees it.
const std::vector<ExcelCatalogueEntry>& ExcelCatalogue();

/// The images of all tables; a table without an image of its own gets an empty one (0 rows).
class ExcelTableSet {
public:
    void Set(int32_t tableId, std::vector<uint8_t> image) { m_images[tableId] = std::move(image); }
    /// Leaves table `tableId` out of the archive (its load then fails).
    void Omit(int32_t tableId) { m_omitted.insert(tableId); }
    /// Stores every table's image at its archive entry: entries 1161..2075 into `language`,
    /// the others into `common`.
    void AddTo(LinkDataPair& common, LinkDataPair& language) const;

private:
    std::map<int32_t, std::vector<uint8_t>> m_images;
    std::set<int32_t> m_omitted;
};

} // namespace tools
