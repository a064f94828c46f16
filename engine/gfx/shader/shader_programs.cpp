// Stage programs of a shader (shader.h): the stage bindings made from the package's
// programs, binding a pass's programs on the context, the variant record of the current key
// positions and the texture slot names of the pass.

#include "engine/gfx/resource/program/shader_program.h"
#include "engine/gfx/shader/shader.h"
#include "engine/gfx/shader/shader_context.h"
#include "engine/gfx/shader/shader_package.h"
#include "engine/gfx/shader/params/shader_stage_binding.h"

#include <algorithm>
#include <cstring>

namespace jxgl {

namespace shader_programs {

/// The program index of `stage` (vertex, pixel, hull, domain, geometry, compute) in a record.
int32_t ProgramIndex(const SShaderVariantRecord& r, uint32_t stage) {
    switch (stage) {
    case 0: return r.vertex;
    case 1: return r.pixel;
    case 2: return r.hull;
    case 3: return r.domain;
    case 4: return r.geometry;
    default: return r.compute;
    }
}

CShaderProgram* PackageProgram(CShaderPackage* package, CGraphicsDevice* device, uint32_t stage, uint32_t index) {
    switch (stage) {
    case 0: return package->GetVertexProgram(device, index);
    case 1: return package->GetPixelProgram(device, index);
    case 2: return package->GetHullProgram(device, index);
    case 3: return package->GetDomainProgram(device, index);
    case 4: return package->GetGeometryProgram(device, index);
    default: return package->GetComputeProgram(device, index);
    }
}

constexpr const char* kStageNames[8] = {"sStage0", "sStage1", "sStage2", "sStage3",
                                        "sStage4", "sStage5", "sStage6", "sStage7"};
constexpr const char* kShadowNames[5] = {"sShadow", "sShadow1", "sShadow2", "sShadow3", "sShadow4"};

} // namespace shader_programs

using shader_programs::ProgramIndex;

CShaderStageBinding* CShader::StageBinding(uint32_t stage, int32_t index) const {
    if (stage >= kStageCount || index < 0 || package == nullptr || stageBindings[stage] == nullptr ||
        static_cast<uint32_t>(index) >= package->ProgramCount(stage)) {
        return nullptr;
    }
    return stageBindings[stage][index];
}

uint32_t CShader::GetParameterCount(uint32_t stage) const {
    if (stage >= kStageCount) return 0;
    uint32_t count = context != nullptr ? context->GetParameterCount(stage, this) : 0;
    if (ownTable != nullptr) count += ownTable->rowsPerStage[stage];
    for (const CShaderParameterTable* table : extraTables) {
        if (table != nullptr) count += table->rowsPerStage[stage];
    }
    return count;
}

bool CShader::CreateBinding(uint32_t stage, uint32_t index) {
    CShaderProgram* program = shader_programs::PackageProgram(package, device, stage, index);
    if (program == nullptr) return false;
    CShaderStageBinding* binding = CShaderStageBinding::Create(GetParameterCount(stage), program, allocator);
    program->Release();
    if (binding == nullptr) return false;
    stageBindings[stage][index] = binding;
    if (!context->FillBinding(stage, binding, this)) return false;
    uint32_t first = context->GetParameterCount(stage, this);
    bool ok = true;
    const auto append = [&](CShaderParameterTable* table) {
        if (table == nullptr) return;
        if (!binding->AppendTableLocations(stage, table, first, ~uint64_t{0})) ok = false;
        first += table->rowsPerStage[stage];
    };
    append(ownTable);
    for (CShaderParameterTable* table : extraTables) append(table);
    return ok;
}

bool CShader::CreateStagePrograms(bool releasePackagePrograms) {
    if (package == nullptr || context == nullptr) return false;
    bool result = true;
    for (uint32_t s = 0; s < kStageCount; ++s) {
        if (stageBindings[s] == nullptr) continue;
        for (uint32_t i = 0; i < package->ProgramCount(s); ++i) {
            if (stageBindings[s][i] == nullptr && !CreateBinding(s, i)) result = false;
        }
    }
    if (result && releasePackagePrograms) package->ReleasePrograms();
    return result;
}

bool CShader::CreatePassPrograms() {
    flags &= ~shader_state::kCreatePrograms;
    if (package == nullptr || context == nullptr) return false;
    ResolveProgramVariant();
    const uint32_t passes = package->Word(shader_package_word::kPassCount);
    for (uint32_t p = 0; p < passes; ++p) {
        const SShaderVariantRecord* record = PassRecord(static_cast<int32_t>(p));
        if (record == nullptr) return false;
        for (uint32_t s = 0; s < kStageCount; ++s) {
            const int32_t index = ProgramIndex(*record, s);
            if (index < 0) continue;
            if (static_cast<uint32_t>(index) >= package->ProgramCount(s) || stageBindings[s] == nullptr) return false;
            if (stageBindings[s][index] == nullptr && !CreateBinding(s, static_cast<uint32_t>(index))) return false;
        }
    }
    return true;
}

void CShader::ReleaseStageBindings() {
    if (package == nullptr) return;
    for (uint32_t s = 0; s < kStageCount; ++s) {
        if (stageBindings[s] == nullptr) continue;
        for (uint32_t i = 0; i < package->ProgramCount(s); ++i) {
            CShaderStageBinding*& binding = stageBindings[s][i];
            if (binding == nullptr) continue;
            // The context must not keep a binding that is about to be freed.
            if (context != nullptr) {
                for (uint32_t b = 0; b < kStageCount; ++b) {
                    if (context->BoundBinding(b) == binding) context->ForgetBinding(b);
                }
            }
            binding->Destroy(allocator);
            binding = nullptr;
        }
    }
}

const SShaderVariantRecord* CShader::PassRecord(int32_t pass) const {
    if (variantRecord == nullptr || package == nullptr || pass < 0 ||
        static_cast<uint32_t>(pass) >= package->Word(shader_package_word::kPassCount)) {
        return nullptr;
    }
    return variantRecord + pass;
}

bool CShader::BindPassPrograms(int32_t pass) {
    if ((flags & shader_state::kCreatePrograms) != 0 && !CreatePassPrograms()) return false;
    if (context == nullptr) return false;
    const SShaderVariantRecord* record = PassRecord(pass);
    if (record == nullptr) return false;
    CShaderStageBinding* b[kStageCount];
    for (uint32_t s = 0; s < kStageCount; ++s) {
        const int32_t index = ProgramIndex(*record, s);
        b[s] = index < 0 ? nullptr : StageBinding(s, index);
        // A program the variant names but that has no binding cannot be drawn with.
        if (index >= 0 && b[s] == nullptr) return false;
    }
    context->BindVertexProgram(b[0]);
    context->BindHullProgram(b[2]);
    context->BindDomainProgram(b[3]);
    context->BindGeometryProgram(b[4]);
    context->BindComputeProgram(b[5]);
    context->BindPixelProgram(b[1]);
    return true;
}

bool CShader::BindAsyncComputePass(void* argument, int32_t pass) {
    if ((flags & shader_state::kCreatePrograms) != 0 && !CreatePassPrograms()) return false;
    if (context == nullptr) return false;
    const SShaderVariantRecord* record = PassRecord(pass);
    CShaderStageBinding* compute = record != nullptr ? StageBinding(5, record->compute) : nullptr;
    context->BindAsyncComputeProgram(argument, compute);
    return true;
}

// --- variants, binding lists and slot names ---------------------------------------------------------

void CShader::SwitchBindingList(const SShaderBindingList* list) {
    if (list == passBindingList) return;
    passBindingList = list;
    RebuildSlotNames();
    ResetStageBindingTable(bindingTable);
    ApplySamplerTable();
    flags |= shader_state::kBindSlotTable;
}

void CShader::ResolveProgramVariant() {
    if ((flags & shader_state::kLookupVariant) == 0) return;
    flags &= ~shader_state::kLookupVariant;
    if (package == nullptr) return;
    const uint32_t* p = keyPositions;
    const SShaderVariantRecord* record = package->FindVariantRecord(p[0], p[1], p[2], p[3], p[4], p[5], p[6]);
    if (record == nullptr) return;  // positions past the table keep the last good variant
    variantRecord = record;
    const SShaderVariantRecord* pass = PassRecord(std::max(currentPass, 0));
    if (pass != nullptr) SwitchBindingList(package->BindingList(pass->bindingList));
}

void CShader::SelectPassBindingList(int32_t pass) {
    const SShaderVariantRecord* record = PassRecord(pass);
    if (record != nullptr) SwitchBindingList(package->BindingList(record->bindingList));
}

void CShader::RebuildSlotNames() {
    using namespace shader_programs;
    std::fill(slotNames, slotNames + kTextureSlots + 1, nullptr);
    // Stage slots: key 5's stage count, and the special stage's slot when the key has one.
    const uint32_t stages = std::min<uint32_t>(HasKey(5) ? key5.count : 0, 8);
    uint32_t next = 0;
    for (; next < stages; ++next) slotNames[next] = kStageNames[next];
    if (HasKey(5) && (key5.flags & 0x20) != 0) slotNames[next++] = "sSpMap";
    stageSlotCount = next;
    // Shadow slots: one shadow map when key 1 asks for shadows, its jitter texture after it.
    const int32_t oldFirst = firstShadowSlot;
    const uint32_t oldCount = shadowSlotCount;
    const int32_t shadowFlags = HasKey(1) ? key1.values[3] : 0;
    shadowSlotCount = shadowFlags != 0 ? 1 : 0;
    firstShadowSlot = shadowSlotCount != 0 ? static_cast<int32_t>(next) : -1;
    for (uint32_t k = 0; k < shadowSlotCount; ++k) slotNames[next++] = kShadowNames[k];
    if ((shadowFlags & 0x4) != 0) slotNames[next++] = "sJitter";
    uint32_t used = next;
    if (passBindingList != nullptr && package != nullptr) {
        const SShaderBindingEntry* entries = passBindingList->Entries();
        for (uint32_t i = 0; i < passBindingList->count; ++i) {
            const int32_t slot = entries[i].slot;
            if (slot < 0 || slot >= static_cast<int32_t>(kTextureSlots)) continue;
            slotNames[slot] = package->Text(entries[i].name);
            used = std::max(used, static_cast<uint32_t>(slot) + 1);
        }
    }
    usedSlotCount = std::min<uint32_t>(used, kTextureSlots);
    for (uint32_t i = 0; i < 3; ++i) {
        ambientRows[i] = -1;
        for (uint32_t slot = 0; slot < kTextureSlots; ++slot) {
            if (slotNames[slot] != nullptr && std::strcmp(slotNames[slot], kAmbientRowNames[i]) == 0) {
                ambientRows[i] = static_cast<int32_t>(slot);
                break;
            }
        }
    }
    if (oldFirst != firstShadowSlot || oldCount != shadowSlotCount) flags |= shader_state::kShadowTextures;
}

void CShader::ApplySamplerTable() {
    if (passBindingList == nullptr || package == nullptr) return;
    FillStageBindingTable(bindingTable, *package, passBindingList);
}

} // namespace jxgl
