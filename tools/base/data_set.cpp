#include "tools/base/data_set.h"

#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tools {

void WriteFileWhole(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::filesystem::path temp = path;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) throw std::runtime_error("cannot write " + temp.string());
    }
    std::error_code error;
    std::filesystem::rename(temp, path, error);
    if (error) {
        std::filesystem::remove(temp, error);
        throw std::runtime_error("cannot replace " + path.string());
    }
}

void WriteTextFile(const std::filesystem::path& path, std::string_view text) {
    WriteFileWhole(path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

} // namespace tools
