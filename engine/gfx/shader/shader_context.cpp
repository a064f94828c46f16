// The shared shader context (shader_context.h): its built-in tables, the current shader's
// table slots, stage binding and table attach, and the uploads of every table.

#include "engine/gfx/shader/shader_context.h"

#include "engine/core/memory/memory_allocator.h"
#include "engine/gfx/device/command/graphics_command.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/resource/program/shader_program.h"
#include "engine/gfx/shader/shader.h"
#include "engine/gfx/shader/shader_package.h"
#include "engine/gfx/shader/params/shader_register_layout.h"
#include "engine/gfx/shader/params/shader_stage_binding.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace jxgl {

namespace shader_context_tables {

constexpr uint8_t F = kShaderFloat, F4 = kShaderFloat4, I = kShaderInt, B = kShaderBool, M = kShaderMatrix;

const ParameterDescriptorEntry kTransform[] = {
    {"mL2W", 1, F4, 1536}, {"mW2P", 31, M, 0}, {"mW2S", 11, M, 4}, {"mP2S", 3, M, 4}, {"mL2WPrev", 1, F4, 1536},
};
const ParameterDescriptorEntry kMaterial[] = {
    {"cDiff", 3, F4, 0},    {"cAmb", 3, F4, 0},    {"cSpec", 3, F4, 0}, {"cEmis", 3, F4, 0},
    {"vDiffSrc", 3, F4, 0}, {"vMatSrc", 3, F4, 0}, {"bSpec", 3, B, 0},
};
const ParameterDescriptorEntry kLighting[] = {
    {"ambLit", 35, F4, 0},  {"fog", 51, F4, 0},     {"cFog", 35, F4, 0},    {"litDir", 51, F4, 24},
    {"litPos", 35, F4, 16}, {"litCol", 35, F4, 32}, {"litAmb", 35, F4, 24}, {"litAtt", 35, F4, 16},
    {"litCos", 35, F4, 8},  {"litOcc", 34, F4, 6},
};
const ParameterDescriptorEntry kCamera[] = {{"vEye", 63, F4, 0}, {"vCamD", 3, F4, 0}};
const ParameterDescriptorEntry kShared[] = {
    {"mL2P", 1, M, 0},          {"mL2WT", 1, F4, 3},       {"bSkin", 1, B, 3},       {"nBLoop", 1, I, 0},
    {"wmask", 1, F4, 2},        {"nStageNum", 3, F, 0},    {"texIdx", 3, F4, 3},     {"texBlend", 2, F4, 21},
    {"vSpMap", 2, F4, 0},       {"vSAMap", 2, F4, 0},      {"bSM", 2, B, 3},         {"bMatIdx", 1, F, 0},
    {"bNN", 1, B, 0},           {"vCtrl", 1, F4, 1},       {"txTrs01", 1, F4, 0},    {"txTrs23", 1, F4, 0},
    {"txTrs45", 1, F4, 0},      {"txTrs67", 1, F4, 0},     {"vDithAlp", 2, F4, 0},   {"nDirLit", 3, I, 0},
    {"nPtLit", 3, I, 0},        {"nSpotLit", 3, I, 0},     {"nHemiLit", 3, I, 0},    {"nSSLoop", 2, I, 0},
    {"jitter", 2, F4, 0},       {"Scat", 51, F4, 4},       {"sdplane", 2, F4, 0},    {"scSM", 2, F4, 0},
    {"scSM2", 2, F4, 0},        {"vLPlane", 2, F4, 12},    {"vTimer", 0, F4, 0},     {"vS2VZ", 2, F4, 0},
    {"vSMDF", 2, F4, 0},        {"vSMOf", 2, F4, 4},       {"vCbW2S", 3, F4, 2},     {"mWV", 35, F4, 3},
    {"vATest", 2, F, 0},        {"vS2LZ", 2, F4, 8},       {"fLSize", 2, F, 0},      {"scSMD", 2, F4, 4},
    {"scSM2D", 2, F4, 4},       {"nSFilter", 2, I, 0},     {"fogParam1For3PL", 3, F4, 0},
    {"fogParam2For3PL", 2, F4, 0},
};
const ParameterDescriptorEntry kLightData[] = {
    {"DirLit", 0, F4, 16}, {"PointLit", 0, F4, 32}, {"SpotLit", 0, F4, 48}, {"HemiLit", 0, F4, 24}, {"MainLit", 0, F4, 6},
};

template <size_t N>
constexpr ParameterDescriptor Root(const ParameterDescriptorEntry (&entries)[N]) {
    return ParameterDescriptor{nullptr, 0, static_cast<uint32_t>(N), entries};
}
const ParameterDescriptor kDescriptors[kContextTableCount] = {Root(kTransform), Root(kMaterial), Root(kLighting),
                                                              Root(kCamera),    Root(kShared),   Root(kLightData)};
static_assert(sizeof(kShared) / sizeof(kShared[0]) == 44, "the shared table has 44 rows");

/// Bytes a row's attached storage takes (0: the row keeps its value inline).
uint32_t StorageBytes(const ParameterDescriptorEntry& e) {
    const bool needsStorage = e.elementType == kShaderMatrix ||
                              (e.elementType != kShaderInt && e.elementType != kShaderBool && e.arrayCount != 0) ||
                              e.arrayCount > 4;
    if (!needsStorage) return 0;
    const uint32_t bytes = ShaderElementSize(e.elementType) * std::max<uint32_t>(e.arrayCount, 1);
    return (bytes + 15u) & ~15u;
}

/// Bytes of every table, the shared prefix and all attached storage.
uint64_t BlockBytes() {
    uint64_t total = sizeof(SShaderSharedRows);
    for (const ParameterDescriptor& d : kDescriptors) {
        total += CShaderParameterTable::SizeFor(d.ownCount);
        for (uint32_t i = 0; i < d.ownCount; ++i) total += StorageBytes(d.entries[i]);
    }
    return total;
}

/// The engine stage of a table stage (vertex, pixel, hull, domain, geometry, compute).
constexpr EShaderStage kContextStageOfDevice[6] = {EShaderStage::Vertex, EShaderStage::Pixel,    EShaderStage::Hull,
                                          EShaderStage::Domain, EShaderStage::Geometry, EShaderStage::Compute};

/// Stores a float4 on a row: value source 1 and the dirty bit when it changed.
void SetFloat4(CShaderParameterTable* table, uint32_t r, const float v[4]) {
    SShaderParameterRow& row = table->Rows()[r];
    const float* f = row.value.floats;
    // Ordered comparison: a NaN on either side counts as a change.
    if (row.valueSource == kValueInline && f[0] == v[0] && f[1] == v[1] && f[2] == v[2] && f[3] == v[3]) return;
    row.valueSource = kValueInline;
    std::memcpy(row.value.floats, v, 16);
    table->MarkDirty(r);
}

void SetInt(CShaderParameterTable* table, uint32_t r, int32_t v) {
    SShaderParameterRow& row = table->Rows()[r];
    const auto word = static_cast<uint32_t>(v);
    if (row.valueSource == kValueInline && row.value.words[0] == word) return;
    row.valueSource = kValueInline;
    row.value.words[0] = word;
    table->MarkDirty(r);
}

void SetFloat(CShaderParameterTable* table, uint32_t r, float v) {
    const float four[4] = {v, v, v, v};
    SetFloat4(table, r, four);
}

/// The process's shared context (null until made, and after its last release).
CShaderContext*& SharedContext() {
    static CShaderContext* context = nullptr;
    return context;
}

} // namespace shader_context_tables

