// The loaded render set of model data resources.

#include "engine/scene/setting/model_render_set.h"

#include "engine/scene/model/g1m/shape_set.h"

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/scene/model/g1m/g1m_reader.h"
#include "engine/scene/model/data/model_data.h"
#include "engine/gfx/resource/program/vertex_declaration.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace quon {

namespace model_render_set {

constexpr jxgl::SAllocTag kTag{0x3069, 0, nullptr};

/// The distinct piece ids in first-seen order, within room for `capacity`.
struct SPieceIds {
    std::uint32_t* ids;
    std::uint32_t count;
    std::uint32_t capacity;
};

void AddPiece(void* user, std::uint32_t id) {
    auto* pieces = static_cast<SPieceIds*>(user);
    for (std::uint32_t i = 0; i < pieces->count; ++i) {
        if (pieces->ids[i] == id) return;
    }
    if (pieces->count < pieces->capacity) pieces->ids[pieces->count++] = id;
}

/// Meshes of a group (the most distinct piece ids it can add).
std::uint32_t MeshCount(const jxgl::MeshGroup* group) { return group != nullptr ? group->MeshCount() : 0u; }

/// Frees the link blocks and the link record.
void FreeShapeLinks(ModelRenderSet* set) {
    if (set->shapeLinks == nullptr) return;
    for (SShapeLinkBlock* block = set->shapeLinks->first; block != nullptr;) {
        SShapeLinkBlock* next = block->next;
        set->allocator->Free(block);
        block = next;
    }
    set->allocator->Free(set->shapeLinks);
    set->shapeLinks = nullptr;
}

/// The element of a layout's buffer list that holds its positions, or -1.
std::uint32_t PositionElement(const jxgl::VertexLayout& layout) {
    const jxgl::CVertexDeclaration* declaration = layout.declaration;
    for (std::uint32_t e = 0; declaration != nullptr && e < declaration->elementCount; ++e) {
        const jxgl::SVertexElement& element = declaration->elements[e];
        if (element.usage == kUsagePosition && element.stream < layout.bufferCount) return element.stream;
    }
    return 0xFFFFFFFFu;
}

/// Links every draw of mesh group 0 to the shapes whose entry names the draw's vertex
/// layout; false when memory is short.
bool BuildShapeLinks(ModelRenderSet* set, jxgl::ShapeSet* shapes) {
    auto* record = static_cast<SShapeLinkRecord*>(set->allocator->AllocateZeroed(sizeof(SShapeLinkRecord), kTag));
    if (record == nullptr) return false;
    set->shapeLinks = new (record) SShapeLinkRecord{shapes, nullptr, 0};
    const jxgl::CModelData* model = set->model;
    SShapeLinkBlock** tail = &record->first;
    SShapeLinkBlock* block = nullptr;
    std::uint32_t used = 3;
    const auto append = [&](const SShapeDrawLink& link) {
        if (used == 3) {
            void* memory = set->allocator->Allocate(sizeof(SShapeLinkBlock), kTag);
            if (memory == nullptr) return false;
            block = new (memory) SShapeLinkBlock();
            *tail = block;
            tail = &block->next;
            used = 0;
        }
        block->links[used++] = link;
        ++record->linkCount;
        return true;
    };
    SMeshClass classes[3];
    GroupClasses(model, 0, classes);
    for (const SMeshClass& c : classes) {
        std::uint32_t position = 0;
        for (std::uint32_t m = c.first; c.group != nullptr && m < c.last; ++m) {
            const jxgl::Mesh* mesh = c.group->Meshes()[m];
            for (std::uint32_t d = 0; d < mesh->submeshIndexCount; ++d, ++position) {
                const std::uint32_t layout = model->submeshes->Submeshes()[mesh->submeshIndices[d]]->words[SubmeshLayout];
                if (layout == kNoSubmeshEntry) continue;
                const std::uint32_t element = PositionElement(*model->vertexLayouts->Layouts()[layout]);
                for (std::uint32_t e = 0; e < shapes->entryCount; ++e) {
                    const jxgl::ShapeEntry* entry = shapes->entries[e];
                    if (entry == nullptr || entry->shapeIndex != layout) continue;
                    for (std::uint32_t s = 0; s < entry->modelCount; ++s) {
                        if (!append(SShapeDrawLink{position, d, e, s, element, 0xFFFFFFFFu})) return false;
                    }
                }
            }
        }
    }
    return true;
}

/// Gives back every reference the set's first `built` records hold, the group buffer, the
/// model and the shapes, and frees the set.
void Destroy(ModelRenderSet* set, std::uint32_t built) {
    for (std::uint32_t i = 0; i < built; ++i) ReleaseModelDrawRecord(set->draw, &set->templates[i]);
    FreeModelGroupBuffer(&set->groupBuffer);
    FreeShapeLinks(set);
    if (set->shapes != nullptr) set->shapes->Release();
    if (set->model != nullptr) set->model->Release();
    jxgl::IMemoryAllocator* allocator = set->allocator;
    set->~ModelRenderSet();
    allocator->Free(set);
}

} // namespace model_render_set

