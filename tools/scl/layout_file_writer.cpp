// Screen-layout file containers.

#include "tools/scl/layout_file_writer.h"

#include "tools/base/binary_writer.h"

namespace tools {

namespace layout_file_writer {

struct CountAt {
    int before;  ///< block offset before 0055 (-1: none)
    int from;    ///< block offset from 0055 (-1: none)
};

void PutU16(std::vector<uint8_t>& block, int at, uint16_t v) {
    if (at < 0) return;
    block[static_cast<size_t>(at)] = static_cast<uint8_t>(v);
    block[static_cast<size_t>(at) + 1] = static_cast<uint8_t>(v >> 8);
}

void PutU32(std::vector<uint8_t>& block, int at, uint32_t v) {
    PutU16(block, at, static_cast<uint16_t>(v));
    PutU16(block, at + 2, static_cast<uint16_t>(v >> 16));
}


std::vector<uint8_t> HeaderBlock(const LayoutHeaderCounts& c, uint32_t chunkCount, bool current) {
    std::vector<uint8_t> block(68, 0);
    const auto at = [current](CountAt where) { return current ? where.from : where.before; };
    PutU32(block, 0, c.firstBlockWord);
    PutU32(block, 4, chunkCount);
    PutU16(block, at({8, 8}), c.textureNameCount);
    PutU16(block, at({-1, 10}), c.curveCount);
    PutU16(block, at({10, 12}), c.paneCount);
    const CountAt kinds[14] = {{12, 16}, {14, 18}, {16, 20}, {18, 22}, {28, 30}, {-1, -1}, {30, 32},
                               {32, 34}, {34, 36}, {-1, -1}, {52, 54}, {54, 56}, {-1, 58}, {-1, -1}};
    for (int k = 0; k < 14; ++k) PutU16(block, at(kinds[k]), c.kindCounts[k]);
    PutU16(block, at({20, 14}), c.chunk2RecordCount);
    PutU16(block, at({22, 24}), c.groupCount);
    PutU16(block, at({24, 26}), c.animationCount);
    PutU16(block, at({26, 28}), c.frameEventCount);
    PutU16(block, at({46, 52}), c.chunk8RecordCount);
    PutU32(block, at({36, 40}), c.textureMapCount);
    PutU16(block, at({44, 38}), c.attachmentCount);
    if (current) {
        PutU32(block, 48, c.keyReserve);
    } else {
        PutU32(block, 48, c.copiedWord);
    }
    return block;
}

} // namespace layout_file_writer

uint32_t LayoutVersionWord(std::string_view digits) {
    uint32_t word = 0;
    for (size_t i = 0; i < 4; ++i) word = word << 8 | static_cast<uint8_t>(i < digits.size() ? digits[i] : '0');
    return word;
}

std::vector<uint8_t> LayoutText(std::string_view text) { return {text.begin(), text.end()}; }

std::vector<uint8_t> LayoutU16s(const std::vector<uint16_t>& values) {
    std::vector<uint8_t> bytes;
    for (const uint16_t v : values) {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
    return bytes;
}

std::vector<uint8_t> BuildLayoutChunk(const LayoutChunk& chunk) {
    BinaryWriter tables;
    for (const LayoutTable& table : chunk.tables) {
        tables.U32(table.id);
        tables.U32(static_cast<uint32_t>(table.records.size()));
        tables.U32(0);
        // Offsets of each record's size word, from the end of the offset array.
        uint32_t offset = 0;
        for (const auto& record : table.records) {
            tables.U32(offset);
            offset += 4 + static_cast<uint32_t>(record.size());
        }
        for (const auto& record : table.records) {
            tables.U32(static_cast<uint32_t>(record.size()));
            tables.Bytes(record);
        }
    }
    const auto recordBytes = static_cast<uint32_t>(chunk.recordArea.size());
    const auto tableBytes = static_cast<uint32_t>(tables.Size());
    BinaryWriter w;
    w.U32(chunk.id);
    w.U32(28 + recordBytes + tableBytes);
    w.U32(recordBytes);
    w.U32(tableBytes);
    w.U16(static_cast<uint16_t>(chunk.tables.size()));
    w.U16(chunk.recordCount);
    w.U32(28);
    w.U32(chunk.tables.empty() ? 0 : 28 + recordBytes);
    w.Bytes(chunk.recordArea);
    w.Bytes(tables.Data());
    return w.Data();
}

std::vector<uint8_t> BuildLayoutFile(const LayoutFileSpec& spec) {
    BinaryWriter w;
    w.FourCC(spec.magic);
    w.U32(LayoutVersionWord(spec.version));
    const bool current = LayoutVersionWord(spec.version) >= LayoutVersionWord("0055");
    const uint32_t chunkCount = spec.chunkCount != 0 ? spec.chunkCount : static_cast<uint32_t>(spec.chunks.size());
    w.Bytes(layout_file_writer::HeaderBlock(spec.counts, chunkCount, current));
    for (const LayoutChunk& chunk : spec.chunks) w.Bytes(BuildLayoutChunk(chunk));
    return w.Data();
}

} // namespace tools
