// Screen-layout file container: header normalisation, chunk framing and table directories.

#include "engine/scl/file/layout_file_reader.h"

#include "engine/core/memory/memory_allocator.h"
#include "engine/file/stream/input_stream.h"
#include "engine/scl/base/layout_memory.h"

#include <cstring>

namespace jxgl::scl {

namespace {

uint16_t U16At(const uint8_t* p, uint32_t at) { return static_cast<uint16_t>(p[at] | p[at + 1] << 8); }

uint32_t U32At(const uint8_t* p, uint64_t at) {
    return uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 3]) << 24;
}

// Block offsets of the u16 counts, before 0055 and from 0055; -1: the field stays 0.
struct SCountField {
    uint16_t SLayoutFileHeader::*field;
    int16_t before;
    int16_t from;
};

constexpr SCountField kCountFields[] = {
    {&SLayoutFileHeader::textureNameCount, 8, 8},  {&SLayoutFileHeader::curveCount, -1, 10},
    {&SLayoutFileHeader::paneCount, 10, 12},       {&SLayoutFileHeader::kindCount0, 12, 16},
    {&SLayoutFileHeader::kindCount1, 14, 18},      {&SLayoutFileHeader::kindCount2, 16, 20},
    {&SLayoutFileHeader::kindCount3, 18, 22},      {&SLayoutFileHeader::chunk2RecordCount, 20, 14},
    {&SLayoutFileHeader::groupCount, 22, 24},      {&SLayoutFileHeader::animationCount, 24, 26},
    {&SLayoutFileHeader::frameEventCount, 26, 28}, {&SLayoutFileHeader::kindCount4, 28, 30},
    {&SLayoutFileHeader::kindCount6, 30, 32},      {&SLayoutFileHeader::kindCount7, 32, 34},
    {&SLayoutFileHeader::kindCount8, 34, 36},      {&SLayoutFileHeader::chunk8RecordCount, 46, 52},
    {&SLayoutFileHeader::attachmentCount, 44, 38}, {&SLayoutFileHeader::kindCount10, 52, 54},
    {&SLayoutFileHeader::kindCount11, 54, 56},     {&SLayoutFileHeader::kindCount12, -1, 58},
};

} // namespace

void NormaliseLayoutHeader(uint32_t magic, uint32_t version, const uint8_t* block, SLayoutFileHeader* header) {
    *header = SLayoutFileHeader{};
    header->magic = magic;
    header->version = version;
    header->firstBlockWord = U32At(block, 0);
    header->chunkCount = U32At(block, 4);
    const bool current = version >= kLayoutVersionCurveChunk;
    for (const SCountField& f : kCountFields) {
        const int16_t at = current ? f.from : f.before;
        if (at >= 0) header->*f.field = U16At(block, static_cast<uint32_t>(at));
    }
    header->textureMapCount = U32At(block, current ? 40 : 36);
    header->textureMapCountCopy = header->textureMapCount;
    if (current) {
        header->keyReserve = U32At(block, 48);
    } else {
        header->copiedWord = U32At(block, 48);
    }
}

// --- tables ----------------------------------------------------------------------------------

void CLayoutChunkTables::Release() {
    if (m_tables) {
        for (uint32_t i = 0; i < m_tableCount; ++i) {
            m_heap->Free(m_tables[i].sizes);
            m_heap->Free(m_tables[i].positions);
        }
        m_heap->Free(m_tables);
    }
    m_tables = nullptr;
    m_tableCount = 0;
    m_body = nullptr;
}

