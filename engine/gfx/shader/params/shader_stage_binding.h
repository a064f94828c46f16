#pragma once
// CShaderStageBinding: one program of one stage with, for each parameter row the stage
// uses, where that program keeps it (location word, register base, element count); and the
// register bitmaps that say which 16-byte constant registers are taken.
//
//   CShaderStageBinding* b = CShaderStageBinding::Create(rows, pixelProgram, heap);
//   b->AppendTableLocationsPixel(table, 0, ~0ull);
//   if (!TestRegisterRange(bitmap, 65, location, 4)) MarkRegisterRange(bitmap, 65, location, 4);
//   b->Destroy(heap);
//
// Location word: bits 0..15 the byte offset in the constant buffer, 16..27 the element count
// the program declares, 28..31 the constant-buffer slot. Register base: the same slot and
// offset with a count of 1. A register bitmap has one bit per register, register r being
// bit r % 64 of word r / 64.

#include "engine/core/memory/memory_allocator.h"

#include <cstdint>

namespace jxgl {

class CShaderParameterTable;
class CShaderProgram;

/// The register base of a location word: slot << 28 | 1 << 16 | offset.
inline uint32_t RegisterBaseOf(uint32_t location) { return (location & 0xF000FFFFu) | (1u << 16); }

class CShaderStageBinding {
public:
    struct SEntry {
        uint32_t location;
        uint32_t registerBase;
        uint32_t elementCount;
    };
    static constexpr uint32_t kHeadBytes = 12;
    static constexpr uint32_t kAllocRequester = 6;

    /// Bytes of a binding of `entries` entries: 12 * (max(entries, 1) + 1).
    static uint64_t SizeFor(uint32_t entries) { return uint64_t{kHeadBytes} * ((entries == 0 ? 1 : entries) + 1); }
    /// A zeroed binding for `entries` entries holding a reference to `program`, or null.
    static CShaderStageBinding* Create(uint32_t entries, CShaderProgram* program, IMemoryAllocator* allocator);
    /// Drops the program reference and frees the binding through `allocator`.
    void Destroy(IMemoryAllocator* allocator);

    /// From entry `first`, for each row of `table` that the stage uses and whose bit of
    /// `mask` is set (bit 0 for row 0, and so on): the program's location of the row's name.
    /// False when the entries run out.
    bool AppendTableLocationsVertex(const CShaderParameterTable* table, uint32_t first, uint64_t mask);
    bool AppendTableLocationsPixel(const CShaderParameterTable* table, uint32_t first, uint64_t mask);
    bool AppendTableLocationsHull(const CShaderParameterTable* table, uint32_t first, uint64_t mask);
    bool AppendTableLocationsDomain(const CShaderParameterTable* table, uint32_t first, uint64_t mask);
    bool AppendTableLocationsGeometry(const CShaderParameterTable* table, uint32_t first, uint64_t mask);
    bool AppendTableLocationsCompute(const CShaderParameterTable* table, uint32_t first, uint64_t mask);

    /// The same for stage `stage` (vertex, pixel, hull, domain, geometry, compute).
    bool AppendTableLocations(uint32_t stage, const CShaderParameterTable* table, uint32_t first, uint64_t mask);

    CShaderProgram* Program() const { return m_program; }
    uint32_t Count() const { return m_count; }
    SEntry* Entries() { return reinterpret_cast<SEntry*>(reinterpret_cast<uint8_t*>(this) + kHeadBytes); }
    const SEntry* Entries() const {
        return reinterpret_cast<const SEntry*>(reinterpret_cast<const uint8_t*>(this) + kHeadBytes);
    }

private:
    CShaderStageBinding() = default;

    CShaderProgram* m_program;
    uint32_t m_count;
};

/// Whether any of the `count` registers from the location's first register is marked.
/// `words` is the bitmap's length; registers past it count as unmarked, and a count of 64
/// or more is refused (false).
bool TestRegisterRange(const uint64_t* bitmap, uint32_t words, uint32_t location, uint32_t count);
/// Marks those registers (none past the bitmap; nothing for a count of 64 or more).
void MarkRegisterRange(uint64_t* bitmap, uint32_t words, uint32_t location, uint32_t count);

} // namespace jxgl
