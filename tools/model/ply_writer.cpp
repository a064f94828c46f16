// Writes binary PLY meshes.

#include "tools/model/ply_writer.h"

#include "tools/base/binary_writer.h"

#include <string>

namespace tools {

std::vector<std::uint8_t> WritePly(const std::vector<float>& positions, const std::vector<std::uint32_t>& indices) {
    BinaryWriter w;
    const std::string header = "ply\nformat binary_little_endian 1.0\nelement vertex " +
                               std::to_string(positions.size() / 3) +
                               "\nproperty float x\nproperty float y\nproperty float z\nelement face " +
                               std::to_string(indices.size() / 3) + "\nproperty list uchar uint vertex_indices\nend_header\n";
    w.Text(header, false);
    for (float v : positions) w.F32(v);
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        w.U8(3);
        w.U32(indices[i]);
        w.U32(indices[i + 1]);
        w.U32(indices[i + 2]);
    }
    return w.Data();
}

} // namespace tools
