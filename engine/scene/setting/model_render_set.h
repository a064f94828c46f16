#pragma once
// quon::ModelRenderSet: the loaded object of a model data resource. It keeps the model
// (`jxgl::CModelData`) and lays out what every displayset drawing the model copies: one draw
// record per draw of the model (model_draw_records.h), grouped by level (one group per mesh
// group index) and, inside a group, in three runs (the two parts of the first mesh-group list,
// then the second list's group); the distinct piece ids (mesh name hashes); the bounds as
// half extents and centre; on request the model group buffer.
//
//   quon::ModelRenderSet* set = quon::LoadModelRenderSet(&stream, device, allocator, nullptr);
//   const std::uint32_t* runs = set->groupRuns;      // (a, b, c) per group, counts
//   quon::DestroyModelRenderSet(set);                 // releases the records and the model
//
// A record holds, in the entries the displayset's set-up overwrites: in `shader` the piece id
// (found again in `materialHashes`), in `textures` the draw's submesh index, in `parameters`
// the material's parameter set (or null). The other entries are references on the render
// resource cache the set was built with, released with the set.

#include "engine/scene/display/draw_item.h"
#include "engine/scene/resource/model_draw_records.h"
#include "engine/scene/resource/model_group_buffer.h"

#include <cstdint>

namespace jxgl {
class CModelData;
class CGraphicsDevice;
class IInputStream;
class IMemoryAllocator;
class IModelLoadCallbacks;
class ShapeSet;
}

namespace quon {

class CModelBufferFactory;

/// One link of a draw of mesh group 0 to a shape of the set's G1H block: the draw's position
/// within its class, its draw number within the mesh, the shape entry and the shape within
/// it, the element of the draw's vertex buffer list that holds the positions (or -1), and
/// a word left at -1.
struct SShapeDrawLink {
    std::uint32_t position = 0xFFFFFFFFu;
    std::uint32_t draw = 0xFFFFFFFFu;
    std::uint32_t entry = 0xFFFFFFFFu;
    std::uint32_t shape = 0xFFFFFFFFu;
    std::uint32_t element = 0xFFFFFFFFu;
    std::uint32_t unused = 0xFFFFFFFFu;
};
/// Links come in blocks of three (unused links all -1), chained.
struct SShapeLinkBlock {
    SShapeDrawLink links[3];
    SShapeLinkBlock* next = nullptr;
};
/// The set's G1H block and its first link block (null: no links).
struct SShapeLinkRecord {
    jxgl::ShapeSet* shapes = nullptr;
    SShapeLinkBlock* first = nullptr;
    std::uint32_t linkCount = 0;
};

struct ModelRenderSet {
    jxgl::CModelData* model = nullptr;                ///< one reference
    DrawItem* templates = nullptr;                    ///< drawItemCount templates
    const std::uint32_t* materialHashes = nullptr;    ///< materialCount hashes
    const std::uint32_t* groupRuns = nullptr;         ///< groupCount triples of counts
    std::uint8_t groupCount = 0;
    std::uint8_t materialCount = 0;
    std::uint16_t drawItemCount = 0;
    float halfExtent[3] = {};
    float centre[3] = {};
    std::uint32_t oidBindTableHash = 0;               ///< the model's OID bind table resource, 0: none
    std::uint32_t groupBufferRequested = 0;           ///< "EnableModelGroupBuffer" as the load took it
    std::int32_t shadowCasterAlphaThreshold = -1;     ///< below 0: each draw's shader value
    jxgl::ShapeSet* shapes = nullptr;                 ///< the file's G1H block bound to the model, or null
    jxgl::IMemoryAllocator* allocator = nullptr;      ///< holds the set and its arrays
    SModelDrawContext draw;                           ///< the cache the records hold references on
    SModelGroupBuffer groupBuffer;                    ///< cleared when not built
    SShapeLinkRecord* shapeLinks = nullptr;           ///< with a G1H block only
};

/// How BuildModelRenderSet builds: the cache and alpha threshold of the records, and the
/// factory whose kept copies give the model group buffer (null: no group buffer).
struct SModelRenderSetBuild {
    SModelDrawContext draw;
    const CModelBufferFactory* keptCopies = nullptr;
    jxgl::ShapeSet* shapes = nullptr;  ///< the file's G1H block: group 0's draws get shape links
};

/// The loaded SDF source: its volumes.
struct SSdfSource {
    std::uint32_t count = 0;
    void* const* volumes = nullptr;
};

/// The name hash "Material<index>" (a stand-in piece id for hand-made sets).
std::uint32_t ModelMaterialNameHash(std::uint32_t index);

/// Lays out the render set of `model`, taking over the caller's reference on it (released on
/// failure too). Null when the model's tables exceed the set's counts (255 groups, 255
/// piece ids, 65535 draws), a table index of a draw lies past its table, a type-1 mesh's
/// texture index names nothing, or memory (the cache's included) is short.
ModelRenderSet* BuildModelRenderSet(jxgl::CModelData* model, jxgl::IMemoryAllocator* allocator,
                                    const SModelRenderSetBuild& build = {});
/// LoadModelData from the stream, then BuildModelRenderSet; null when either fails.
ModelRenderSet* LoadModelRenderSet(jxgl::IInputStream* stream, jxgl::CGraphicsDevice* graphicsContext,
                                   jxgl::IMemoryAllocator* allocator, jxgl::IModelLoadCallbacks* callbacks);
/// Releases the records, the group buffer, the model and the shapes and frees the set (null
/// is ignored).
void DestroyModelRenderSet(ModelRenderSet* set);

} // namespace quon