using namespace shader_context_tables;
namespace ctx_row = shader_context_row;

CShaderContext* CShaderContext::Create(CGraphicsDevice* device, IMemoryAllocator* allocator) {
    if (allocator == nullptr) return nullptr;
    void* memory = allocator->AllocateZeroed(sizeof(CShaderContext), SAllocTag{kAllocRequester});
    if (memory == nullptr) return nullptr;
    auto* context = new (memory) CShaderContext();
    context->m_refCount = 1;
    context->m_allocator = allocator;
    auto* block = static_cast<uint8_t*>(allocator->AllocateZeroed(BlockBytes(), SAllocTag{kAllocRequester}));
    if (block == nullptr) {
        context->~CShaderContext();
        allocator->Free(memory);
        return nullptr;
    }
    context->m_block = block;
    // Tables first (each at a 16-byte multiple), the storage of their rows after them all.
    uint8_t* at = block;
    for (uint32_t t = 0; t < kContextTableCount; ++t) {
        if (t == kContextShared) {
            context->m_tables[t] =
                CShaderParameterTable::InitShared(reinterpret_cast<SShaderSharedRows*>(at), &kDescriptors[t]);
            at += sizeof(SShaderSharedRows);
        } else {
            auto* table = reinterpret_cast<CShaderParameterTable*>(at);
            table->Init(&kDescriptors[t]);
            context->m_tables[t] = table;
        }
        at += CShaderParameterTable::SizeFor(kDescriptors[t].ownCount);
    }
    for (uint32_t t = 0; t < kContextTableCount; ++t) {
        const ParameterDescriptor& d = kDescriptors[t];
        for (uint32_t i = 0; i < d.ownCount; ++i) {
            const uint32_t bytes = StorageBytes(d.entries[i]);
            if (bytes == 0) continue;
            if (d.entries[i].arrayCount == 0) {
                context->m_tables[t]->AttachBlock(i, at, bytes);
            } else {
                context->m_tables[t]->AttachArray(i, at, bytes);
            }
            at += bytes;
        }
    }
    context->tableSlots[0] = context->m_tables[kContextShared];
    context->tableSlots[1] = context->m_tables[kContextLightData];
    // Defaults: identity-free zero matrices; colours white, sources from the material.
    const float one[4] = {1, 1, 1, 1};
    SetFloat4(context->m_tables[kContextMaterial], ctx_row::kDiff, one);
    SetFloat4(context->m_tables[kContextMaterial], ctx_row::kAmb, one);
    if (device != nullptr) device->AddRef();
    context->device = device;
    return context;
}

