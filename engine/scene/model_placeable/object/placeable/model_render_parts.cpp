// Render-part switches, the effective part mask and the material table choice.

#include "engine/scene/model_placeable/object/placeable/model_render_parts.h"

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "engine/core/object/type_info.h"
#include "engine/scene/anim/parts_set.h"
#include "engine/scene/display/lod_model_displayset.h"
#include "engine/scene/display/model_displayset.h"
#include "engine/scene/setting/model_render_set.h"
#include "engine/scene/model_placeable/object/placeable/model_placeable.h"
#include "engine/scene/model_placeable/object/records/model_placeable_types.h"
#include "engine/scene/model_placeable/object/placeable/model_bounds.h"

#include <atomic>
#include <cmath>
#include <new>
#include <vector>

namespace quon::impl_jxgl {

namespace model_render_parts {

constexpr jxgl::SAllocTag kTag{kModelRequesterTag, 0, nullptr};

std::atomic<RenderPartTablesReader> g_reader{nullptr};

// The installed reader, or the tables a Model displayset publishes.
bool ReadTables(CObjectRecord* displayset, CQuonSystem* system, SRenderPartTables* out) {
    *out = SRenderPartTables{};
    if (displayset == nullptr) return false;
    if (const RenderPartTablesReader reader = g_reader.load()) return reader(displayset, system, out);
    return ReadModelDisplaysetPartTables(displayset, system, out);
}

// Groups that never show, whatever a caller asks.
bool IsAlwaysHiddenGroup(std::uint32_t group) { return group == 3 || group == 7; }

void SetBit(std::uint64_t* mask, std::uint32_t bit, bool on) {
    const std::uint64_t b = 1ull << (bit % 64);
    if (on) {
        mask[bit / 64] |= b;
    } else {
        mask[bit / 64] &= ~b;
    }
}

// Switches every found hash of the list in `mask`; answers how many were found.
std::uint32_t SwitchParts(const SRenderPartTables& tables, std::uint64_t* mask, const std::uint32_t* hashes,
                          std::uint32_t count, bool on) {
    std::uint32_t found = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t bit = 0;
        if (!FindByteByHash(tables.parts, hashes[i], &bit)) continue;
        SetBit(mask, bit, on);
        ++found;
    }
    return found;
}

// The part name hashes of a PartsSet record (empty for anything else).
SPartHashList HashesOf(const CObjectRecord* record) {
    const SNameHashArray* set = AsPartsSet(record);
    return set != nullptr ? SPartHashList{set->hashes, set->count} : SPartHashList{};
}

// The hash list of parts group `group`: the reader's list, or the displayset's parts set.
bool GroupList(const SRenderPartTables& tables, std::uint32_t group, SPartHashList* out) {
    if (tables.groups != nullptr) {
        if (group >= tables.groupCount) return false;
        *out = tables.groups[group];
        return true;
    }
    if (tables.groupSets == nullptr || group >= kRenderPartGroupCount || AsPartsSet(tables.groupSets[group]) == nullptr) {
        return false;
    }
    *out = HashesOf(tables.groupSets[group]);
    return true;
}

std::uint32_t ApplyList(CModelPlaceable* model, CQuonSystem* system, const std::uint32_t* hashes, std::uint32_t count,
                        bool on) {
    SRenderPartTables tables;
    if (hashes == nullptr || !GetRenderPartTables(model, system, &tables)) return 0;
    std::uint64_t mask[4];
    for (int w = 0; w < 4; ++w) mask[w] = model->partMask[w];
    const std::uint32_t found = SwitchParts(tables, mask, hashes, count, on);
    for (int w = 0; w < 4; ++w) model->partMask[w] = mask[w];
    return found;
}

// The additional models that are model placeables.
template <typename F>
void ForEachAdditionalModel(CModelPlaceable* model, F&& f) {
    for (std::uint32_t i = 0; model->additionalModels != nullptr && i < model->additionalModelCount; ++i) {
        if (CModelPlaceable* child = AsModelPlaceable(model->additionalModels[i])) f(child);
    }
}

} // namespace model_render_parts

