// The stage binding table of a shader.

#include "engine/gfx/shader/stage_binding_table.h"

#include "engine/gfx/shader/shader_package.h"

#include <algorithm>

namespace jxgl {

namespace stage_binding_table {

void Set(SStageBindingTable& table, SStageBindingEntry* bank, int32_t id, int32_t slot, int32_t samplerSlot,
         const char* name) {
    const int32_t index = StageBindingEntryIndex(id);
    if (index < 0 || slot > SStageBindingEntry::kNoSlot || samplerSlot > 15) return;
    SStageBindingEntry& entry = bank[index];
    entry.slot = slot < 0 ? SStageBindingEntry::kNoSlot : slot;
    entry.samplerSlot = samplerSlot < 0 ? SStageBindingEntry::kNoSampler : samplerSlot;
    entry.name = name;
    table.count = static_cast<int16_t>(std::max<int32_t>(table.count, samplerSlot + 1));
    table.empty = 0;
}

} // namespace stage_binding_table

int32_t StageBindingEntryIndex(int32_t id) {
    if ((id < 0 || id >= static_cast<int32_t>(SStageBindingTable::kEntries)) && (id < 128 || id > 135)) return -1;
    const int32_t group = ((id >> 3) & 15) + (id >> 7) * 10;
    return group * 8 + id % 8;
}

void ResetStageBindingTable(SStageBindingTable& table) {
    for (SStageBindingEntry* bank : {table.first, table.second}) {
        for (uint32_t i = 0; i < SStageBindingTable::kEntries; ++i) {
            bank[i].slot = SStageBindingEntry::kNoSlot;
            bank[i].samplerSlot = SStageBindingEntry::kNoSampler;
            bank[i].cleared = 0;
        }
    }
    table.count = 0;
    table.empty = 1;
}

void SetStageBinding(SStageBindingTable& table, int32_t id, int32_t slot, int32_t samplerSlot, const char* name) {
    stage_binding_table::Set(table, table.first, id, slot, samplerSlot, name);
}

void SetStageBindingSecond(SStageBindingTable& table, int32_t id, int32_t slot, int32_t samplerSlot,
                           const char* name) {
    stage_binding_table::Set(table, table.second, id, slot, samplerSlot, name);
}

void FillStageBindingTable(SStageBindingTable& table, const CShaderPackage& package, const SShaderBindingList* list) {
    if (list == nullptr) return;
    for (uint32_t i = 0; i < list->count; ++i) {
        const SShaderBindingEntry& e = list->Entries()[i];
        const char* name = package.Text(e.name);
        if (e.firstBinding != 0) SetStageBinding(table, e.firstBinding, e.slot, e.samplerSlot, name);
        if (e.secondBinding != 0 && e.secondBinding != e.firstBinding) {
            SetStageBindingSecond(table, e.secondBinding, e.slot, e.samplerSlot, name);
        }
    }
}

} // namespace jxgl