void CShaderContext::OnFinalRelease() {
    if (SharedContext() == this) SharedContext() = nullptr;
    if (m_layout != nullptr) m_layout->Release();
    m_layout = nullptr;
    CGraphicsDevice* held = device;
    IMemoryAllocator* allocator = m_allocator;
    allocator->Free(m_block);
    this->~CShaderContext();
    allocator->Free(this);
    if (held != nullptr) held->Release();
}

CShaderContext* GetShaderContext(CGraphicsDevice* device, IMemoryAllocator* allocator) {
    CShaderContext*& shared = SharedContext();
    if (shared != nullptr) {
        shared->IncrementRefCount();
        return shared;
    }
    shared = CShaderContext::Create(device, allocator);
    return shared;
}

// --- the current shader ----------------------------------------------------------------------

void CShaderContext::SetTableSlot(uint32_t slot, CShaderParameterTable* table) {
    if (slot >= kTableSlots || tableSlots[slot] == table) return;
    tableSlots[slot] = table;
    if (table != nullptr) table->MarkAllDirty();
}

void CShaderContext::BindShader(CShader* shader) {
    CShaderParameterTable* shared = m_tables[kContextShared];
    if (shader == nullptr) {
        currentShader = nullptr;
        for (uint32_t s = 2; s < kTableSlots; ++s) tableSlots[s] = nullptr;
        shared->SetActiveRows(0);
        return;
    }
    currentShader = shader;
    SetTableSlot(2, shader->ownTable);
    for (uint32_t k = 0; k < CShader::kExtraTables; ++k) SetTableSlot(3 + k, shader->extraTables[k]);
    const uint64_t mask = shader->package != nullptr
                              ? uint64_t{shader->package->Word(shader_package_word::kPackageMask)} |
                                    uint64_t{shader->package->Word(shader_package_word::kPackageMask + 4)} << 32
                              : 0;
    // A mask naming rows the table lacks (or too many) leaves the rows as they were.
    shared->SetActiveRows(mask);
    if (!shader->HasKey(1)) return;
    bool differs = false;
    for (uint32_t i = 0; i < 4; ++i) {
        const int32_t wanted = std::clamp<int32_t>(static_cast<int32_t>(shader->key1.counts[i]), 0, lightLimits[i]);
        differs |= wanted != lightCounts[i];
    }
    if (differs) pendingLightMode = true;
}