std::int32_t FindSortedKey(const std::uint32_t* keys, std::uint32_t count, std::uint32_t key) {
    if (keys == nullptr) return -1;
    std::uint32_t low = 0, size = count;
    while (size > 4) {
        const std::uint32_t half = size / 2;
        if (key < keys[low + half]) {
            size = half;
        } else {
            low += half;
            size -= half;
        }
    }
    for (std::uint32_t i = low; i < low + size; ++i) {
        if (keys[i] == key) return static_cast<std::int32_t>(i);
    }
    return -1;
}

bool FindByteByHash(const SortedByteTable& table, std::uint32_t key, std::uint8_t* out) {
    const std::int32_t at = FindSortedKey(table.keys, table.count, key);
    if (at < 0 || table.values == nullptr) return false;
    *out = table.values[at];
    return true;
}

const std::uint8_t* FindRecordByHash(const SortedRecordTable& table, std::uint32_t key) {
    const std::int32_t at = FindSortedKey(table.keys, table.count, key);
    return at < 0 || table.values == nullptr ? nullptr : table.values + 16 * static_cast<std::uint32_t>(at);
}

RenderPartTablesReader SetRenderPartTablesReader(RenderPartTablesReader reader) {
    return model_render_parts::g_reader.exchange(reader);
}

bool ReadModelDisplaysetPartTables(CObjectRecord* displayset, CQuonSystem* system, SRenderPartTables* out) {
    *out = SRenderPartTables{};
    const ModelDisplaysetInstance* instance = GetModelDisplaysetInstance(displayset, system);
    if (instance == nullptr) return false;
    out->parts = SortedByteTable{instance->partNameHashes, instance->partBits, instance->partCount};
    out->materialTableCount = instance->swapCount;
    out->partsSetObjects = instance->partsSetRecords;
    out->partsSetObjectCount = instance->partsSetRecords != nullptr ? instance->partsSetRecordCount : 0;
    // A ModelRenderPartsSetTypeContainer's instance is its twelve set records.
    const CObjectRecord* container = instance->partsSetTypeContainerRecord;
    if (container != nullptr && container->instance != nullptr && container->typeInfo != nullptr &&
        container->typeInfo->GetHash() == kModelRenderPartsSetTypeContainerTypeHash) {
        out->groupSets = static_cast<CObjectRecord* const*>(container->instance);
    }
    return true;
}

bool GetRenderPartTables(CModelPlaceable* model, CQuonSystem* system, SRenderPartTables* out) {
    return model_render_parts::ReadTables(GetPrimaryDisplayset(model), system, out);
}

void ResetSelectedRenderParts(CModelPlaceable* model, CQuonSystem* system) {
    model->partsSet = -1.0f;
    const std::uint32_t count = (model->renderFlags >> kRenderFlagSelectionShift) & 0xFFu;
    if (count == 0 || model->selectRenderParts == nullptr) {
        for (std::uint64_t& word : model->partMask) word = ~0ull;
        return;
    }
    for (std::uint64_t& word : model->partMask) word = 0;
    model_render_parts::ApplyList(model, system, model->selectRenderParts,
                                  count < model->selectRenderPartCount ? count : model->selectRenderPartCount, true);
}

bool SetPartVisible(CModelPlaceable* model, CQuonSystem* system, std::uint32_t partHash, bool on) {
    return model_render_parts::ApplyList(model, system, &partHash, 1, on) == 1;
}

std::uint32_t SetPartsVisible(CModelPlaceable* model, CQuonSystem* system, const std::uint32_t* hashes,
                              std::uint32_t count, bool on) {
    return model_render_parts::ApplyList(model, system, hashes, count, on);
}

