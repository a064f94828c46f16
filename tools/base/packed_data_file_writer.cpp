// Packed data files (see packed_data_file_writer.h).

#include "tools/base/packed_data_file_writer.h"

namespace tools {

std::vector<uint8_t> PackedDataFile(const std::vector<std::vector<uint8_t>>& files, bool bigEndian) {
    std::vector<uint8_t> out;
    auto put = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            const int shift = bigEndian ? (3 - i) * 8 : i * 8;
            out.push_back(static_cast<uint8_t>(v >> shift));
        }
    };
    put(static_cast<uint32_t>(files.size()));
    uint32_t offset = 4 + static_cast<uint32_t>(files.size()) * 8;
    for (const std::vector<uint8_t>& file : files) {
        put(offset);
        put(static_cast<uint32_t>(file.size()));
        offset += static_cast<uint32_t>(file.size());
    }
    for (const std::vector<uint8_t>& file : files) out.insert(out.end(), file.begin(), file.end());
    return out;
}

} // namespace tools
