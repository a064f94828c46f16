// The game archive's files for the data builder (link_data_writer.h).

#include "tools/base/link_data_writer.h"

#include "tools/base/binary_writer.h"
#include "tools/base/zlib_chunks.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace tools {

std::vector<uint8_t> ChunkedEntry(std::span<const uint8_t> data, uint32_t chunkSize,
                                  const ChunkedEntryOptions& options) {
    if (chunkSize == 0 || chunkSize % 128 != 0) throw std::invalid_argument("chunked entry: bad chunk size");
    const uint32_t count = static_cast<uint32_t>((data.size() + chunkSize - 1) / chunkSize);
    std::vector<std::vector<uint8_t>> chunks;
    for (uint32_t i = 0; i < count; ++i) {
        const auto piece = data.subspan(size_t{i} * chunkSize, std::min<size_t>(chunkSize, data.size() - size_t{i} * chunkSize));
        BinaryWriter packed;
        WriteZlibBlock(packed, piece, options.level);
        if (options.rawChunks.count(i) != 0 || packed.Size() >= piece.size()) {
            chunks.emplace_back(piece.begin(), piece.end());
        } else {
            chunks.push_back(packed.Data());
        }
    }
    BinaryWriter w;
    w.U32(chunkSize);
    w.U32(count);
    w.U32(static_cast<uint32_t>(data.size()));
    for (const auto& chunk : chunks) w.U32(static_cast<uint32_t>(chunk.size()));
    w.Align(128);
    for (const auto& chunk : chunks) {
        w.Bytes(chunk);
        w.Align(128);
    }
    return w.Data();
}

void LinkDataPair::AddStored(uint32_t id, std::span<const uint8_t> data) {
    Record& r = m_records.at(id);
    r = {m_data.size(), data.size(), data.size(), 1};
    m_data.insert(m_data.end(), data.begin(), data.end());
    m_data.resize((m_data.size() + 127) & ~size_t{127});
}

void LinkDataPair::AddCompressed(uint32_t id, std::span<const uint8_t> data, uint32_t chunkSize,
                                 const ChunkedEntryOptions& options) {
    const std::vector<uint8_t> entry = ChunkedEntry(data, chunkSize, options);
    Record& r = m_records.at(id);
    r = {m_data.size(), data.size(), entry.size(), 3};
    m_data.insert(m_data.end(), entry.begin(), entry.end());
}

void LinkDataPair::AddRawRecord(uint32_t id, uint64_t offset, uint64_t size, uint64_t storedSize, uint32_t flags) {
    m_records.at(id) = {offset, size, storedSize, flags};
}

std::vector<uint8_t> LinkDataPair::IndexFile(uint32_t recordsShort) const {
    BinaryWriter w;
    for (size_t n = 0; n + recordsShort < 2076; ++n) {
        const Record& r = m_records[n];
        w.U64(r.offset);
        w.U64(r.size);
        w.U64(r.storedSize);
        w.U32(r.flags);
        w.U32(0);
    }
    return w.Data();
}

void LinkDataPair::WriteFiles(const std::filesystem::path& folder, const std::string& languageCode) const {
    WriteBytesFile(folder / ("LINKDATA0" + languageCode + ".IDX"), IndexFile());
    WriteBytesFile(folder / ("LINKDATA0" + languageCode + ".BIN"), m_data);
}

std::filesystem::path DlcEntryPath(const std::filesystem::path& root, uint32_t id, const std::string& suffix) {
    char name[64];
    std::snprintf(name, sizeof name, "%05u%s.bin", id - 2076, suffix.c_str());
    return root / "dlc_data" / name;
}

std::filesystem::path DlcFixDataPath(const std::filesystem::path& root, uint32_t itemNumber) {
    char name[64];
    std::snprintf(name, sizeof name, "dlcfixdata_%6u.bin", itemNumber);
    return root / "dlc_data" / name;
}

void WriteBytesFile(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

} // namespace tools