bool SetPartGroupVisible(CModelPlaceable* model, CQuonSystem* system, std::uint32_t group, bool on, bool recursive) {
    SRenderPartTables tables;
    SPartHashList list;
    bool found = false;
    if (GetRenderPartTables(model, system, &tables) && model_render_parts::GroupList(tables, group, &list)) {
        SetPartsVisible(model, system, list.hashes, list.count, on && !model_render_parts::IsAlwaysHiddenGroup(group));
        found = true;
    }
    if (recursive) {
        model_render_parts::ForEachAdditionalModel(
            model, [&](CModelPlaceable* child) { SetPartGroupVisible(child, system, group, on, true); });
    }
    return found;
}

void ApplyRenderPartGroups(CModelPlaceable* model, CQuonSystem* system) {
    for (std::uint32_t group = 0; group < kRenderPartGroupCount; ++group) {
        SetPartGroupVisible(model, system, group, true, true);
    }
}

void GetEffectivePartMask(CModelPlaceable* model, CQuonSystem* system, std::uint64_t* out, std::uint32_t words) {
    if (words > 4) words = 4;
    SRenderPartTables tables;
    const SPartIdList* ids = nullptr;
    SPartHashList hashes;
    bool chosen = false;
    if (GetRenderPartTables(model, system, &tables)) {
        const double index = model->partsSet >= 0.0f ? std::floor(static_cast<double>(model->partsSet)) : -1.0;
        if (AsPartsSet(model->forcePartsSetRecord) != nullptr) {
            hashes = model_render_parts::HashesOf(model->forcePartsSetRecord);
            chosen = true;
        } else if (tables.partsSets != nullptr) {
            if (model->forcePartsSetRecord != nullptr && tables.partsSetCount > 0) {
                ids = &tables.partsSets[0];
            } else if (index >= 0.0 && index < tables.partsSetCount) {
                ids = &tables.partsSets[static_cast<std::uint32_t>(index)];
            }
            chosen = ids != nullptr;
        } else if (index >= 0.0 && index < tables.partsSetObjectCount &&
                   AsPartsSet(tables.partsSetObjects[static_cast<std::uint32_t>(index)]) != nullptr) {
            hashes = model_render_parts::HashesOf(tables.partsSetObjects[static_cast<std::uint32_t>(index)]);
            chosen = true;
        }
    }
    if (!chosen) {
        for (std::uint32_t w = 0; w < words; ++w) out[w] = model->partMask[w];
        return;
    }
    std::uint64_t mask[4] = {0, 0, 0, 0};
    for (std::uint32_t i = 0; ids != nullptr && ids->ids != nullptr && i < ids->count; ++i) {
        model_render_parts::SetBit(mask, ids->ids[i], true);
    }
    model_render_parts::SwitchParts(tables, mask, hashes.hashes, hashes.hashes != nullptr ? hashes.count : 0, true);
    for (std::uint32_t w = 0; w < words; ++w) out[w] = mask[w];
}

bool SelectMaterialTable(CModelPlaceable* model, CQuonSystem* system, std::uint32_t index) {
    if ((model->renderFlags & kRenderFlagNotModelDisplayset) != 0 && (model->renderFlags & kRenderFlagLodDisplayset) == 0) {
        return false;
    }
    const bool destruction = (model->renderFlags & kRenderFlagRigid) != 0 && (model->stateFlags & 0x4000u) != 0;
    CObjectRecord* displayset = destruction ? model->destructionDisplaysetRecord : model->displaysetRecord;
    if (!destruction) {
        if (const LodModelDisplaysetInstance* group = AsLodModelDisplayset(displayset)) {
            const float level = model->lodIndex;  // NaN and levels past the group name none
            displayset = level >= 0.0f && level < static_cast<float>(group->childCount)
                             ? group->Level(static_cast<std::uint32_t>(level))
                             : nullptr;
        }
    }
    if (displayset == nullptr) return false;
    if (index == 0) {
        model->materialTable = 0;
        return true;
    }
    SRenderPartTables tables;
    if (!model_render_parts::ReadTables(displayset, system, &tables) || index - 1 >= tables.materialTableCount) return false;
    model->materialTable = static_cast<std::int32_t>(index);
    return true;
}