bool CLayoutChunkTables::Parse(const uint8_t* body, uint32_t bodySize, const SLayoutChunkHeader& chunk,
                               IMemoryAllocator* heap) {
    Release();
    m_body = body;
    m_heap = heap;
    if (chunk.tableCount == 0) return true;
    if (!heap || chunk.tableDirectoryOffset < kLayoutChunkHeaderSize) return false;
    uint64_t at = chunk.tableDirectoryOffset - kLayoutChunkHeaderSize;
    // Each table takes at least its 12-byte header.
    if (at > bodySize || uint64_t{chunk.tableCount} * 12 > bodySize - at) return false;
    m_tables = static_cast<STable*>(heap->AllocateZeroed(sizeof(STable) * chunk.tableCount, kLayoutTag));
    if (!m_tables) return false;
    for (uint32_t t = 0; t < chunk.tableCount; ++t) {
        if (bodySize - at < 12) return Release(), false;
        STable& table = m_tables[m_tableCount++];
        table.position = static_cast<uint32_t>(at);
        table.id = U32At(body, at);
        table.count = U32At(body, at + 4);
        at += 12;
        // The offsets alone take 4 bytes per record, and every record at least its size word.
        if (uint64_t{table.count} * 8 > bodySize - at) return Release(), false;
        if (table.count != 0) {
            table.sizes = static_cast<uint32_t*>(heap->Allocate(sizeof(uint32_t) * table.count, kLayoutTag));
            table.positions = static_cast<uint32_t*>(heap->Allocate(sizeof(uint32_t) * table.count, kLayoutTag));
            if (!table.sizes || !table.positions) return Release(), false;
        }
        const uint64_t records = at + uint64_t{table.count} * 4;  // the first size word
        for (uint32_t j = 0; j < table.count; ++j) {
            const uint64_t position = uint64_t{U32At(body, at + 4ull * j)} + 4ull * table.count;
            table.positions[j] = position > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(position);
        }
        at = records;
        for (uint32_t j = 0; j < table.count; ++j) {
            if (bodySize - at < 4) return Release(), false;
            const uint32_t size = U32At(body, at);
            at += 4;
            if (size > bodySize - at) return Release(), false;
            table.sizes[j] = size;
            at += size;
            // The offset must name a record that lies inside the body as well.
            const uint64_t data = uint64_t{table.position} + 16 + table.positions[j];
            if (data > bodySize || size > bodySize - data) return Release(), false;
        }
    }
    return true;
}

const CLayoutChunkTables::STable* CLayoutChunkTables::Find(uint32_t id) const {
    for (uint32_t i = 0; i < m_tableCount; ++i) {
        if (m_tables[i].id == id) return &m_tables[i];
    }
    return nullptr;
}

uint32_t CLayoutChunkTables::RecordCount(uint32_t id) const {
    const STable* table = Find(id);
    return table ? table->count : 0;
}

uint32_t CLayoutChunkTables::RecordSize(uint32_t id, int32_t index) const {
    const STable* table = Find(id);
    const auto i = static_cast<int16_t>(index);
    if (!table || i < 0 || static_cast<uint32_t>(i) >= table->count) return kNoRecord;
    return table->sizes[i];
}

const uint8_t* CLayoutChunkTables::RecordData(uint32_t id, int32_t index, uint32_t* size) const {
    const STable* table = Find(id);
    const auto i = static_cast<int16_t>(index);
    if (!table || i < 0 || static_cast<uint32_t>(i) >= table->count) return nullptr;
    *size = table->sizes[i];
    return m_body + table->position + 16 + table->positions[i];
}

bool CLayoutChunkTables::ReadRecord(void* buffer, uint32_t capacity, uint32_t id, int32_t index) const {
    uint32_t size = 0;
    const uint8_t* data = RecordData(id, index, &size);
    if (!data || size > capacity) return false;
    std::memcpy(buffer, data, size);
    return true;
}

// --- reader ----------------------------------------------------------------------------------

void CLayoutFileReader::ReleaseBody() {
    m_tables.Release();
    if (m_body) (m_bodyFromFallback ? m_fallback : m_heap)->Free(m_body);
    m_body = nullptr;
    m_bodySize = 0;
    m_bodyFromFallback = false;
}

void CLayoutFileReader::Reset() {
    ReleaseBody();
    m_stream = nullptr;
    m_streamSize = 0;
    m_position = 0;
    m_opened = false;
    m_header = {};
    m_chunk = {};
}

bool CLayoutFileReader::Skip(uint64_t count) {
    if (m_streamSize != 0 && count > m_streamSize - m_position) return false;
    const uint64_t skipped = m_stream->Skip(count);
    m_position += skipped;
    return skipped == count;
}

bool CLayoutFileReader::ReadHeader(IInputStream* stream) {
    if (m_opened || !stream) return false;
    m_stream = stream;
    uint8_t prefix[8 + kLayoutHeaderBlockSize];
    const uint64_t got = stream->ReadBytes(prefix, 0, sizeof(prefix));
    m_position += got;
    if (got != sizeof(prefix)) return false;
    const uint32_t magic = U32At(prefix, 0);
    if (magic != kLayoutFileMagic) return false;
    NormaliseLayoutHeader(magic, U32At(prefix, 4), prefix + 8, &m_header);
    m_opened = true;
    return true;
}

