#pragma once
// CShaderRegisterLayout: a precomputed placement of a shader's parameters in constant
// registers, per stage, for one package context mask. Shaders that place their parameters
// themselves (terrain and landscape) build one and bind it on the shader context; while it
// is bound the covered stages take their rows' registers from it instead of from the
// programs' locations.
//
//   const int16_t counts[6] = {2, 1, -1, -1, -1, -1};   // vertex 2, pixel 1, others not covered
//   CShaderRegisterLayout* layout = CShaderRegisterLayout::Create(heap, mask, counts, entries);
//   context->BindRegisterLayout(layout);                // false when it does not fit the shader
//   layout->Release();

#include "engine/core/memory/memory_allocator.h"
#include "engine/core/services/resource_base.h"

#include <cstdint>

namespace jxgl {

class CShaderRegisterLayout final : public CResource {
public:
    /// One entry: the register location word and the element count placed there.
    struct SEntry {
        uint32_t location;
        uint16_t elementCount;
        uint16_t unused;
    };
    static_assert(sizeof(SEntry) == 8);
    static constexpr uint32_t kStageCount = 6;

    /// A layout for `contextMask` with `counts` entries per stage (vertex to compute; negative:
    /// the stage is not covered) and the entries of the covered stages in stage order; one
    /// reference (the caller's). Null when `allocator` is null or gives no memory.
    static CShaderRegisterLayout* Create(IMemoryAllocator* allocator, uint64_t contextMask,
                                         const int16_t counts[kStageCount], const SEntry* entries);
    /// Frees the layout through its allocator.
    void OnFinalRelease() override;

    /// Whether the layout covers `stage`.
    bool Covers(uint32_t stage) const { return stage < kStageCount && m_counts[stage] >= 0; }
    /// Entries of a covered stage (0 for one not covered).
    uint32_t Count(uint32_t stage) const { return Covers(stage) ? static_cast<uint32_t>(m_counts[stage]) : 0; }
    /// Entry `index` of `stage`, or null past its entries.
    const SEntry* Entry(uint32_t stage, uint32_t index) const;
    uint64_t ContextMask() const { return m_contextMask; }

private:
    CShaderRegisterLayout() = default;
    ~CShaderRegisterLayout() override = default;

    IMemoryAllocator* m_allocator = nullptr;
    uint64_t m_contextMask = 0;
    int16_t m_counts[kStageCount] = {};
    uint32_t m_total = 0;
};

} // namespace jxgl