void CShaderContext::SetMainLightKind(uint32_t kind) {
    if (kind == 4) kind = 0;
    if (kind > 4 || kind == mainLightKind) return;
    CShaderParameterTable* shared = m_tables[kContextShared];
    // Kinds 1..3 (directional, point, spot) count in "nDirLit", "nPtLit" and "nSpotLit".
    if (mainLightKind != 0) SetInt(shared, ctx_row::kDirLitCount + mainLightKind - 1, m_savedLightCount);
    mainLightKind = kind;
    if (kind != 0) {
        const uint32_t r = ctx_row::kDirLitCount + kind - 1;
        m_savedLightCount = static_cast<int32_t>(shared->Rows()[r].value.words[0]);
        SetInt(shared, r, std::max(0, m_savedLightCount - 1));
    }
}

void CShaderContext::BuildLightConstants(const int32_t counts[4]) {
    for (uint32_t i = 0; i < 4; ++i) lightCounts[i] = std::clamp(counts[i], 0, lightLimits[i]);
    ++lightBuilds;
}

void CShaderContext::RebuildLightSetup() { ++lightSetupRebuilds; }

// --- uploads -----------------------------------------------------------------------------------

template <class Visit>
void CShaderContext::ForEachBoundTable(Visit&& visit) {
    for (uint32_t t = 0; t < 4; ++t) visit(m_tables[t], false);
    visit(m_tables[kContextShared], true);
    for (uint32_t s = 2; s < kTableSlots; ++s) {
        if (tableSlots[s] != nullptr) visit(tableSlots[s], false);
    }
}

void CShaderContext::UpdateDerivedMatrices() {
    CShaderParameterTable* transform = m_tables[kContextTransform];
    CShaderParameterTable* shared = m_tables[kContextShared];
    const auto* l2w = static_cast<const float*>(transform->Rows()[ctx_row::kL2W].value.attached.data);
    const auto* w2p = static_cast<const float*>(transform->Rows()[ctx_row::kW2P].value.attached.data);
    // "mL2W" holds three float4 rows of a row-major 3x4 local-to-world matrix; "mW2P" a
    // 4x4 world-to-projection matrix. mL2P = W2P * L2W (with L2W's fourth row 0, 0, 0, 1).
    float l2p[16];
    for (uint32_t i = 0; i < 4; ++i) {
        for (uint32_t j = 0; j < 4; ++j) {
            float sum = w2p[i * 4 + 3] * (j == 3 ? 1.0f : 0.0f);
            for (uint32_t k = 0; k < 3; ++k) sum += w2p[i * 4 + k] * l2w[k * 4 + j];
            l2p[i * 4 + j] = sum;
        }
    }
    SetShaderParameterValue(shared, ctx_row::kL2P, kShaderMatrix, l2p);
    SetShaderParameterArray(shared, ctx_row::kL2WT, kShaderFloat4, 3, l2w);
}

bool CShaderContext::CommitParameters() {
    CShaderParameterTable* shared = m_tables[kContextShared];
    if ((shared->boundMask & 3u) != 0 && (m_tables[kContextTransform]->dirtyMask & 7u) != 0) UpdateDerivedMatrices();
    if (pendingLightMode && (lightMode == 4 || lightMode == 7)) pendingLightMode = false;
    ForEachBoundTable([&](CShaderParameterTable* table, bool active) {
        const uint64_t mask = table->dirtyMask & table->boundMask;
        if (mask != 0) {
            if (active) {
                table->FlushActiveAllStages(device, mask);
            } else {
                table->FlushAllStages(device, mask);
            }
        }
        table->dirtyMask = 0;
    });
    return true;
}

