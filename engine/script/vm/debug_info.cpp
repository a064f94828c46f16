// Script debug information loader and its two bucket indexes.

#include "engine/script/vm/debug_info.h"

#include "engine/script/vm/byte_reader.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace zor {

namespace {

uint32_t MaskFor(uint32_t n) {
    if (n < 2) return 0;
    uint32_t p = 1;
    while (p < n) p <<= 1;
    return p - 1;
}

int CompareTexts(const DebugSymbol& a, const DebugSymbol& b) {
    const uint64_t n = std::min(a.length, b.length);
    const int c = n == 0 ? 0 : std::memcmp(a.text, b.text, n);
    if (c != 0) return c;
    if (a.length == b.length) return 0;
    return a.length < b.length ? -1 : 1;
}

/// Sorts positions by bucket, then by `less` within a bucket, and fills mask + 2 starts.
template <class BucketOf, class Less>
void BuildIndex(uint32_t* order, uint32_t* buckets, uint32_t count, uint32_t mask, BucketOf bucketOf, Less less) {
    for (uint32_t i = 0; i < count; ++i) order[i] = i;
    std::sort(order, order + count, [&](uint32_t x, uint32_t y) {
        const uint32_t bx = bucketOf(x);
        const uint32_t by = bucketOf(y);
        return bx != by ? bx < by : less(x, y);
    });
    uint32_t position = 0;
    for (uint32_t b = 0; b <= mask; ++b) {
        while (position < count && bucketOf(order[position]) < b) ++position;
        buckets[b] = position;
    }
    buckets[mask + 1] = count;
}

}  // namespace

CDebugInfo* CDebugInfo::Create(jxgl::IMemoryAllocator* allocator, IByteReader* reader) {
    if (reader == nullptr) return nullptr;
    void* memory = ScriptAllocate(allocator, sizeof(CDebugInfo));
    if (memory == nullptr) return nullptr;
    auto* info = new (memory) CDebugInfo();
    info->m_allocator = allocator;
    if (!info->Load(reader) || !info->BuildIndexes()) {
        info->Destroy();
        return nullptr;
    }
    return info;
}

void CDebugInfo::Destroy() {
    jxgl::IMemoryAllocator* a = m_allocator;
    ScriptFree(a, m_symbolBuckets);
    ScriptFree(a, m_symbolOrder);
    ScriptFree(a, m_symbols);
    ScriptFree(a, m_rangeBuckets);
    ScriptFree(a, m_rangeOrder);
    ScriptFree(a, m_ranges);
    ScriptFree(a, m_sourceNames);
    this->~CDebugInfo();
    ScriptFree(a, this);
}

bool CDebugInfo::Load(IByteReader* reader) {
    IByteBlock* block = reader->GetBlock();
    if (block == nullptr) return false;
    const uint8_t* base = block->GetBase();

    uint16_t names = 0;
    if (!reader->Read(&names, 2)) return false;
    m_sourceNames = static_cast<const char**>(ScriptAllocate(m_allocator, uint64_t{names} * sizeof(const char*)));
    if (m_sourceNames == nullptr) return false;
    for (uint32_t i = 0; i < names; ++i) {
        uint16_t length = 0;
        uint32_t hash = 0;
        if (!reader->Read(&length, 2) || !reader->Read(&hash, 4)) return false;
        m_sourceNames[i] = reinterpret_cast<const char*>(base + reader->Tell());
        if (!reader->Skip(uint64_t{length} + 1)) return false;
        m_sourceNameCount = i + 1;
    }

    uint32_t ranges = 0;
    if (!reader->Read(&ranges, 4)) return false;
    // Refuse a count the remaining bytes cannot hold before allocating for it.
    if (uint64_t{ranges} * 8 > reader->GetRemaining()) return false;
    m_ranges = static_cast<CodeRange*>(ScriptAllocate(m_allocator, uint64_t{ranges} * sizeof(CodeRange)));
    if (m_ranges == nullptr) return false;
    for (uint32_t i = 0; i < ranges; ++i) {
        CodeRange r{};
        if (!reader->Read(&r.codeOffset, 4) || !reader->Read(&r.first, 2) || !reader->Read(&r.second, 2)) return false;
        m_ranges[i] = r;
        m_rangeCount = i + 1;
    }

    uint16_t symbols = 0;
    if (!reader->Read(&symbols, 2)) return false;
    m_symbols = static_cast<DebugSymbol*>(ScriptAllocate(m_allocator, uint64_t{symbols} * sizeof(DebugSymbol)));
    if (m_symbols == nullptr) return false;
    for (uint32_t i = 0; i < symbols; ++i) {
        uint16_t length = 0;
        uint32_t hash = 0;
        if (!reader->Read(&length, 2) || !reader->Read(&hash, 4)) return false;
        m_symbols[i] = DebugSymbol{reinterpret_cast<const char*>(base + reader->Tell()), length, hash};
        if (!reader->Skip(uint64_t{length} + 1)) return false;
        m_symbolCount = i + 1;
    }
    return true;
}

