#pragma once
// The stage binding table of a shader: for each binding id of the current pass, the texture
// slot and sampler slot that feed it and the binding's name. The shader rebuilds it from the
// pass's binding list whenever the pass changes and hands it to the device at the next
// commit unless nothing was set since the reset.
//
//   ResetStageBindingTable(table);
//   FillStageBindingTable(table, *package, package->BindingList(record->bindingList));
//   if (!table.empty) ...hand it to the device...
//
// Binding ids 0..87 address entries 0..87; ids 128..135 address entries 80..87 as ids
// 80..87 do. Other ids, slots above 16 and sampler slots above 15 are ignored.

#include <cstdint>

namespace jxgl {

class CShaderPackage;
struct SShaderBindingList;

struct SStageBindingEntry {
    static constexpr int32_t kNoSlot = 16;
    static constexpr int32_t kNoSampler = 8;
    int32_t slot;
    int32_t samplerSlot;
    uint32_t cleared;  ///< cleared by the reset
    const char* name;  ///< inside the package image
};

struct SStageBindingTable {
    static constexpr uint32_t kEntries = 88;
    SStageBindingEntry first[kEntries];
    SStageBindingEntry second[kEntries];
    int16_t count;   ///< one more than the highest sampler slot set since the reset
    uint16_t empty;  ///< 1 after a reset, 0 once anything is set
};

/// The entry of a binding id, or -1 for an id outside 0..87 and 128..135.
int32_t StageBindingEntryIndex(int32_t id);
/// Every entry of both banks to no slot, no sampler; count 0, empty 1 (names stay).
void ResetStageBindingTable(SStageBindingTable& table);
/// Sets the first-bank / second-bank entry of `id`: a negative slot or sampler slot means
/// none. Ignored for a bad id, a slot above 16 or a sampler slot above 15.
void SetStageBinding(SStageBindingTable& table, int32_t id, int32_t slot, int32_t samplerSlot, const char* name);
void SetStageBindingSecond(SStageBindingTable& table, int32_t id, int32_t slot, int32_t samplerSlot, const char* name);
/// Sets the entries of a pass's binding list in order: the first id (when not 0) in the
/// first bank, the second id (when not 0 and not the first) in the second. Names come from
/// the package image.
void FillStageBindingTable(SStageBindingTable& table, const CShaderPackage& package, const SShaderBindingList* list);

} // namespace jxgl