bool CLayoutFileReader::ReadChunkHeader(SLayoutChunkHeader* chunk) {
    uint8_t raw[kLayoutChunkHeaderSize];
    const uint64_t got = m_stream->ReadBytes(raw, 0, sizeof(raw));
    m_position += got;
    if (got != sizeof(raw)) return false;
    chunk->id = U32At(raw, 0);
    chunk->totalSize = U32At(raw, 4);
    chunk->recordAreaSize = U32At(raw, 8);
    chunk->tableAreaSize = U32At(raw, 12);
    chunk->tableCount = U16At(raw, 16);
    chunk->recordCount = U16At(raw, 18);
    chunk->recordAreaOffset = U32At(raw, 20);
    chunk->tableDirectoryOffset = U32At(raw, 24);
    // A chunk smaller than its own header, or whose areas overrun its body, is malformed.
    if (chunk->totalSize < kLayoutChunkHeaderSize) return false;
    const uint64_t body = chunk->totalSize - kLayoutChunkHeaderSize;
    return uint64_t{chunk->recordAreaSize} + chunk->tableAreaSize <= body;
}

bool CLayoutFileReader::OpenFirstChunk(uint32_t id, IInputStream* stream, uint64_t streamSize) {
    Reset();
    m_streamSize = streamSize;
    if (!ReadHeader(stream)) return false;
    for (uint32_t i = 0; i < m_header.chunkCount; ++i) {
        SLayoutChunkHeader chunk;
        if (!ReadChunkHeader(&chunk)) return false;
        if (chunk.id == id) return OpenChunk(chunk);
        if (!Skip(chunk.totalSize - kLayoutChunkHeaderSize)) return false;
    }
    return false;
}

bool CLayoutFileReader::NextChunk() {
    if (!m_opened) return false;
    SLayoutChunkHeader chunk;
    if (!ReadChunkHeader(&chunk)) return false;
    return OpenChunk(chunk);
}

bool CLayoutFileReader::OpenChunk(const SLayoutChunkHeader& chunk) {
    ReleaseBody();
    m_chunk = chunk;
    const uint64_t size = chunk.totalSize - kLayoutChunkHeaderSize;
    // An empty chunk has no body to hold; a body longer than the stream has left is refused
    // before anything is allocated.
    if (size == 0) return false;
    if (m_streamSize != 0 && size > m_streamSize - m_position) return false;
    void* body = m_heap ? m_heap->Allocate(size, kLayoutTag) : nullptr;
    if (!body && m_fallback) {
        body = m_fallback->Allocate(size, kLayoutTag);
        m_bodyFromFallback = body != nullptr;
    }
    if (!body) return false;
    m_body = static_cast<uint8_t*>(body);
    m_bodySize = static_cast<uint32_t>(size);
    const uint64_t got = m_stream->ReadBytes(m_body, 0, size);
    m_position += got;
    if (got != size) return false;
    return m_tables.Parse(m_body, m_bodySize, chunk, m_heap);
}

uint32_t CLayoutFileReader::FixedRecordSize() const {
    return m_chunk.recordCount != 0 ? m_chunk.recordAreaSize / m_chunk.recordCount : 0;
}

bool CLayoutFileReader::ReadFixedRecord(uint32_t index, void* out, uint32_t capacity) const {
    std::memset(out, 0, capacity);
    const uint32_t size = FixedRecordSize();
    if (index >= m_chunk.recordCount || size > capacity || !m_body) return false;
    const uint64_t at = uint64_t{index} * size;
    if (at + size > m_chunk.recordAreaSize) return false;
    std::memcpy(out, m_body + at, size);
    return true;
}

bool CLayoutFileReader::ReadRecordArea(uint64_t offset, void* out, uint32_t size) const {
    if (!m_body || offset > m_chunk.recordAreaSize || size > m_chunk.recordAreaSize - offset) return false;
    std::memcpy(out, m_body + offset, size);
    return true;
}

} // namespace jxgl::scl
