// Register layouts of shaders (shader_register_layout.h), and their attach to a parameter
// table (shader_parameter_table.h).

#include "engine/gfx/shader/params/shader_register_layout.h"

#include "engine/gfx/shader/params/shader_parameter_table.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace jxgl {

CShaderRegisterLayout* CShaderRegisterLayout::Create(IMemoryAllocator* allocator, uint64_t contextMask,
                                                     const int16_t counts[kStageCount], const SEntry* entries) {
    if (allocator == nullptr || counts == nullptr) return nullptr;
    uint32_t total = 0;
    for (uint32_t s = 0; s < kStageCount; ++s) total += counts[s] > 0 ? static_cast<uint32_t>(counts[s]) : 0;
    if (total != 0 && entries == nullptr) return nullptr;
    void* memory = allocator->AllocateZeroed(sizeof(CShaderRegisterLayout) + uint64_t{total} * sizeof(SEntry),
                                             SAllocTag{6});
    if (memory == nullptr) return nullptr;
    auto* layout = new (memory) CShaderRegisterLayout();
    layout->m_refCount = 1;
    layout->m_allocator = allocator;
    layout->m_contextMask = contextMask;
    std::memcpy(layout->m_counts, counts, sizeof layout->m_counts);
    layout->m_total = total;
    if (total != 0) std::memcpy(static_cast<void*>(layout + 1), entries, uint64_t{total} * sizeof(SEntry));
    return layout;
}

void CShaderRegisterLayout::OnFinalRelease() {
    IMemoryAllocator* allocator = m_allocator;
    this->~CShaderRegisterLayout();
    allocator->Free(this);
}

const CShaderRegisterLayout::SEntry* CShaderRegisterLayout::Entry(uint32_t stage, uint32_t index) const {
    if (!Covers(stage) || index >= Count(stage)) return nullptr;
    uint32_t first = 0;
    for (uint32_t s = 0; s < stage; ++s) first += Count(s);
    return reinterpret_cast<const SEntry*>(this + 1) + first + index;
}

namespace shader_register_layout {

/// One row's registers of the covered stages from the layout (k: running first entries).
void AttachRow(CShaderParameterTable& table, uint32_t r, const CShaderRegisterLayout& layout, uint32_t* k,
               const bool* force) {
    SShaderParameterRow& row = table.Rows()[r];
    const uint64_t bit = uint64_t{1} << (r & 63);
    for (uint32_t s = 0; s < CShaderRegisterLayout::kStageCount; ++s) {
        if (!layout.Covers(s) || row.StageIndex(s) < 0) continue;
        row.Location(s) = 0;  // the register form
        const CShaderRegisterLayout::SEntry* e = layout.Entry(s, k[s]++);
        const uint32_t w = e != nullptr ? e->location : 0;
        // A single value has no element count: it goes up whole (as the program attach has it).
        const uint32_t a = e != nullptr && row.elementCount != 0 ? e->elementCount : 0;
        const uint32_t m = std::min<uint32_t>(a, row.elementCount);
        if (force[s] || w != row.RegisterBase(s)) {
            row.dirtyFirst = 0;
            row.dirtyCount = static_cast<uint16_t>(m);
            if (row.valueSource != kValueNone) table.dirtyMask |= bit;
            row.RegisterBase(s) = w;
        } else if (row.Uploaded(s) < a) {
            if (row.dirtyCount == 0) {
                row.dirtyFirst = static_cast<uint16_t>(std::min<uint32_t>(row.Uploaded(s), row.elementCount));
            }
            row.dirtyCount = static_cast<uint16_t>(m > row.dirtyFirst ? m - row.dirtyFirst : 0);
            if (row.dirtyCount != 0) table.dirtyMask |= bit;
        }
        row.Uploaded(s) = static_cast<uint16_t>(a);
        if (s >= 2) {
            const auto presence = static_cast<uint16_t>(1u << (s - 2));
            row.extraStagePresence = static_cast<uint16_t>(w != 0 ? row.extraStagePresence | presence
                                                                  : row.extraStagePresence & ~presence);
        }
    }
    const bool bound = row.locationVP[0] != 0 || row.locationVP[1] != 0 || row.registerBaseVP[0] != 0 ||
                       row.registerBaseVP[1] != 0 || row.extraStagePresence != 0;
    table.boundMask = bound ? table.boundMask | bit : table.boundMask & ~bit;
}

} // namespace shader_register_layout

void CShaderParameterTable::AttachRegisterLayout(const CShaderRegisterLayout* layout, uint32_t first[kStageCount],
                                                 const bool force[kStageCount]) {
    if (layout == nullptr) return;
    for (uint32_t r = 0; r < rowCount; ++r) shader_register_layout::AttachRow(*this, r, *layout, first, force);
}

void CShaderParameterTable::AttachRegisterLayoutActive(const CShaderRegisterLayout* layout,
                                                       uint32_t first[kStageCount], const bool force[kStageCount]) {
    if (layout == nullptr) return;
    SShaderSharedRows* shared = SharedRows();
    for (uint32_t i = 0; i < shared->activeCount; ++i) {
        shader_register_layout::AttachRow(*this, shared->list[i], *layout, first, force);
    }
    boundMask &= shared->activeMask;
}

} // namespace jxgl
