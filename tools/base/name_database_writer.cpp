#include "tools/base/name_database_writer.h"

#include "tools/base/binary_writer.h"
#include "tools/base/data_file_writer.h"

namespace tools {

std::vector<uint8_t> BuildNameRecord(const NameRecordSpec& record) {
    BinaryWriter w;
    w.U32(0);
    w.U32(0);
    const size_t sizeAt = w.U32(0);
    w.U32(record.nameHash);
    w.U32(static_cast<uint32_t>(record.texts.size()));
    std::vector<size_t> offsetAt;
    for (size_t i = 0; i < record.texts.size(); ++i) offsetAt.push_back(w.U32(0));
    for (size_t i = 0; i < record.texts.size(); ++i) {
        w.PatchU32(offsetAt[i], static_cast<uint32_t>(w.Size()));
        w.Text(record.texts[i], true);
    }
    w.PatchU32(sizeAt, static_cast<uint32_t>(w.Size()));
    return w.Data();
}

std::vector<uint8_t> BuildNameDatabase(const NameDatabaseSpec& spec) {
    std::vector<std::vector<uint8_t>> records;
    for (const NameRecordSpec& record : spec.records) records.push_back(BuildNameRecord(record));
    return BuildDataFile({spec.magic, spec.version, spec.kind, static_cast<uint32_t>(spec.records.size()), {},
                          spec.headerPadding, std::nullopt},
                         records);
}

} // namespace tools