void CShaderContext::DiscardParameters() {
    ForEachBoundTable([&](CShaderParameterTable* table, bool active) {
        const uint64_t mask = table->dirtyMask & table->boundMask;
        if (active) {
            table->DiscardActiveDirty(mask);
        } else {
            table->DiscardDirty(mask);
        }
        table->dirtyMask = 0;
    });
    if (pendingLightMode && (lightMode == 4 || lightMode == 7)) pendingLightMode = false;
}

void CShaderContext::FlushVertexParameters() {
    CShaderParameterTable* shared = m_tables[kContextShared];
    if ((shared->boundMask & 3u) != 0 && (m_tables[kContextTransform]->dirtyMask & 7u) != 0) UpdateDerivedMatrices();
    ForEachBoundTable([&](CShaderParameterTable* table, bool active) {
        const uint64_t mask = table->dirtyMask & table->boundMask;
        if (active) {
            table->FlushActiveVertex(device, mask);
        } else {
            table->FlushVertex(device, mask);
        }
        table->dirtyMask = 0;
    });
}

void CShaderContext::FlushPixelParameters() {
    ForEachBoundTable([&](CShaderParameterTable* table, bool active) {
        const uint64_t mask = table->dirtyMask & table->boundMask;
        if (active) {
            table->FlushActivePixel(device, mask);
        } else {
            table->FlushPixel(device, mask);
        }
        table->dirtyMask = 0;
    });
}

// --- stage bindings ------------------------------------------------------------------------------

uint32_t CShaderContext::GetParameterCount(uint32_t stage, const CShader* shader) const {
    if (stage >= kStageCount) return 0;
    uint32_t count = 0;
    for (uint32_t t = 0; t < 4; ++t) count += m_tables[t]->rowsPerStage[stage];
    const uint64_t mask = shader != nullptr && shader->package != nullptr
                              ? uint64_t{shader->package->Word(shader_package_word::kPackageMask)} |
                                    uint64_t{shader->package->Word(shader_package_word::kPackageMask + 4)} << 32
                              : 0;
    CShaderParameterTable* shared = m_tables[kContextShared];
    for (uint32_t r = 0; r < shared->rowCount; ++r) {
        if ((mask >> r & 1u) != 0 && shared->Rows()[r].StageIndex(stage) >= 0) ++count;
    }
    return count;
}

bool CShaderContext::FillBinding(uint32_t stage, CShaderStageBinding* binding, const CShader* shader) const {
    if (stage >= kStageCount || binding == nullptr) return false;
    uint32_t first = 0;
    for (uint32_t t = 0; t < 4; ++t) {
        CShaderParameterTable* table = m_tables[t];
        uint32_t used = 0;
        for (uint32_t r = 0; r < table->rowCount; ++r) used += table->Rows()[r].StageIndex(stage) >= 0 ? 1u : 0u;
        if (!binding->AppendTableLocations(stage, table, first, ~uint64_t{0})) return false;
        first += used;
    }
    const uint64_t mask = shader != nullptr && shader->package != nullptr
                              ? uint64_t{shader->package->Word(shader_package_word::kPackageMask)} |
                                    uint64_t{shader->package->Word(shader_package_word::kPackageMask + 4)} << 32
                              : 0;
    return binding->AppendTableLocations(stage, m_tables[kContextShared], first, mask);
}

void CShaderContext::AttachTables(uint32_t stage, CShaderStageBinding* binding, bool force, bool slotsOnly) {
    uint32_t first = 0;
    for (uint32_t t = 0; t < 4; ++t) {
        if (!slotsOnly) m_tables[t]->AttachStageProgram(stage, binding, first, force);
        first += m_tables[t]->rowsPerStage[stage];
    }
    CShaderParameterTable* shared = m_tables[kContextShared];
    if (!slotsOnly) shared->AttachStageProgramActive(stage, binding, first, force);
    first += shared->rowsPerStage[stage];
    for (uint32_t s = 2; s < kTableSlots; ++s) {
        if (tableSlots[s] == nullptr) continue;
        tableSlots[s]->AttachStageProgram(stage, binding, first, force);
        first += tableSlots[s]->rowsPerStage[stage];
    }
}