STextureOverride* MakeTextureOverrides(jxgl::IMemoryAllocator* allocator, const SMaterialNames* sets,
                                       std::uint32_t setCount, const std::uint32_t* pairs, std::uint32_t pairCount) {
    std::uint64_t bytes = std::uint64_t{setCount} * sizeof(STextureOverride);
    for (std::uint32_t d = 0; d < setCount; ++d) {
        const std::uint32_t n = sets[d].hashes != nullptr ? sets[d].count : 0;
        bytes += std::uint64_t{n} * (sizeof(void*) + sizeof(std::int32_t));
    }
    auto* block = static_cast<unsigned char*>(allocator->AllocateZeroed(bytes > 0 ? bytes : 16, model_render_parts::kTag));
    if (block == nullptr) return nullptr;
    auto* entries = reinterpret_cast<STextureOverride*>(block);
    unsigned char* at = block + std::uint64_t{setCount} * sizeof(STextureOverride);
    for (std::uint32_t d = 0; d < setCount; ++d) {
        const std::uint32_t n = sets[d].hashes != nullptr ? sets[d].count : 0;
        STextureOverride* entry = new (&entries[d]) STextureOverride();
        entry->materialCount = n;
        entry->objects = reinterpret_cast<void**>(at);
        at += std::uint64_t{n} * sizeof(void*);
        entry->pairIndex = reinterpret_cast<std::int32_t*>(at);
        at += std::uint64_t{n} * sizeof(std::int32_t);
        for (std::uint32_t m = 0; m < n; ++m) {
            entry->pairIndex[m] = -1;
            for (std::uint32_t p = 0; pairs != nullptr && p < pairCount; ++p) {
                if (pairs[2 * p] == sets[d].hashes[m]) {
                    entry->pairIndex[m] = static_cast<std::int32_t>(p);
                    break;
                }
            }
        }
    }
    return entries;
}

STextureOverride* MakeTextureOverride(jxgl::IMemoryAllocator* allocator, const std::uint32_t* materialHashes,
                                      std::uint32_t materialCount, const std::uint32_t* pairs, std::uint32_t pairCount) {
    const SMaterialNames names{materialHashes, materialCount};
    return MakeTextureOverrides(allocator, &names, 1, pairs, pairCount);
}

bool BuildTextureOverrides(CModelPlaceable* model, CQuonSystem* system) {
    if (model->textureOverrides != nullptr || model->displaysetRecord == nullptr || model->materialReplacement == nullptr ||
        model->materialReplacementPairCount == 0) {
        return true;
    }
    if ((model->renderFlags & kRenderFlagNotModelDisplayset) != 0 && (model->renderFlags & kRenderFlagLodDisplayset) == 0) {
        return true;
    }
    // One map per level of a level-of-detail group, else one for the displayset.
    const LodModelDisplaysetInstance* group = AsLodModelDisplayset(model->displaysetRecord);
    const std::uint32_t count = group != nullptr ? group->childCount : 1;
    std::vector<SMaterialNames> names(count);
    for (std::uint32_t d = 0; d < count; ++d) {
        const ModelRenderSet* set =
            GetDisplaysetRenderSet(group != nullptr ? group->Level(d) : model->displaysetRecord, system);
        if (set != nullptr) names[d] = SMaterialNames{set->materialHashes, set->materialCount};
    }
    STextureOverride* entries = MakeTextureOverrides(model->allocator, names.data(), count, model->materialReplacement,
                                                     model->materialReplacementPairCount);
    if (entries == nullptr) return false;
    model->textureOverrides = entries;
    model->textureOverrideCount = count;
    return true;
}

void ReleaseTextureOverrides(CModelPlaceable* model) {
    if (model->textureOverrides != nullptr) model->allocator->Free(model->textureOverrides);
    model->textureOverrides = nullptr;
    model->textureOverrideCount = 0;
}

} // namespace quon::impl_jxgl
