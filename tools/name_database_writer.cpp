#include "tools/name_database_writer.h"

#include "tools/binary_writer.h"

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
    BinaryWriter w;
    w.FourCC(spec.magic);
    w.FourCC(spec.version);
    w.U32(24 + spec.headerPadding);
    w.U32(spec.kind);
    w.U32(static_cast<uint32_t>(spec.records.size()));
    const size_t endAt = w.U32(0);
    for (uint32_t i = 0; i < spec.headerPadding; ++i) w.U8(0);
    for (const NameRecordSpec& record : spec.records) {
        const std::vector<uint8_t> bytes = BuildNameRecord(record);
        w.Bytes(bytes);
        for (size_t pad = bytes.size(); pad % 4 != 0; ++pad) w.U8(0);
    }
    w.PatchU32(endAt, static_cast<uint32_t>(w.Size()));
    return w.Data();
}

} // namespace tools