void CShaderContext::BindProgram(uint32_t stage, CShaderStageBinding* binding) {
    if (stage >= kStageCount) return;
    const EShaderStage deviceStage = kContextStageOfDevice[stage];
    CShaderProgram* last = device != nullptr ? device->Shader(deviceStage) : nullptr;
    if (m_layout == nullptr || !m_layout->Covers(stage)) {
        CShaderProgram* boundProgram = m_bound[stage] != nullptr ? m_bound[stage]->Program() : nullptr;
        const bool changed = stageChanged[stage] != 0 || boundProgram != last;
        stageChanged[stage] = 0;
        if (changed || binding != m_bound[stage]) {
            AttachTables(stage, binding, changed, false);
        } else if (binding == nullptr) {
            AttachTables(stage, nullptr, false, true);
        }
    }
    m_bound[stage] = binding;
    CShaderProgram* program = binding != nullptr ? binding->Program() : nullptr;
    if (device != nullptr && program != last) device->RecordShader(deviceStage, program);
}

void CShaderContext::RecordComputePassFlag(bool on) {
    m_computePass = on;
    if (device != nullptr) device->Write(MakeCommandWord(on ? BeginCommandGroup : EndCommandGroup, 0));
}

bool CShaderContext::BindRegisterLayout(CShaderRegisterLayout* layout) {
    if (layout == m_layout) return true;
    if (layout != nullptr) {
        if (currentShader == nullptr) return false;
        const CShaderPackage* package = currentShader->package;
        const uint64_t mask = package != nullptr ? uint64_t{package->Word(shader_package_word::kPackageMask)} |
                                                       uint64_t{package->Word(shader_package_word::kPackageMask + 4)} << 32
                                                 : 0;
        if (layout->ContextMask() != mask) return false;
        for (uint32_t s = 0; s < kStageCount; ++s) {
            if (layout->Covers(s) && layout->Count(s) != currentShader->GetParameterCount(s)) return false;
        }
        layout->IncrementRefCount();
    }
    if (m_layout != nullptr) m_layout->Release();
    m_layout = layout;
    if (layout == nullptr) return true;
    bool force[kStageCount];
    for (uint32_t s = 0; s < kStageCount; ++s) {
        CShaderProgram* last = device != nullptr ? device->Shader(kContextStageOfDevice[s]) : nullptr;
        CShaderProgram* boundProgram = m_bound[s] != nullptr ? m_bound[s]->Program() : nullptr;
        force[s] = stageChanged[s] != 0 || boundProgram != last;
        stageChanged[s] = 0;
    }
    uint32_t first[kStageCount] = {};
    for (uint32_t t = 0; t < 4; ++t) m_tables[t]->AttachRegisterLayout(layout, first, force);
    m_tables[kContextShared]->AttachRegisterLayoutActive(layout, first, force);
    for (uint32_t s = 2; s < kTableSlots; ++s) {
        if (tableSlots[s] != nullptr) tableSlots[s]->AttachRegisterLayout(layout, first, force);
    }
    return true;
}

void CShaderContext::BindAsyncComputeProgram(void* /*argument*/, CShaderStageBinding* binding) {
    if (m_layout != nullptr && m_layout->Covers(5)) {
        m_bound[5] = binding;
        return;
    }
    stageChanged[5] = 0;
    // No program identity of the asynchronous path is kept: every bind re-attaches.
    AttachTables(5, binding, true, false);
    m_bound[5] = binding;
}

// --- material options and skinning ------------------------------------------------------------------

void CShaderContext::SetScaledColor(uint32_t r, float last[4], const float colour[4]) {
    if (colour[0] == last[0] && colour[1] == last[1] && colour[2] == last[2] && colour[3] == last[3]) return;
    std::memcpy(last, colour, 16);
    CShaderParameterTable* material = m_tables[kContextMaterial];
    SShaderParameterRow& row = material->Rows()[r];
    for (uint32_t i = 0; i < 4; ++i) row.value.floats[i] = colour[i] * colourScale[i];
    row.valueSource = kValueInline;
    material->MarkDirty(r);  // dirty even when the scaled value is the one stored
}

