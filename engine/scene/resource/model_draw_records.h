#pragma once
// Model draw records: every draw of a parsed model (one per submesh index of each mesh)
// turned into a fixed 14-word record whose render state is held as references on shared
// entries of the renderer's resource cache, the record the displaysets copy as a DrawItem.
//
//   quon::SModelDrawContext draw{cache, context, alphaThreshold};
//   if (quon::CheckModelDrawIndices(model)) quon::BuildModelDrawRecord(draw, model, submeshIndex, piece, &item, ...);
//   quon::ReleaseModelDrawRecord(draw, &item);           // the eleven references
//
// A draw's submesh header words (the 36-byte header as the model reader keeps it):
//   0 flags (bit 1: the palette key counts no bones)   1 vertex layout, or 0xFFFFFFFF
//   2 joint palette, or 0xFFFFFFFF                     3 shader entry (a 64-byte socket record), or 0xFFFFFFFF
//   4 palette slot value                               5 material parameter set, or 0xFFFFFFFF
//   6 material (200-byte texture-stage record), or 0xFFFFFFFF
//   7 index buffer, or 0xFFFFFFFF                      8 pass count (20-byte passes behind the header)
// A shader entry's own alpha reference is its last byte, its name the text at its start.
// A mesh's type 1 draws with texture constants: w10 indexes the matrix table (0..9999), the
// second extra table (10000..19999) or the external texture table (20000..29999, which
// parsed models do not carry); type 3 keeps w10 as its single pass value; b8 is its raster
// state byte.
//
// Record words (DrawItem members): 0 index buffer (kind 13), 1 vertex declaration (14),
// 2 vertex buffer bindings (15), 3 piece id (the mesh's name hash, not a reference), 4 palette
// key (17), 5 sampler record (18), 6 texture-stage table (19), 7 submesh index (not a
// reference), 8 the material parameter set when it has parameters (not a reference), 9 bone
// palette rows (4), 10 texture constants (4), 11 pass descriptors (22), 12 raster state (10),
// 13 empty block (28, type-4 meshes).

#include "engine/scene/display/draw_item.h"

#include <cstdint>

namespace jxgl {
class CModelData;
struct Mesh;
struct MeshGroup;
}

namespace quon {

class CRenderResourceCache;
class CTaskContext;

/// The submesh header words a draw reads.
enum E_SubmeshWord : std::uint32_t {
    SubmeshFlags = 0,
    SubmeshLayout = 1,
    SubmeshPalette = 2,
    SubmeshShaderEntry = 3,
    SubmeshSlotValue = 4,
    SubmeshParamSet = 5,
    SubmeshMaterial = 6,
    SubmeshIndexBuffer = 7,
    SubmeshPassCount = 8,
};
/// "No such table entry" in a submesh word.
inline constexpr std::uint32_t kNoSubmeshEntry = 0xFFFFFFFFu;
/// Record words the record holds references in.
inline constexpr std::uint32_t kDrawRecordReferenceWords[11] = {0, 1, 2, 4, 5, 6, 9, 10, 11, 12, 13};

/// What the builds share: the cache (null: records hold no references, for tools and tests
/// of the layout), the caller's task context and the alpha threshold.
struct SModelDrawContext {
    CRenderResourceCache* cache = nullptr;
    CTaskContext* context = nullptr;
    std::int32_t alphaThreshold = -1;
};

/// One pass descriptor (sixteen words).
struct SDrawPassDescriptor {
    std::uint32_t words[16];
};

/// One vertex buffer binding as kind 15 holds it.
struct SVertexBufferBinding {
    void* buffer;
    std::uint32_t stride;
    std::uint32_t zero;
    std::uint32_t vertexCount;
    std::uint32_t padding;
};
static_assert(sizeof(SVertexBufferBinding) == 24, "bindings are 24-byte elements");

/// Whether every table index the model's submeshes and meshes name lies inside its table
/// (layouts and their buffers, palettes, shader entries, parameter sets, materials, index
/// buffers, submesh indices of the meshes).
bool CheckModelDrawIndices(const jxgl::CModelData* model);
/// Whether every type-1 mesh's texture index names an entry of its table.
bool CheckMeshTextureIndices(const jxgl::CModelData* model);
/// The alpha reference of a sampler record: below 0 the entry's own, above 255 255.
std::uint8_t AlphaReference(std::int32_t threshold, std::uint8_t own);

/// Group `g` of list `kind`, or null.
const jxgl::MeshGroup* ModelMeshGroup(const jxgl::CModelData* model, std::uint32_t kind, std::uint32_t g);
/// The larger group count of the two lists.
std::uint32_t ModelGroupCount(const jxgl::CModelData* model);
/// Draws of the meshes [first, last) of a group.
std::uint64_t GroupDraws(const jxgl::MeshGroup* group, std::uint32_t first, std::uint32_t last);

/// One class of draws of a group: meshes [first, last) of `group` (null: none).
struct SMeshClass {
    const jxgl::MeshGroup* group = nullptr;
    std::uint32_t first = 0;
    std::uint32_t last = 0;
};
/// The three classes of group `g` in walk order: the two parts of list 0's group, then
/// list 1's group.
void GroupClasses(const jxgl::CModelData* model, std::uint32_t g, SMeshClass (&out)[3]);

/// Options of the per-group walk.
struct SGroupDrawOptions {
    bool modelSet = false;        ///< the model-set form of the records
    std::uint32_t limit = 0xFFFFFFFFu;  ///< draws of the model kept at most (running number)
};

/// Builds the records of group `g` (classes 0, 1, 2 in order) into `records` from the
/// model's running draw number `*running` on (it grows by one per draw; draws at or past the
/// limit are not built); `addPiece` is told every mesh name hash in order. False when the
/// cache is short of memory (the records written so far stay to be released).
bool BuildGroupDrawRecords(const SModelDrawContext& draw, const jxgl::CModelData* model, std::uint32_t g,
                           const SGroupDrawOptions& options, DrawItem* records, std::uint32_t* running,
                           void (*addPiece)(void* user, std::uint32_t pieceId), void* user);
/// Releases the eleven references of a record and clears it.
void ReleaseModelDrawRecord(const SModelDrawContext& draw, DrawItem* record);

} // namespace quon