std::uint32_t ModelMaterialNameHash(std::uint32_t index) {
    char text[24];
    std::snprintf(text, sizeof text, "Material%u", index);
    return TypePathHash(text);
}

ModelRenderSet* BuildModelRenderSet(jxgl::CModelData* model, jxgl::IMemoryAllocator* allocator,
                                    const SModelRenderSetBuild& build) {
    if (model == nullptr) return nullptr;
    const auto fail = [model]() -> ModelRenderSet* {
        model->Release();
        return nullptr;
    };
    if (allocator == nullptr || !CheckModelDrawIndices(model) || !CheckMeshTextureIndices(model)) return fail();
    const std::uint32_t groupCount = ModelGroupCount(model);
    std::uint64_t draws = 0, pieceRoom = 0;
    for (std::uint32_t g = 0; g < groupCount; ++g) {
        const jxgl::MeshGroup* a = ModelMeshGroup(model, 0, g);
        const jxgl::MeshGroup* b = ModelMeshGroup(model, 1, g);
        draws += GroupDraws(a, 0, a != nullptr ? a->MeshCount() : 0) + GroupDraws(b, 0, b != nullptr ? b->MeshCount() : 0);
        pieceRoom += model_render_set::MeshCount(a) + model_render_set::MeshCount(b);
    }
    if (groupCount > 255 || draws > 0xFFFF || pieceRoom > 0xFFFFFF) return fail();
    const std::size_t bytes = sizeof(ModelRenderSet) + sizeof(DrawItem) * draws + 4u * pieceRoom + 12u * groupCount;
    void* block = allocator->AllocateAlignedZeroed(bytes, 16, model_render_set::kTag);
    if (block == nullptr) return fail();
    auto* set = new (block) ModelRenderSet();
    auto* templates = reinterpret_cast<DrawItem*>(set + 1);
    auto* ids = reinterpret_cast<std::uint32_t*>(templates + draws);
    auto* runs = ids + pieceRoom;
    set->model = model;
    set->allocator = allocator;
    set->templates = templates;
    set->materialHashes = ids;
    set->groupRuns = runs;
    set->groupCount = static_cast<std::uint8_t>(groupCount);
    set->drawItemCount = static_cast<std::uint16_t>(draws);
    set->draw = build.draw;
    for (int k = 0; k < 3; ++k) {
        set->halfExtent[k] = std::fabs(model->boundsMax[k] - model->boundsMin[k]) * 0.5f;
        set->centre[k] = (model->boundsMin[k] + model->boundsMax[k]) * 0.5f;
    }
    for (std::uint32_t g = 0; g < groupCount; ++g) {
        const jxgl::MeshGroup* a = ModelMeshGroup(model, 0, g);
        const jxgl::MeshGroup* b = ModelMeshGroup(model, 1, g);
        const std::uint32_t partA = a != nullptr ? a->meshCountA : 0;
        runs[3 * g] = static_cast<std::uint32_t>(GroupDraws(a, 0, partA));
        runs[3 * g + 1] = static_cast<std::uint32_t>(GroupDraws(a, partA, a != nullptr ? a->MeshCount() : 0));
        runs[3 * g + 2] = static_cast<std::uint32_t>(GroupDraws(b, 0, b != nullptr ? b->MeshCount() : 0));
    }
    // Group g's records follow every record of the groups before it.
    model_render_set::SPieceIds pieces{ids, 0, static_cast<std::uint32_t>(pieceRoom)};
    std::uint32_t running = 0;
    for (std::uint32_t g = 0; g < groupCount; ++g) {
        if (!BuildGroupDrawRecords(set->draw, model, g, SGroupDrawOptions{}, templates, &running, &model_render_set::AddPiece,
                                   &pieces)) {
            model_render_set::Destroy(set, set->drawItemCount);  // records not reached are all null
            return nullptr;
        }
    }
    // The piece id count is kept in a byte; more ids than that cannot be told apart.
    if (pieces.count > 255) {
        model_render_set::Destroy(set, running);
        return nullptr;
    }
    set->materialCount = static_cast<std::uint8_t>(pieces.count);
    if (build.keptCopies != nullptr && !BuildModelGroupBuffer(&set->groupBuffer, model, *build.keptCopies, allocator)) {
        model_render_set::Destroy(set, running);
        return nullptr;
    }
    if (build.shapes != nullptr && !model_render_set::BuildShapeLinks(set, build.shapes)) {
        model_render_set::Destroy(set, running);
        return nullptr;
    }
    return set;
}

ModelRenderSet* LoadModelRenderSet(jxgl::IInputStream* stream, jxgl::CGraphicsDevice* graphicsContext,
                                   jxgl::IMemoryAllocator* allocator, jxgl::IModelLoadCallbacks* callbacks) {
    jxgl::CModelData* model = jxgl::LoadModelData(stream, graphicsContext, allocator, callbacks);
    return model != nullptr ? BuildModelRenderSet(model, allocator) : nullptr;
}

void DestroyModelRenderSet(ModelRenderSet* set) {
    if (set != nullptr) model_render_set::Destroy(set, set->drawItemCount);
}

} // namespace quon
