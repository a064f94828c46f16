// The five set-up steps of the Model displayset and its instance build.

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/core/resource/resource_entry.h"
#include "engine/core/system/quon_system.h"
#include "engine/render/render_resource_cache.h"
#include "engine/scene/bind_table/bind_tables.h"
#include "engine/scene/display/displayset_setup.h"
#include "engine/scene/display/model_displayset.h"
#include "engine/scene/display/model_displayset_build.h"
#include "engine/scene/display/parameter_binding_set.h"
#include "engine/scene/model/data/model_data.h"
#include "engine/scene/setting/model_render_set.h"
#include "engine/scene/setting/sorted_lookup.h"
#include "engine/scene/setting/type_kind_tests.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace quon {

namespace model_displayset_setup {

constexpr jxgl::SAllocTag kTag{12393, 0, nullptr};
constexpr std::uint32_t kMaterialStateTypeHash = 0xC1242145u;
constexpr std::uint32_t kMaterialObjectTypeHash = 0xA8F14404u;

std::uint32_t CsvTypeHash(const char* name) {
    std::string path = "TypeInfo::Resource::JXGL::";
    path += name;
    return TypePathHash(path.c_str());
}

void* EntryData(ModelDisplaysetInstance* m, CQuonSystem* system, CResourceHeader* entry) {
    (void)m;
    return entry != nullptr ? GetResourceIfReady(entry, system) : nullptr;
}

/// The shader object of material hash `h` in a bind table, with a reference; null when the
/// table lacks it.
CObjectRecord* FindMaterialShader(CQuonSystem* system, CTaskContext* context, const SSortedIndex* table, std::uint32_t h) {
    if (table == nullptr) return nullptr;
    const std::uint32_t* shader = FindByHashSorted(table, h);
    return shader != nullptr ? TakeObjectByHash(system, context, *shader) : nullptr;
}

ModelDisplaysetInstance* Model(const SDisplaysetSetupCall& call) {
    return dynamic_cast<ModelDisplaysetInstance*>(call.Instance());
}

/// Quaternion product a * b (x, y, z, w).
void MultiplyQuaternion(const float a[4], const float b[4], float out[4]) {
    out[0] = a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1];
    out[1] = a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0];
    out[2] = a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3];
    out[3] = a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2];
}

/// q v q* for a unit quaternion.
void Rotate(const float q[4], const float v[3], float out[3]) {
    const float p[4] = {v[0], v[1], v[2], 0.0f};
    const float conj[4] = {-q[0], -q[1], -q[2], q[3]};
    float t[4], r[4];
    MultiplyQuaternion(q, p, t);
    MultiplyQuaternion(t, conj, r);
    out[0] = r[0];
    out[1] = r[1];
    out[2] = r[2];
}

void ComputeFit(ModelDisplaysetInstance* m, const ModelRenderSet* set) {
    const jxgl::MeshGroupTable* groups = set->model != nullptr ? set->model->meshGroups : nullptr;
    const jxgl::MeshGroup* group =
        groups != nullptr && groups->firstOfKind[0] != nullptr && groups->countOfKind[0] > 0 ? *groups->firstOfKind[0] : nullptr;
    if (group == nullptr || group->skeleton == nullptr || group->joints == nullptr || group->skeleton->jointCount < 2) return;
    const jxgl::JointRecord& j0 = group->joints[0];
    const jxgl::JointRecord& j1 = group->joints[1];
    const float s[3] = {j0.scale[0] * j1.scale[0], j0.scale[1] * j1.scale[1], j0.scale[2] * j1.scale[2]};
    if (!(s[0] > 0.0f && s[1] > 0.0f && s[2] > 0.0f)) return;
    for (float& f : m->fitInverseScale) f = 1.0f / s[0];
    float q[4];
    MultiplyQuaternion(j0.rotation, j1.rotation, q);
    const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    if (length > 0.0f) {
        m->fitRotation[0] = -q[0] / length;
        m->fitRotation[1] = -q[1] / length;
        m->fitRotation[2] = -q[2] / length;
        m->fitRotation[3] = q[3] / length;
    }
    const float scaled[3] = {j0.scale[0] * j1.translation[0], j0.scale[1] * j1.translation[1], j0.scale[2] * j1.translation[2]};
    float p[3];
    Rotate(j0.rotation, scaled, p);
    const float d[3] = {set->centre[0] - (p[0] + j0.translation[0]), set->centre[1] - (p[1] + j0.translation[1]),
                        set->centre[2] - (p[2] + j0.translation[2])};
    float r[3];
    Rotate(m->fitRotation, d, r);
    for (int k = 0; k < 3; ++k) m->fitOffset[k] = r[k] / s[k];
}

} // namespace model_displayset_setup

