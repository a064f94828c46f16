// Stage bindings and register bitmaps.

#include "engine/gfx/shader/params/shader_stage_binding.h"

#include "engine/gfx/resource/program/shader_program.h"
#include "engine/gfx/shader/params/shader_parameter_table.h"

#include <new>

namespace jxgl {

namespace shader_stage_binding {

/// The two words a range touches with their bit masks (the second may be empty).
struct RangeBits {
    uint32_t word;
    uint64_t low;
    uint64_t high;  ///< bits of word + 1
};

bool Range(uint32_t location, uint32_t count, RangeBits& out) {
    if (count == 0 || count >= 64) return false;
    const uint32_t r = (location >> 4) & 0xFFFu;
    const uint32_t s = r % 64;
    out.word = r / 64;
    out.low = ((uint64_t{1} << count) - 1) << s;
    out.high = s + count > 64 ? (uint64_t{1} << (s + count - 64)) - 1 : 0;
    return true;
}

} // namespace shader_stage_binding

using shader_stage_binding::Range;
using shader_stage_binding::RangeBits;

CShaderStageBinding* CShaderStageBinding::Create(uint32_t entries, CShaderProgram* program,
                                                 IMemoryAllocator* allocator) {
    if (allocator == nullptr) return nullptr;
    void* memory = allocator->AllocateZeroed(SizeFor(entries), SAllocTag{kAllocRequester});
    if (memory == nullptr) return nullptr;
    auto* binding = new (memory) CShaderStageBinding();
    binding->m_program = program;
    binding->m_count = entries;
    if (program != nullptr) program->IncrementRefCount();
    return binding;
}

void CShaderStageBinding::Destroy(IMemoryAllocator* allocator) {
    if (m_program != nullptr) m_program->Release();
    m_program = nullptr;
    allocator->Free(this);
}

bool CShaderStageBinding::AppendTableLocations(uint32_t stage, const CShaderParameterTable* table, uint32_t first,
                                               uint64_t mask) {
    auto* rows = const_cast<CShaderParameterTable*>(table)->Rows();
    uint32_t a = first;
    for (uint32_t i = 0; i < table->rowCount; ++i, mask >>= 1) {
        if (rows[i].StageIndex(stage) < 0 || (mask & 1u) == 0) continue;
        if (a >= m_count) return false;
        const ParameterDescriptorEntry* entry = table->EntryOf(i);
        const uint32_t c = m_program != nullptr && entry != nullptr && entry->name != nullptr
                               ? m_program->FindConstant(entry->name)
                               : 0;
        Entries()[a++] = {c, c != 0 ? RegisterBaseOf(c) : 0u, (c >> 16) & 0xFFFu};
    }
    return true;
}

bool CShaderStageBinding::AppendTableLocationsVertex(const CShaderParameterTable* t, uint32_t a, uint64_t m) {
    return AppendTableLocations(0, t, a, m);
}
bool CShaderStageBinding::AppendTableLocationsPixel(const CShaderParameterTable* t, uint32_t a, uint64_t m) {
    return AppendTableLocations(1, t, a, m);
}
bool CShaderStageBinding::AppendTableLocationsHull(const CShaderParameterTable* t, uint32_t a, uint64_t m) {
    return AppendTableLocations(2, t, a, m);
}
bool CShaderStageBinding::AppendTableLocationsDomain(const CShaderParameterTable* t, uint32_t a, uint64_t m) {
    return AppendTableLocations(3, t, a, m);
}
bool CShaderStageBinding::AppendTableLocationsGeometry(const CShaderParameterTable* t, uint32_t a, uint64_t m) {
    return AppendTableLocations(4, t, a, m);
}
bool CShaderStageBinding::AppendTableLocationsCompute(const CShaderParameterTable* t, uint32_t a, uint64_t m) {
    return AppendTableLocations(5, t, a, m);
}

bool TestRegisterRange(const uint64_t* bitmap, uint32_t words, uint32_t location, uint32_t count) {
    RangeBits bits;
    if (bitmap == nullptr || !Range(location, count, bits) || bits.word >= words) return false;
    if ((bitmap[bits.word] & bits.low) != 0) return true;
    return bits.high != 0 && bits.word + 1 < words && (bitmap[bits.word + 1] & bits.high) != 0;
}

void MarkRegisterRange(uint64_t* bitmap, uint32_t words, uint32_t location, uint32_t count) {
    RangeBits bits;
    if (bitmap == nullptr || !Range(location, count, bits) || bits.word >= words) return;
    bitmap[bits.word] |= bits.low;
    if (bits.high != 0 && bits.word + 1 < words) bitmap[bits.word + 1] |= bits.high;
}

} // namespace jxgl
