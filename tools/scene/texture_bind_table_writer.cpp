// Texture bind table writer (binary and CSV forms).

#include "tools/scene/texture_bind_table_writer.h"

#include <cstring>

namespace tools {

std::vector<uint8_t> BuildTextureBindTableBinary(const std::vector<std::pair<uint32_t, uint32_t>>& rows,
                                                 uint32_t tailBytes) {
    std::vector<uint8_t> bytes(rows.size() * 8 + tailBytes, 0);
    for (size_t i = 0; i < rows.size(); ++i) {
        std::memcpy(&bytes[i * 8], &rows[i].first, 4);
        std::memcpy(&bytes[i * 8 + 4], &rows[i].second, 4);
    }
    return bytes;
}

std::string BuildTextureBindTableCsv(const std::vector<std::pair<uint32_t, std::string>>& rows,
                                     const std::vector<std::string>& comments) {
    std::string text;
    for (const std::string& comment : comments) text += ";" + comment + "\n";
    if (!comments.empty()) text += "\n";
    for (const auto& [number, name] : rows) text += std::to_string(number) + "," + name + "\n";
    return text;
}

} // namespace tools