using model_displayset_setup::Model;

std::uint32_t BuildRenderPartNameTable(const jxgl::CModelData* data, std::uint32_t* hashes, std::uint8_t* bits) {
    const jxgl::MeshGroupTable* groups = data != nullptr ? data->meshGroups : nullptr;
    const jxgl::MeshGroup* group =
        groups != nullptr && groups->firstOfKind[0] != nullptr ? *groups->firstOfKind[0] : nullptr;
    if (group == nullptr) return 0;
    std::uint32_t count = 0;
    const std::uint32_t meshes = std::min(group->MeshCount(), kMaxRenderParts);
    for (std::uint32_t i = 0; i < meshes; ++i) {
        const jxgl::Mesh* mesh = group->Meshes()[i];
        if (mesh == nullptr) continue;
        // Insertion keeps the hashes ascending; a repeated name keeps the bit it had.
        std::uint32_t at = count;
        while (at > 0 && hashes[at - 1] > mesh->nameHash) --at;
        if (at > 0 && hashes[at - 1] == mesh->nameHash) continue;
        std::memmove(hashes + at + 1, hashes + at, (count - at) * sizeof(std::uint32_t));
        std::memmove(bits + at + 1, bits + at, count - at);
        hashes[at] = mesh->nameHash;
        bits[at] = static_cast<std::uint8_t>(i);
        ++count;
    }
    return count;
}

