// Attaching a stage's program to a parameter table (shader_parameter_table.h): each row
// learns where the newly bound program keeps it, and becomes dirty over what that program
// does not hold yet.

#include "engine/gfx/shader/params/shader_parameter_table.h"
#include "engine/gfx/shader/params/shader_stage_binding.h"

#include <algorithm>

namespace jxgl {

namespace shader_table_attach {

/// Whether a stage other than those cleared still uses the row.
bool StillBound(SShaderParameterRow& row) {
    return row.locationVP[0] != 0 || row.locationVP[1] != 0 || row.registerBaseVP[0] != 0 ||
           row.registerBaseVP[1] != 0 || row.extraStagePresence != 0;
}

uint16_t PresenceBit(uint32_t stage) { return stage >= 2 ? static_cast<uint16_t>(1u << (stage - 2)) : 0; }

} // namespace shader_table_attach

void CShaderParameterTable::AttachRow(uint32_t r, uint32_t stage, const CShaderStageBinding* binding, uint32_t first,
                                      bool force) {
    using namespace shader_table_attach;
    SShaderParameterRow& row = Rows()[r];
    const int32_t index = row.StageIndex(stage);
    if (index < 0) return;
    const uint64_t bit = uint64_t{1} << (r & 63);
    const uint64_t e = uint64_t{first} + static_cast<uint32_t>(index);
    const bool present = binding != nullptr && e < binding->Count();
    const CShaderStageBinding::SEntry* entry = present ? &binding->Entries()[e] : nullptr;
    if (entry == nullptr || entry->location == 0) {
        row.Location(stage) = 0;
        row.RegisterBase(stage) = 0;
        row.Uploaded(stage) = 0;
        row.extraStagePresence = static_cast<uint16_t>(row.extraStagePresence & ~PresenceBit(stage));
        if (StillBound(row)) {
            boundMask |= bit;
        } else {
            boundMask &= ~bit;
        }
        return;
    }
    row.Location(stage) = entry->location;
    const uint32_t g = row.elementCount;
    const uint32_t h = g != 0 ? entry->elementCount : 0;
    const uint32_t m = std::min(h, g);
    if (force || entry->registerBase == 0 || entry->registerBase != row.RegisterBase(stage)) {
        row.dirtyFirst = 0;
        row.dirtyCount = static_cast<uint16_t>(m);
        if (row.valueSource != kValueNone) dirtyMask |= bit;
        row.RegisterBase(stage) = entry->registerBase;
    } else if (row.Uploaded(stage) < h) {
        // The program holds more elements than were sent: only the new ones go up.
        if (row.dirtyCount == 0) row.dirtyFirst = static_cast<uint16_t>(std::min<uint32_t>(row.Uploaded(stage), g));
        row.dirtyCount = static_cast<uint16_t>(m > row.dirtyFirst ? m - row.dirtyFirst : 0);
        if (row.dirtyCount != 0) dirtyMask |= bit;
    }
    row.Uploaded(stage) = static_cast<uint16_t>(h);
    row.extraStagePresence = static_cast<uint16_t>(row.extraStagePresence | PresenceBit(stage));
    boundMask |= bit;
}

void CShaderParameterTable::AttachStageProgram(uint32_t stage, const CShaderStageBinding* binding, uint32_t first,
                                               bool force) {
    if (stage >= kStageCount) return;
    if (stage >= 2 && rowsPerStage[stage] == 0) {
        programs[stage] = binding != nullptr ? binding->Program() : nullptr;
        return;
    }
    for (uint32_t r = 0; r < rowCount; ++r) AttachRow(r, stage, binding, first, force);
    programs[stage] = binding != nullptr ? binding->Program() : nullptr;
}

void CShaderParameterTable::AttachStageProgramActive(uint32_t stage, const CShaderStageBinding* binding,
                                                     uint32_t first, bool force) {
    if (stage >= kStageCount) return;
    SShaderSharedRows* shared = SharedRows();
    if (stage < 2 || rowsPerStage[stage] != 0) {
        for (uint32_t k = 0; k < shared->activeCount; ++k) AttachRow(shared->list[k], stage, binding, first, force);
    }
    boundMask &= shared->activeMask;
    programs[stage] = binding != nullptr ? binding->Program() : nullptr;
}

} // namespace jxgl
