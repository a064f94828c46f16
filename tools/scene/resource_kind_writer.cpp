// Small engine resource files; see resource_kind_writer.h.

#include "tools/scene/resource_kind_writer.h"

#include "tools/base/binary_writer.h"

#include <algorithm>

namespace tools {

std::vector<uint8_t> BuildSizedResourceFile(std::string_view magic, uint32_t size, int64_t sizeField) {
    BinaryWriter w;
    w.FourCC(magic);
    w.FourCC("0000");
    w.U32(sizeField >= 0 ? static_cast<uint32_t>(sizeField) : size);
    for (uint32_t i = 12; i < std::max<uint32_t>(size, 12); ++i) w.U8(static_cast<uint8_t>(i));
    return w.Data();
}

std::vector<uint8_t> BuildG1AImage(uint32_t units, int64_t unitsField) {
    std::vector<uint8_t> bytes = BuildSizedResourceFile("_A1G", units * 16, unitsField >= 0 ? unitsField : units);
    return bytes;
}

std::vector<uint8_t> BuildScreenLayoutShapeInfo(uint32_t shapes, uint32_t indices) {
    BinaryWriter w;
    w.U32(shapes);
    w.U32(indices);
    for (uint32_t i = 8; i < 88; ++i) w.U8(static_cast<uint8_t>(i));
    for (uint32_t s = 0; s < shapes; ++s) {
        for (uint32_t b = 0; b < 64; ++b) w.U8(static_cast<uint8_t>(s));
    }
    for (uint32_t i = 0; i < indices; ++i) w.U32(i);
    return w.Data();
}

} // namespace tools