bool BuildModelDisplayset(ModelDisplaysetInstance* m, CQuonSystem* system, CTaskContext* context,
                          const SModelBuildInputs& in, jxgl::IMemoryAllocator* allocatorOverride) {
    using model_displayset_setup::kTag;
    const ModelRenderSet* set = in.renderSet;
    if (m == nullptr || set == nullptr || m->block != nullptr) return false;
    // Without swap tables of its own the model takes those of the common swap-table object.
    const void* const* swapTables = in.swapTables;
    std::uint32_t s = in.swapTableCount;
    if (s == 0 && in.commonSwapTables != nullptr) {
        swapTables = in.commonSwapTables;
        s = in.commonSwapTableCount;
    }
    std::uint32_t present = 0;
    for (std::uint32_t i = 0; i < s; ++i) present += swapTables[i] != nullptr ? 1u : 0u;
    const std::uint64_t c = m->collisionCount, n = set->drawItemCount, mats = set->materialCount, r = in.referencedCount;
    const bool withSdf = in.sdfSource != nullptr;
    // The block, 16-byte aligned, in this order.
    std::uint64_t at = 0;
    auto carve = [&at](std::uint64_t bytes) {
        const std::uint64_t offset = at;
        at += (bytes + 15) & ~std::uint64_t{15};
        return offset;
    };
    const std::uint64_t oCollision = carve(c * sizeof(SCollisionRecord));
    const std::uint64_t oNodes = carve(c * 4);
    const std::uint64_t oItems = carve(n * sizeof(DrawItem));
    const std::uint64_t oSdf = carve(withSdf ? 40 : 0);
    const std::uint64_t oMaterials = carve(mats * 8);
    const std::uint64_t oReferenced = carve(r * 8);
    const std::uint64_t oBits = carve(((r + 31) / 32) * 4);
    const std::uint64_t oSwapObjects = carve(present * mats * 8);
    const std::uint64_t oSwapSets = carve(present * n * 8);
    const std::uint64_t oSlots = carve(present > 0 ? n * 8 : 0);
    const std::uint64_t oTableSlots = carve(present < s ? s * 2 : 0);
    const std::uint64_t oPartHashes = carve(kMaxRenderParts * 4);
    const std::uint64_t oPartBits = carve(kMaxRenderParts);
    jxgl::IMemoryAllocator* allocator = allocatorOverride != nullptr ? allocatorOverride : system->GetMainAllocator();
    auto* block = static_cast<std::uint8_t*>(allocator->AllocateAlignedZeroed(at > 0 ? at : 16, 16, kTag));
    if (block == nullptr) return false;
    m->block = block;
    m->renderSet = const_cast<ModelRenderSet*>(set);
    m->collisionRecords = c > 0 ? reinterpret_cast<SCollisionRecord*>(block + oCollision) : nullptr;
    m->collisionNodeIndices = c > 0 ? reinterpret_cast<std::int32_t*>(block + oNodes) : nullptr;
    m->drawItems = reinterpret_cast<DrawItem*>(block + oItems);
    m->sdfBinding = withSdf ? block + oSdf : nullptr;
    m->materialShaderObjects = reinterpret_cast<CObjectRecord**>(block + oMaterials);
    m->referencedResources = reinterpret_cast<void**>(block + oReferenced);
    m->referencedBits = reinterpret_cast<std::uint32_t*>(block + oBits);
    m->swapShaderObjects = present > 0 ? reinterpret_cast<CObjectRecord**>(block + oSwapObjects) : nullptr;
    m->swapParameterSets = present > 0 ? reinterpret_cast<RenderValue**>(block + oSwapSets) : nullptr;
    m->itemMaterialSlots = present > 0 ? reinterpret_cast<std::uint32_t*>(block + oSlots) : nullptr;
    m->swapTableSlots = present < s ? reinterpret_cast<std::uint16_t*>(block + oTableSlots) : nullptr;
    m->materialCount = static_cast<std::uint32_t>(mats);
    m->drawItemCount = static_cast<std::uint32_t>(n);
    m->presentSwapCount = present;
    auto* partHashes = reinterpret_cast<std::uint32_t*>(block + oPartHashes);
    auto* partBits = block + oPartBits;
    m->partCount = BuildRenderPartNameTable(set->model, partHashes, partBits);
    m->partNameHashes = partHashes;
    m->partBits = partBits;
    if (r > 0) std::memcpy(m->referencedResources, in.referenced, r * 8);
    std::memset(m->referencedBits, 0xFF, ((r + 31) / 32) * 4);
    if (m->swapTableSlots != nullptr) {
        std::uint16_t running = 0;
        for (std::uint32_t i = 0; i < s; ++i) m->swapTableSlots[i] = swapTables[i] != nullptr ? running++ : 0xFFFF;
    }
    // The shader object of every material, and of every present swap table that lists it.
    for (std::uint32_t mat = 0; mat < mats; ++mat) {
        const std::uint32_t h = set->materialHashes[mat];
        m->materialShaderObjects[mat] =
            model_displayset_setup::FindMaterialShader(system, context, static_cast<const SSortedIndex*>(in.shaderBindTable), h);
        if (m->materialShaderObjects[mat] == nullptr) continue;
        std::uint32_t slot = 0;
        for (std::uint32_t t = 0; t < s; ++t) {
            if (swapTables[t] == nullptr) continue;
            m->swapShaderObjects[slot * mats + mat] = model_displayset_setup::FindMaterialShader(
                system, context, static_cast<const SSortedIndex*>(swapTables[t]), h);
            ++slot;
        }
    }
    // The templates group by group; a group starts after every item of the groups before it.
    std::uint64_t base = 0;
    for (std::uint32_t g = 0; g < set->groupCount; ++g) {
        const std::uint64_t items = std::uint64_t{set->groupRuns[3 * g]} + set->groupRuns[3 * g + 1] + set->groupRuns[3 * g + 2];
        if (base + items > n) return false;  // runs past the templates: the release frees the block
        std::memcpy(m->drawItems + base, set->templates + base, items * sizeof(DrawItem));
        base += items;
    }
    model_displayset_setup::ComputeFit(m, set);
    for (std::uint32_t k = 0; k < c; ++k) {
        void* data = in.collisionData != nullptr ? in.collisionData[k] : nullptr;
        if (data == nullptr) continue;
        SCollisionRecord record{{0, 0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1, 1}};
        if (CollisionRecordReader reader = GetCollisionRecordReader()) {
            reader(data, (m->modelDisplaysetFlags & kModelFlagG1coCollisions) != 0, &record);
        }
        m->collisionRecords[k] = record;
    }
    if (withSdf) {
        const auto* source = static_cast<const SSdfSource*>(in.sdfSource);
        void* volume = source->count >= 1 && source->volumes != nullptr ? source->volumes[0] : nullptr;
        std::memcpy(m->sdfBinding, &volume, sizeof volume);
    }
    return true;
}

