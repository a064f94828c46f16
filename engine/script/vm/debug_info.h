#pragma once
// Script debug information: source names, code ranges and debug symbols a code object may
// carry beside its byte code. The virtual machine never consults it; it is loaded, indexed
// and kept for tools.
//
// Image (little-endian): u16 count of source names {u16 n, u32 hash, n bytes, NUL};
// u32 count of code ranges {u32 code offset, u16 first, u16 second};
// u16 count of debug symbols {u16 n, u32 name hash, n bytes, NUL}. Texts point into the
// image bytes, which the caller keeps alive.

#include "engine/script/vm/script_memory.h"

#include <cstdint>

namespace zor {

class IByteReader;

struct CodeRange {
    uint32_t codeOffset;
    uint16_t first;
    uint16_t second;
};

struct DebugSymbol {
    const char* text;
    uint64_t length;
    uint32_t hash;
};

class CDebugInfo {
public:
    /// Loads the three sections and builds both indexes; null (everything released) when
    /// the reader has no block or a read fails.
    static CDebugInfo* Create(jxgl::IMemoryAllocator* allocator, IByteReader* reader);
    void Destroy();

    uint32_t GetSourceNameCount() const { return m_sourceNameCount; }
    const char* GetSourceName(uint32_t i) const { return i < m_sourceNameCount ? m_sourceNames[i] : nullptr; }
    uint32_t GetCodeRangeCount() const { return m_rangeCount; }
    const CodeRange* GetCodeRanges() const { return m_ranges; }
    uint32_t GetSymbolCount() const { return m_symbolCount; }
    const DebugSymbol* GetSymbols() const { return m_symbols; }

    /// Positions of the code ranges ordered by bucket ((offset >> 2) & mask), then offset.
    const uint32_t* GetRangeOrder() const { return m_rangeOrder; }
    uint32_t GetRangeBucketMask() const { return m_rangeMask; }
    /// Bucket starts (mask + 2 entries) into GetRangeOrder.
    const uint32_t* GetRangeBuckets() const { return m_rangeBuckets; }
    /// Positions of the symbols ordered by bucket (hash & mask), then name descending.
    const uint32_t* GetSymbolOrder() const { return m_symbolOrder; }
    uint32_t GetSymbolBucketMask() const { return m_symbolMask; }
    const uint32_t* GetSymbolBuckets() const { return m_symbolBuckets; }

    /// The range whose code offset equals `offset`, or null.
    const CodeRange* FindRange(uint32_t offset) const;
    /// The symbol named `text` with hash `hash`, or null.
    const DebugSymbol* FindSymbol(const char* text, uint64_t length, uint32_t hash) const;

private:
    CDebugInfo() = default;
    ~CDebugInfo() = default;
    bool Load(IByteReader* reader);
    bool BuildIndexes();

    jxgl::IMemoryAllocator* m_allocator = nullptr;
    const char** m_sourceNames = nullptr;
    uint32_t m_sourceNameCount = 0;
    CodeRange* m_ranges = nullptr;
    uint32_t m_rangeCount = 0;
    uint32_t* m_rangeOrder = nullptr;
    uint32_t* m_rangeBuckets = nullptr;
    uint32_t m_rangeMask = 0;
    DebugSymbol* m_symbols = nullptr;
    uint32_t m_symbolCount = 0;
    uint32_t* m_symbolOrder = nullptr;
    uint32_t* m_symbolBuckets = nullptr;
    uint32_t m_symbolMask = 0;
};

}  // namespace zor