bool CDebugInfo::BuildIndexes() {
    m_rangeMask = MaskFor(m_rangeCount);
    m_symbolMask = MaskFor(m_symbolCount);
    m_rangeOrder = static_cast<uint32_t*>(ScriptAllocate(m_allocator, uint64_t{m_rangeCount} * 4));
    m_rangeBuckets = static_cast<uint32_t*>(ScriptAllocate(m_allocator, (uint64_t{m_rangeMask} + 2) * 4));
    m_symbolOrder = static_cast<uint32_t*>(ScriptAllocate(m_allocator, uint64_t{m_symbolCount} * 4));
    m_symbolBuckets = static_cast<uint32_t*>(ScriptAllocate(m_allocator, (uint64_t{m_symbolMask} + 2) * 4));
    if (m_rangeOrder == nullptr || m_rangeBuckets == nullptr || m_symbolOrder == nullptr || m_symbolBuckets == nullptr) {
        return false;
    }
    const CodeRange* ranges = m_ranges;
    const uint32_t rangeMask = m_rangeMask;
    BuildIndex(
        m_rangeOrder, m_rangeBuckets, m_rangeCount, rangeMask,
        [&](uint32_t p) { return (ranges[p].codeOffset >> 2) & rangeMask; },
        [&](uint32_t x, uint32_t y) {
            return static_cast<int32_t>(ranges[x].codeOffset) < static_cast<int32_t>(ranges[y].codeOffset);
        });
    const DebugSymbol* symbols = m_symbols;
    const uint32_t symbolMask = m_symbolMask;
    BuildIndex(
        m_symbolOrder, m_symbolBuckets, m_symbolCount, symbolMask,
        [&](uint32_t p) { return symbols[p].hash & symbolMask; },
        [&](uint32_t x, uint32_t y) { return CompareTexts(symbols[x], symbols[y]) > 0; });
    return true;
}

const CodeRange* CDebugInfo::FindRange(uint32_t offset) const {
    if (m_rangeCount == 0) return nullptr;
    const uint32_t b = (offset >> 2) & m_rangeMask;
    for (uint32_t i = m_rangeBuckets[b]; i < m_rangeBuckets[b + 1]; ++i) {
        if (m_ranges[m_rangeOrder[i]].codeOffset == offset) return &m_ranges[m_rangeOrder[i]];
    }
    return nullptr;
}

const DebugSymbol* CDebugInfo::FindSymbol(const char* text, uint64_t length, uint32_t hash) const {
    if (m_symbolCount == 0 || text == nullptr) return nullptr;
    const DebugSymbol key{text, length, hash};
    const uint32_t b = hash & m_symbolMask;
    for (uint32_t i = m_symbolBuckets[b]; i < m_symbolBuckets[b + 1]; ++i) {
        if (CompareTexts(m_symbols[m_symbolOrder[i]], key) == 0) return &m_symbols[m_symbolOrder[i]];
    }
    return nullptr;
}

}  // namespace zor