namespace model_displayset_setup {

/// The sorted index of a loaded shader bind table (null for none).
const void* ShaderBindIndex(const void* table) {
    return table != nullptr ? &static_cast<const SShaderBindTable*>(table)->index : nullptr;
}

/// Step 0: the resources, the common swap-table object, then the build.
bool GatherModelResources(const SDisplaysetSetupCall& call, ModelDisplaysetInstance* m) {
    if (!WaitForResources(call) || !WaitForObject(call, m->commonSwapShaderBindTableRecord)) return false;
    CQuonSystem* system = call.system;
    SModelBuildInputs in;
    in.renderSet = static_cast<const ModelRenderSet*>(EntryData(m, system, m->FixedEntry(kFixedModelData)));
    if (in.renderSet == nullptr) {
        call.Fail();
        return false;
    }
    in.shaderBindTable = ShaderBindIndex(EntryData(m, system, m->FixedEntry(kFixedShaderBindTable)));
    const struct {
        std::uint32_t fixed;
        const char* csvType;
        std::uint32_t flag;
        const void** member;
    } tables[] = {{kFixedPartsModelGroupBindTable, "PartsModelGroupBindTableCSVFile", kModelFlagPartsGroupCsv, &m->partsGroupTable},
                  {kFixedMaterialGroupBindTable, "MaterialGroupBindTableCSVFile", kModelFlagMaterialGroupCsv, &m->materialGroupTable},
                  {kFixedOidBindTableEx, "OIDBindTableCSVFileEx", kModelFlagOidCsv, &m->oidTable}};
    for (const auto& t : tables) {
        CResourceHeader* entry = m->FixedEntry(t.fixed);
        *t.member = EntryData(m, system, entry);
        if (entry != nullptr && entry->typeHash == CsvTypeHash(t.csvType)) m->modelDisplaysetFlags |= t.flag;
    }
    in.sdfSource = EntryData(m, system, m->FixedEntry(kFixedSdf));
    m->rbfData = EntryData(m, system, m->FixedEntry(kFixedRbfData));
    m->g1iiData = EntryData(m, system, m->FixedEntry(kFixedG1ii));
    // Swap tables first in the entry list, then the rig binaries, then the collisions.
    std::vector<const void*> swaps(m->swapCount), referenced(m->rigBinaryCount);
    std::vector<void*> collisions(m->collisionCount);
    for (std::uint32_t i = 0; i < m->swapCount; ++i) swaps[i] = EntryData(m, system, m->resourceEntries[i]);
    for (std::uint32_t i = 0; i < m->rigBinaryCount; ++i) {
        referenced[i] = EntryData(m, system, m->resourceEntries[m->swapCount + i]);
    }
    for (std::uint32_t k = 0; k < m->collisionCount; ++k) {
        collisions[k] = EntryData(m, system, m->resourceEntries[m->swapCount + m->rigBinaryCount + k]);
        if (m->swapAndCollisionSlots != nullptr) m->swapAndCollisionSlots[m->swapCount + k] = collisions[k];
    }
    for (std::uint32_t i = 0; i < m->swapCount; ++i) {
        if (m->swapAndCollisionSlots != nullptr) m->swapAndCollisionSlots[i] = const_cast<void*>(swaps[i]);
    }
    // The build searches the tables' sorted indexes.
    std::vector<const void*> swapIndexes(m->swapCount);
    for (std::uint32_t i = 0; i < m->swapCount; ++i) swapIndexes[i] = ShaderBindIndex(swaps[i]);
    in.swapTables = swapIndexes.data();
    in.swapTableCount = m->swapCount;
    in.referenced = referenced.data();
    in.referencedCount = m->rigBinaryCount;
    in.collisionData = collisions.data();
    if (CObjectRecord* common = m->commonSwapShaderBindTableRecord) {
        auto* instance = static_cast<DisplaysetInstance*>(common->instance);
        if (SDisplaysetSetupMembers* members = instance != nullptr ? instance->GetSetupMembers() : nullptr) {
            in.commonSwapTables = members->tables;
            in.commonSwapTableCount = members->tableCount;
        }
    }
    if (!BuildModelDisplayset(m, system, call.context, in, nullptr)) {
        call.Fail();
        return false;
    }
    return true;
}

/// Step 1: textures, shaders and parameter sets of the draw items.
bool BindModelDrawItems(const SDisplaysetSetupCall& call, ModelDisplaysetInstance* m) {
    if (!WaitForObject(call, m->texturesRecord)) return false;
    for (std::uint32_t i = 0; i < m->materialCount; ++i) {
        if (!WaitForObject(call, m->materialShaderObjects[i])) return false;
    }
    for (std::uint32_t i = 0; m->swapShaderObjects != nullptr && i < m->presentSwapCount * m->materialCount; ++i) {
        if (!WaitForObject(call, m->swapShaderObjects[i])) return false;
    }
    CRenderResourceCache* cache = GetDisplaysetRenderCache();
    RenderValue* textures = GetObjectValue(m->texturesRecord);
    const ModelRenderSet* set = m->renderSet;
    for (std::uint32_t n = 0; n < m->drawItemCount; ++n) {
        DrawItem& item = m->drawItems[n];
        const auto node = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(item.textures));
        const auto hash = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(item.shader));
        const auto* params = reinterpret_cast<const jxgl::MaterialParamSet*>(item.parameters);
        item.textures = textures;
        std::uint32_t material = 0xFFFFFFFFu;
        for (std::uint32_t k = 0; k < set->materialCount; ++k) {
            if (set->materialHashes[k] == hash) {
                material = k;
                break;
            }
        }
        item.shader = material < m->materialCount ? GetObjectValue(m->materialShaderObjects[material]) : nullptr;
        item.parameters = nullptr;
        if (params == nullptr) continue;
        item.parameters = BuildParameterBindingSet(cache, call.context, item.shader, params->Params(), params->paramCount);
        if (m->swapShaderObjects != nullptr && material < m->materialCount) {
            for (std::uint32_t slot = 0; slot < m->presentSwapCount; ++slot) {
                RenderValue* shader = GetObjectValue(m->swapShaderObjects[slot * m->materialCount + material]);
                m->swapParameterSets[slot * m->drawItemCount + n] =
                    BuildParameterBindingSet(cache, call.context, shader, params->Params(), params->paramCount);
            }
        }
        if (m->itemMaterialSlots != nullptr && node < m->drawItemCount) {
            m->itemMaterialSlots[2 * node] = material;
            m->itemMaterialSlots[2 * node + 1] = n;
        }
    }
    return true;
}

