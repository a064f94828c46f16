#include "tools/base/data_file_writer.h"

#include "tools/base/binary_writer.h"

namespace tools {

std::vector<uint8_t> BuildDataFile(const DataFileHeaderSpec& header, const std::vector<std::vector<uint8_t>>& records) {
    BinaryWriter w;
    w.FourCC(header.magic);
    w.FourCC(header.version);
    // magic, version, size, kind, count, the format's words, end offset.
    w.U32(static_cast<uint32_t>(4 * (6 + header.words.size())) + header.headerPadding);
    w.U32(header.kind);
    w.U32(header.count);
    for (uint32_t word : header.words) w.U32(word);
    const size_t endAt = w.U32(0);
    for (uint32_t i = 0; i < header.headerPadding; ++i) w.U8(0);
    for (const std::vector<uint8_t>& record : records) {
        w.Bytes(record);
        for (size_t pad = record.size(); pad % 4 != 0; ++pad) w.U8(0);
    }
    w.PatchU32(endAt, header.endOffset.value_or(static_cast<uint32_t>(w.Size())));
    return w.Data();
}

} // namespace tools
