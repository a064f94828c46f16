// The loaded render set of model data resources.

#include "engine/scene/setting/model_render_set.h"

#include "engine/scene/model/shape_set.h"

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/scene/model/g1m_reader.h"
#include "engine/scene/model/model_data.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace quon {

namespace model_render_set {

constexpr jxgl::SAllocTag kTag{0x3069, 0, nullptr};

const jxgl::MeshGroup* GroupOfKind(const jxgl::MeshGroupTable* table, std::uint32_t kind, std::uint32_t g) {
    if (table == nullptr || table->firstOfKind[kind] == nullptr || g >= table->countOfKind[kind]) return nullptr;
    return table->firstOfKind[kind][g];
}

/// Draws of meshes [first, last) of a group.
std::uint64_t Draws(const jxgl::MeshGroup* group, std::uint32_t first, std::uint32_t last) {
    std::uint64_t n = 0;
    for (std::uint32_t m = first; group != nullptr && m < last; ++m) n += group->Meshes()[m]->submeshIndexCount;
    return n;
}

/// The template of one draw: material hash, node index and parameter set.
void FillTemplate(DrawItem* item, const jxgl::CModelData* model, const jxgl::Submesh* submesh, std::uint32_t node) {
    std::memset(item, 0, sizeof *item);
    const std::uint32_t material = submesh != nullptr ? submesh->words[4] : 0;
    const std::uint32_t paramSet = submesh != nullptr ? submesh->words[5] : 0;
    item->shader = reinterpret_cast<RenderValue*>(std::uintptr_t{ModelMaterialNameHash(material)});
    item->textures = reinterpret_cast<RenderValue*>(std::uintptr_t{node});
    if (model->materialParams != nullptr && paramSet < model->materialParams->setCount) {
        item->parameters = reinterpret_cast<RenderValue*>(model->materialParams->Sets()[paramSet]);
    }
}

} // namespace model_render_set

using model_render_set::Draws;
using model_render_set::GroupOfKind;

std::uint32_t ModelMaterialNameHash(std::uint32_t index) {
    char text[24];
    std::snprintf(text, sizeof text, "Material%u", index);
    return TypePathHash(text);
}

ModelRenderSet* BuildModelRenderSet(jxgl::CModelData* model, jxgl::IMemoryAllocator* allocator) {
    if (model == nullptr) return nullptr;
    if (allocator == nullptr) {
        model->Release();
        return nullptr;
    }
    const jxgl::MeshGroupTable* groups = model->meshGroups;
    const std::uint32_t listA = groups != nullptr ? groups->countOfKind[0] : 0;
    const std::uint32_t listB = groups != nullptr ? groups->countOfKind[1] : 0;
    const std::uint32_t groupCount = listA > listB ? listA : listB;
    const std::uint32_t materialCount = model->materials != nullptr ? model->materials->count : 0;
    std::uint64_t draws = 0;
    for (std::uint32_t g = 0; g < groupCount; ++g) {
        const jxgl::MeshGroup* a = GroupOfKind(groups, 0, g);
        const jxgl::MeshGroup* b = GroupOfKind(groups, 1, g);
        draws += Draws(a, 0, a != nullptr ? a->MeshCount() : 0) + Draws(b, 0, b != nullptr ? b->MeshCount() : 0);
    }
    if (groupCount > 255 || materialCount > 255 || draws > 0xFFFF) {
        model->Release();
        return nullptr;
    }
    const std::size_t bytes = sizeof(ModelRenderSet) + sizeof(DrawItem) * draws + 4u * materialCount + 12u * groupCount;
    void* block = allocator->AllocateAligned(bytes, 16, model_render_set::kTag);
    if (block == nullptr) {
        model->Release();
        return nullptr;
    }
    auto* set = new (block) ModelRenderSet();
    auto* templates = reinterpret_cast<DrawItem*>(set + 1);
    auto* hashes = reinterpret_cast<std::uint32_t*>(templates + draws);
    auto* runs = hashes + materialCount;
    set->model = model;
    set->allocator = allocator;
    set->templates = templates;
    set->materialHashes = hashes;
    set->groupRuns = runs;
    set->groupCount = static_cast<std::uint8_t>(groupCount);
    set->materialCount = static_cast<std::uint8_t>(materialCount);
    set->drawItemCount = static_cast<std::uint16_t>(draws);
    for (std::uint32_t m = 0; m < materialCount; ++m) hashes[m] = ModelMaterialNameHash(m);
    for (int k = 0; k < 3; ++k) {
        set->halfExtent[k] = std::fabs(model->boundsMax[k] - model->boundsMin[k]) * 0.5f;
        set->centre[k] = (model->boundsMin[k] + model->boundsMax[k]) * 0.5f;
    }
    const jxgl::SubmeshTable* submeshes = model->submeshes;
    std::uint32_t next = 0;
    for (std::uint32_t g = 0; g < groupCount; ++g) {
        const jxgl::MeshGroup* a = GroupOfKind(groups, 0, g);
        const jxgl::MeshGroup* b = GroupOfKind(groups, 1, g);
        const std::uint32_t partA = a != nullptr ? a->meshCountA : 0;
        runs[3 * g] = static_cast<std::uint32_t>(Draws(a, 0, partA));
        runs[3 * g + 1] = static_cast<std::uint32_t>(Draws(a, partA, a != nullptr ? a->MeshCount() : 0));
        runs[3 * g + 2] = static_cast<std::uint32_t>(Draws(b, 0, b != nullptr ? b->MeshCount() : 0));
        for (const jxgl::MeshGroup* group : {a, b}) {
            for (std::uint32_t m = 0; group != nullptr && m < group->MeshCount(); ++m) {
                const jxgl::Mesh* mesh = group->Meshes()[m];
                for (std::uint32_t d = 0; d < mesh->submeshIndexCount; ++d) {
                    const std::uint32_t index = mesh->submeshIndices[d];
                    const jxgl::Submesh* submesh =
                        submeshes != nullptr && index < submeshes->count ? submeshes->Submeshes()[index] : nullptr;
                    model_render_set::FillTemplate(&templates[next], model, submesh, next);
                    ++next;
                }
            }
        }
    }
    return set;
}

ModelRenderSet* LoadModelRenderSet(jxgl::IInputStream* stream, jxgl::CGraphicsDevice* graphicsContext,
                                   jxgl::IMemoryAllocator* allocator, jxgl::IModelLoadCallbacks* callbacks) {
    jxgl::CModelData* model = jxgl::LoadModelData(stream, graphicsContext, allocator, callbacks);
    return model != nullptr ? BuildModelRenderSet(model, allocator) : nullptr;
}

void DestroyModelRenderSet(ModelRenderSet* set) {
    if (set == nullptr) return;
    if (set->shapes != nullptr) set->shapes->Release();
    if (set->model != nullptr) set->model->Release();
    jxgl::IMemoryAllocator* allocator = set->allocator;
    set->~ModelRenderSet();
    allocator->Free(set);
}

} // namespace quon