/// Step 2: the render set's OID bind table gives the node names.
bool BindNodeNames(const SDisplaysetSetupCall& call, ModelDisplaysetInstance* m) {
    const std::uint32_t csv = CsvTypeHash("OIDBindTableCSVFile");
    if (m->nodeNameEntry == nullptr) {
        const std::uint32_t hash = m->renderSet->oidBindTableHash;
        CResourceHeader* entry = hash != 0 ? call.system->FindResourceByHash(hash) : nullptr;
        if (entry == nullptr) return true;
        m->nodeNameEntry = entry;
        if (entry->typeHash == csv) m->modelDisplaysetFlags |= kModelFlagRenderSetOidCsv;
        AddResourceRef(entry, call.system);
        return false;
    }
    void* data = GetResourceIfReady(m->nodeNameEntry, call.system);
    if (data == nullptr) return false;
    m->nodeNameTable = static_cast<const std::uint32_t*>(data);
    if (m->nodeNameEntry->typeHash == csv) m->modelDisplaysetFlags |= kModelFlagRenderSetOidCsv;
    MapOccluderNodes(m->occluderList, m->nodeNameTable);
    BuildNodeGroupMap(m, call.system, call.record);
    return true;
}

/// Step 4: collision node indices, then the resource-set material objects per node.
bool FinishModel(const SDisplaysetSetupCall& call, ModelDisplaysetInstance* m) {
    if (m->nodeNameTable != nullptr && m->collisionNodeIndices != nullptr) {
        const std::uint32_t count = m->nodeNameTable[0];
        for (std::uint32_t k = 0; k < m->collisionCount; ++k) {
            std::int32_t index = -1;
            for (std::uint32_t i = 0; m->collisionAttachedOids != nullptr && i < count; ++i) {
                if (m->nodeNameTable[1 + i] == m->collisionAttachedOids[k]) {
                    index = static_cast<std::int32_t>(i);
                    break;
                }
            }
            m->collisionNodeIndices[k] = index;
        }
    }
    return BindResourceSetMaterials(call, m);
}

} // namespace model_displayset_setup

