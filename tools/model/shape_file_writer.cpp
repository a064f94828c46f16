// Writes shape companion files.

#include "tools/model/shape_file_writer.h"

#include "tools/base/binary_writer.h"

namespace tools {

std::vector<std::uint8_t> WriteShapeFile(std::uint32_t version, const std::vector<ShapeFileEntry>& entries,
                                         const std::vector<std::uint16_t>& values) {
    BinaryWriter w;
    w.U32(0x4731485Fu);
    w.U32(0x30303030u + version);
    const size_t sizeAt = w.U32(0);
    w.U16(0);
    w.U16(std::uint16_t(entries.size()));
    if (version > 0) w.U32(0);
    const size_t offsetsAt = w.Size();
    for (size_t i = 0; i < entries.size(); ++i) w.U32(0);
    w.Align(16);
    if (version == 2) {
        w.U16(std::uint16_t(values.size()));
        for (std::uint16_t v : values) w.U16(v);
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        w.Align(16);
        w.PatchU32(offsetsAt + 4 * i, std::uint32_t(w.Size()));
        const ShapeFileEntry& e = entries[i];
        w.U32(0x47314850u);
        w.U32(0x30303130u);
        w.U16(0);
        w.U16(0);
        w.U16(e.shapeIndex);
        w.U16(std::uint16_t(e.models.size()));
        w.U32(0);
        for (size_t m = 0; m < e.models.size(); ++m) w.U32(std::uint32_t(m));
        for (const auto& model : e.models) w.Bytes(model);
    }
    w.PatchU32(sizeAt, std::uint32_t(w.Size()));
    return w.Data();
}

} // namespace tools
