#pragma once
// Writes save images of any format version 0..39, field by field from the record layouts,
// without the engine's serialisers: a test reads them back through the save container and
// so checks the engine's field orders, widths, versions and sizes against a second,
// independent description.
//
//   tools::SaveImageWriter writer;
//   std::vector<uint8_t> image = writer.Image(13);            // every field a pattern value
//   uint64_t money = writer.Pattern(4, 4, 0, "money", 0);     // block 4, category 4, record 0
//
// Image: u32 version, then categories 4, 1, 2, 3; in each, the blocks that keep the category
// in block-id order, each record's fields in stored order, only those stored at the version.
// Every stored field element holds Pattern(block, category, record, field, element).

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

/// One stored field of a record.
struct SaveFieldSpec {
    const char* name;
    uint8_t width;    ///< bytes of one element
    uint16_t count;   ///< elements
    uint8_t from;     ///< first format version that stores it
    uint16_t first = 0;  ///< first element stored here (a field split in two runs)
};

/// One block: its id, records per category, whether it keeps category 4 and categories 1..3.
struct SaveBlockSpec {
    int32_t id;
    uint32_t records;
    bool category4;
    bool categories123;
    std::vector<SaveFieldSpec> fields;
};

class SaveImageWriter {
public:
    SaveImageWriter();
    /// The image of `version` with every field at its pattern value.
    std::vector<uint8_t> Image(int32_t version) const;
    /// The stored bytes of one record of block `id` at `version`.
    uint32_t RecordSize(int32_t id, int32_t version) const;
    /// The pattern value of an element (masked to the field's width); 0 for an unknown field.
    uint64_t Pattern(int32_t id, int32_t category, uint32_t record, const std::string& field, uint32_t element) const;
    const std::vector<SaveBlockSpec>& Blocks() const { return m_blocks; }

private:
    std::vector<SaveBlockSpec> m_blocks;
};

} // namespace tools