bool BindResourceSetMaterials(const SDisplaysetSetupCall& call, ModelDisplaysetInstance* m) {
    if (m->resourceSetMaterialPairCount == 0 || m->nodeObjects != nullptr || m->nodeNameTable == nullptr) return true;
    const std::uint32_t pairs = m->resourceSetMaterialPairCount;
    std::vector<CObjectRecord*> objects(pairs, nullptr);
    auto giveBack = [&]() {
        for (CObjectRecord*& o : objects) {
            if (o != nullptr) o->ReleaseResolved(call.context, call.system);
            o = nullptr;
        }
    };
    // Every object waits through its set-up; one not ready makes the step come back later.
    for (std::uint32_t p = 0; p < pairs; ++p) {
        CObjectRecord* object = TakeObjectByHash(call.system, call.context, m->resourceSetMaterialPairs[2 * p + 1]);
        objects[p] = object;
        if (object == nullptr) continue;
        if (!object->ProceedSetup(call.context, call.system)) {
            giveBack();
            return false;
        }
        const bool material = object->instance != nullptr &&
                              (IsOrDerivesFromTypeHash(object->typeInfo, call.system, model_displayset_setup::kMaterialStateTypeHash) ||
                               object->typeInfo->GetHash() == model_displayset_setup::kMaterialObjectTypeHash);
        if (!material) {
            object->ReleaseResolved(call.context, call.system);
            objects[p] = nullptr;
        }
    }
    const std::uint32_t nodes = m->nodeNameTable[0];
    auto* perNode = nodes > 0 ? static_cast<CObjectRecord**>(m->allocator->AllocateZeroed(8ull * nodes, model_displayset_setup::kTag))
                              : nullptr;
    if (perNode == nullptr) {
        giveBack();
        return true;  // nothing to bind (no nodes, or no memory: the model draws without them)
    }
    for (std::uint32_t i = 0; i < nodes; ++i) {
        for (std::uint32_t p = 0; p < pairs; ++p) {
            if (m->resourceSetMaterialPairs[2 * p] != m->nodeNameTable[1 + i]) continue;
            if (objects[p] != nullptr) {
                objects[p]->AddRef();
                perNode[i] = objects[p];
            }
            break;  // the first matching pair decides
        }
    }
    m->nodeObjects = perNode;
    m->nodeObjectCount = nodes;
    giveBack();
    return true;
}

bool RunModelDisplaysetStep(const SDisplaysetSetupCall& call, std::uint32_t step) {
    ModelDisplaysetInstance* m = Model(call);
    if (m == nullptr) {
        // The catalogue's empty instance of a type whose create is not this one: nothing to do.
        if (call.Instance() == nullptr) call.Fail();
        return call.Instance() != nullptr;
    }
    switch (step) {
    case 0: return model_displayset_setup::GatherModelResources(call, m);
    case 1: return model_displayset_setup::BindModelDrawItems(call, m);
    case 2: return model_displayset_setup::BindNodeNames(call, m);
    case 3: return WaitForObject(call, m->partsSetTypeContainerRecord);
    default: return model_displayset_setup::FinishModel(call, m);
    }
}

} // namespace quon