void CShaderContext::SetDiffuseColor(const float colour[4]) { SetScaledColor(ctx_row::kDiff, lastDiffuse, colour); }
void CShaderContext::SetAmbientColor(const float colour[4]) { SetScaledColor(ctx_row::kAmb, lastAmbient, colour); }

void CShaderContext::ApplyVariantOptions(uint32_t a, const float (*colours)[4]) {
    CShaderParameterTable* material = m_tables[kContextMaterial];
    const float black[4] = {0, 0, 0, 1};
    if (a != lastOptionBits) {
        if (((a ^ lastOptionBits) & 0xFFu) != 0) {
            const float d2 = (a & 0x2u) != 0 ? 1.0f : 0.0f;
            const float d20 = (a & 0x20u) != 0 ? 1.0f : 0.0f;
            const float src[4] = {d2, d20, 1.0f - d20, 1.0f - d2};
            SetFloat4(material, ctx_row::kDiffSrc, src);
            if ((a & 0x1u) == 0) {
                SetFloat4(material, ctx_row::kDiff, colourScale);
                std::fill(lastDiffuse, lastDiffuse + 4, 1.0f);
            }
            if ((a & 0x10u) == 0) {
                SetFloat4(material, ctx_row::kAmb, colourScale);
                std::fill(lastAmbient, lastAmbient + 4, 1.0f);
            }
        }
        if (((a ^ lastOptionBits) & 0xFF00u) != 0) {
            SetInt(material, ctx_row::kBSpec, static_cast<int32_t>(a >> 8 & 0xFu));
            SShaderParameterRow& row = material->Rows()[ctx_row::kMatSrc];
            const float src[4] = {(a & 0x200u) != 0 ? 1.0f : 0.0f, (a & 0x2000u) != 0 ? 1.0f : 0.0f, 0.0f, 0.0f};
            if (row.valueSource != kValueInline || row.value.floats[0] != src[0] || row.value.floats[1] != src[1] ||
                row.value.floats[2] != 0.0f || row.value.floats[3] != 0.0f) {
                SetFloat4(material, ctx_row::kMatSrc, src);
            }
            if ((a & 0x100u) == 0) SetFloat4(material, ctx_row::kSpec, black);
            if ((a & 0x1000u) == 0) SetFloat4(material, ctx_row::kEmis, black);
        }
        lastOptionBits = a;
    }
    if (colours == nullptr) return;
    if ((a & 0x1u) != 0) SetDiffuseColor(colours[0]);
    if ((a & 0x10u) != 0) SetAmbientColor(colours[1]);
    if ((a & 0x100u) != 0) SetShaderParameterValue(material, ctx_row::kSpec, kShaderFloat4, colours[2]);
    if ((a & 0x1000u) != 0) SetShaderParameterValue(material, ctx_row::kEmis, kShaderFloat4, colours[3]);
}

void CShaderContext::SetBoneInfluenceCount(uint32_t n) {
    n = std::min(n, 7u);  // the influence tables end at 7
    CShaderParameterTable* shared = m_tables[kContextShared];
    SetInt(shared, ctx_row::kBLoop, static_cast<int32_t>(n));
    const uint32_t skin[3] = {n >> 1 & 1u, n & 1u, n >> 2 & 1u};
    SetShaderParameterArray(shared, ctx_row::kBSkin, kShaderBool, 3, skin);
    for (uint32_t i = 0; i < 8; ++i) influence[i / 4][i % 4] = i < n ? 1.0f : 0.0f;
    SShaderParameterRow& scat = shared->Rows()[ctx_row::kScat];
    if (scat.HasStorage()) {
        shared->MarkDirty(ctx_row::kScat);
        const uint32_t end = uint32_t{scat.dirtyFirst} + scat.dirtyCount;
        scat.dirtyFirst = 0;
        scat.dirtyCount = static_cast<uint16_t>(std::max(end, 2u));
    }
}

} // namespace jxgl
