#include "tools/base/split_data_file_writer.h"

#include "tools/base/data_set.h"

#include <cstdio>

namespace tools {

std::string SplitDataFileName(const std::string& mainPath, uint32_t split, uint32_t sub) {
    split &= 0xFFFu;
    sub &= 0xFu;
    std::string name = mainPath;
    if (split != kNoSplit) name += std::to_string(split);
    if (sub != kNoSub) {
        name += '_';
        name += std::to_string(sub);
    }
    return name;
}

std::string LocationText(uint64_t offset, uint64_t size, uint32_t split, uint32_t sub) {
    char text[96];
    int n = std::snprintf(text, sizeof(text), "%llx@%llx", static_cast<unsigned long long>(offset),
                          static_cast<unsigned long long>(size));
    if ((split & 0xFFFu) != kNoSplit) n += std::snprintf(text + n, sizeof(text) - n, "#%x", split & 0xFFFu);
    if ((sub & 0xFu) != kNoSub) std::snprintf(text + n, sizeof(text) - n, "&%x", sub & 0xFu);
    return text;
}

std::string SplitDataFileWriter::Add(ResourceSpec& resource, uint32_t split, uint32_t sub) {
    const std::vector<uint8_t> record = BuildStandaloneRecord(resource);
    const uint64_t offset = AddBytes(record, split, sub);
    resource.storage = Storage::Package;
    resource.location = LocationText(offset, record.size(), split, sub);
    return resource.location;
}

uint64_t SplitDataFileWriter::AddBytes(std::span<const uint8_t> bytes, uint32_t split, uint32_t sub) {
    std::vector<uint8_t>& file = m_files[(sub & 0xFu) << 12 | (split & 0xFFFu)];
    const uint64_t offset = file.size();
    file.insert(file.end(), bytes.begin(), bytes.end());
    return offset;
}

const std::vector<uint8_t>& SplitDataFileWriter::FileBytes(uint32_t split, uint32_t sub) {
    return m_files[(sub & 0xFu) << 12 | (split & 0xFFFu)];
}

void SplitDataFileWriter::WriteFiles() const {
    for (const auto& [key, bytes] : m_files) {
        WriteFileWhole(SplitDataFileName(m_mainPath.string(), key & 0xFFFu, key >> 12), bytes);
    }
}

} // namespace tools
