// Model draw records; see model_draw_records.h.

#include "engine/scene/resource/model_draw_records.h"

#include "engine/core/object/type_path_hash.h"
#include "engine/gfx/resource/base/gpu_resource.h"
#include "engine/gfx/resource/program/vertex_declaration.h"
#include "engine/render/render_resource_cache.h"
#include "engine/scene/model/data/model_data.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace quon {

namespace model_draw_records {

/// The record's words as an array.
RenderValue** Words(DrawItem* record) { return &record->indexBuffer; }

void* AsWord(std::uint64_t value) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(value)); }

/// One reference on the entry equal to (kind, count, data); null without a cache.
bool Take(const SModelDrawContext& draw, std::uint32_t kind, std::uint32_t count, const void* data, RenderValue** out) {
    *out = nullptr;
    if (draw.cache == nullptr) return true;
    RenderValue request{0, RenderValueCode(kind, count), data};
    *out = draw.cache->Acquire(draw.context, request);
    return *out != nullptr;
}

bool InTable(std::uint32_t index, std::uint32_t count) { return index == kNoSubmeshEntry || index < count; }

/// 3 x 4 affine rows (rotation and scale, translation in the last column) of each joint of
/// a skeleton in its bind pose.
void BindPose(const jxgl::MeshGroup* group, std::vector<float>* rows) {
    rows->clear();
    const std::uint32_t n = group != nullptr && group->skeleton != nullptr && group->joints != nullptr ? group->skeleton->jointCount : 0;
    rows->assign(std::size_t{n} * 12, 0.0f);
    for (std::uint32_t j = 0; j < n; ++j) {
        const jxgl::JointRecord& joint = group->joints[j];
        const float x = joint.rotation[0], y = joint.rotation[1], z = joint.rotation[2], w = joint.rotation[3];
        const float r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                               {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                               {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
        float local[12];
        for (int i = 0; i < 3; ++i) {
            for (int k = 0; k < 3; ++k) local[4 * i + k] = r[i][k] * joint.scale[k];
            local[4 * i + 3] = joint.translation[i];
        }
        float* world = rows->data() + std::size_t{j} * 12;
        // Parents come before their children; anything else is taken as a root.
        if (joint.parent < 0 || static_cast<std::uint32_t>(joint.parent) >= j) {
            std::memcpy(world, local, sizeof local);
            continue;
        }
        const float* p = rows->data() + std::size_t(joint.parent) * 12;
        for (int i = 0; i < 3; ++i) {
            for (int k = 0; k < 4; ++k) {
                float v = p[4 * i + 0] * local[k] + p[4 * i + 1] * local[4 + k] + p[4 * i + 2] * local[8 + k];
                if (k == 3) v += p[4 * i + 3];
                world[4 * i + k] = v;
            }
        }
    }
}

/// The 48-byte rows of every joint a palette names (identity for a joint the pose lacks).
void PaletteRows(const jxgl::JointPalette& palette, const std::vector<float>& pose, std::vector<float>* out) {
    static constexpr float kIdentity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    out->resize(std::size_t{palette.entryCount} * 12);
    for (std::uint32_t e = 0; e < palette.entryCount; ++e) {
        const std::uint32_t ref = palette.Entries()[e].jointRef;
        const std::uint64_t joint = ref & 0x7FFFFFFFu;
        const bool known = (ref & 0x80000000u) == 0 && (joint + 1) * 12 <= pose.size();
        std::memcpy(out->data() + std::size_t{e} * 12, known ? pose.data() + joint * 12 : kIdentity, 48);
    }
}

/// The texture constant rows of a type-1 mesh (matrix or second extra table); false when
/// its index names nothing the model has.
bool TextureRows(const jxgl::CModelData* model, std::uint16_t v, const void** data, std::uint32_t* rows) {
    const std::uint32_t i = v & 0x7FFFu;
    if (i >= 20000 && i <= 29999) return false;  // the external table: parsed models carry none
    if (i >= 10000 && i <= 19999) {
        if (model->extraTable2 == nullptr || i - 10000 >= model->extraTable2->count) return false;
        *data = model->extraTable2->Record(i - 10000);
        *rows = 2;
        return true;
    }
    if ((v & 0x8000u) != 0 || model->matrices == nullptr || i >= model->matrices->count) return false;
    *data = model->matrices->Matrix(i);
    *rows = 4;
    return true;
}

/// What one draw's record takes besides the submesh's own state.
struct SDrawExtras {
    std::uint32_t pieceId = 0;
    std::uint32_t submeshIndex = 0;
    RenderValue* state = nullptr;
    RenderValue* palette = nullptr;
    std::uint32_t paletteBones = 0;
    RenderValue* texture = nullptr;
    std::uint32_t textureRows = 0;
    RenderValue* empty = nullptr;
    std::int64_t type3 = -1;
    bool modelSet = false;
};

/// The record of one draw; the extras' references move into it. False when the cache is
/// short (what was taken is in the record).
bool BuildRecord(const SModelDrawContext& draw, const jxgl::CModelData* model, const jxgl::Submesh& submesh,
                 const SDrawExtras& extras, DrawItem* record) {
    std::memset(record, 0, sizeof *record);
    RenderValue** words = Words(record);
    words[12] = extras.state;
    words[9] = extras.palette;
    words[10] = extras.texture;
    words[13] = extras.empty;
    words[3] = static_cast<RenderValue*>(AsWord(extras.pieceId));
    words[7] = static_cast<RenderValue*>(AsWord(extras.submeshIndex));
    bool ok = true;
    const std::uint32_t* w = submesh.words;
    if (w[SubmeshIndexBuffer] != kNoSubmeshEntry) {
        jxgl::CResource* buffer = model->indexBuffers->Slots()[w[SubmeshIndexBuffer]].buffer;
        if (buffer != nullptr) ok = Take(draw, RenderValueReference, 1, &buffer, &words[0]) && ok;
    }
    std::uint32_t bufferCount = 0;
    if (w[SubmeshLayout] != kNoSubmeshEntry) {
        const jxgl::VertexLayout& layout = *model->vertexLayouts->Layouts()[w[SubmeshLayout]];
        jxgl::CResource* declaration = layout.declaration;
        if (declaration != nullptr) ok = Take(draw, RenderValueLockedReference, 1, &declaration, &words[1]) && ok;
        bufferCount = layout.bufferCount;
        std::vector<SVertexBufferBinding> bindings(bufferCount);
        for (std::uint32_t b = 0; b < bufferCount; ++b) {
            const jxgl::VertexBufferSlot& slot = model->vertexBuffers->Slots()[layout.bufferIndices[b]];
            const std::uint64_t bytes = slot.buffer != nullptr ? slot.buffer->byteSize : 0;
            const std::uint32_t count = slot.buffer != nullptr && slot.stride != 0 ? static_cast<std::uint32_t>(bytes / slot.stride) : 0;
            bindings[b] = {static_cast<jxgl::CResource*>(slot.buffer), slot.stride, extras.modelSet ? slot.zero : 0u, count, 0};
        }
        if (bufferCount > 0) ok = Take(draw, RenderValueReferenceWords, bufferCount, bindings.data(), &words[2]) && ok;
    }
    const std::uint32_t bones = (w[SubmeshFlags] & 2u) != 0 ? 0u : extras.paletteBones;
    if (w[SubmeshPalette] != kNoSubmeshEntry) {
        const std::uint64_t key = std::uint64_t{w[SubmeshSlotValue] | ((bones * 4096u | extras.textureRows) << 4)} << 32;
        ok = Take(draw, RenderValueWord64, 1, &key, &words[4]) && ok;
    }
    if (w[SubmeshShaderEntry] != kNoSubmeshEntry) {
        const std::uint8_t* entry = model->sockets->Record(w[SubmeshShaderEntry]);
        std::uint8_t sampler[80] = {};
        std::memcpy(sampler, entry, 64);
        sampler[64] = extras.modelSet ? 0 : AlphaReference(draw.alphaThreshold, entry[63]);
        char name[67] = {};
        std::memcpy(name, entry, 64);  // the name ends at its first zero, 64 bytes at most
        const std::uint32_t hash = TypePathHash(name);
        std::memcpy(sampler + 68, &hash, 4);
        ok = Take(draw, RenderValueMaterialBlock, 1, sampler, &words[5]) && ok;
    }
    if (w[SubmeshMaterial] != kNoSubmeshEntry) {
        std::uint8_t stages[204] = {};
        std::memcpy(stages, &model->materials->Records()[w[SubmeshMaterial]], 200);
        ok = Take(draw, RenderValueParameterBlock, 1, stages, &words[6]) && ok;
    }
    std::uint32_t extraWord = 0;
    if (w[SubmeshParamSet] != kNoSubmeshEntry) {
        jxgl::MaterialParamSet* set = model->materialParams->Sets()[w[SubmeshParamSet]];
        if (set != nullptr && set->paramCount != 0) {
            words[8] = reinterpret_cast<RenderValue*>(set);
            extraWord = set->paramCount & 0xFFFFu;
        }
    }
    // Pass descriptors: one per pass, or a single one for a type-3 mesh.
    const std::uint32_t texWord = extras.modelSet ? 0u : (extras.textureRows & 0x3FFu) << 20;
    const std::uint32_t boneWord = (bones & 0xFFu) << 20;
    const std::uint32_t extraBits = (extraWord & 0x3FFu) << 13;
    const std::uint32_t streamWord = (bufferCount & 0xFu) << 12;
    std::vector<SDrawPassDescriptor> passes;
    if (extras.type3 >= 0) {
        SDrawPassDescriptor d{};
        d.words[1] = texWord;
        d.words[2] = boneWord;
        d.words[3] = extraBits;
        d.words[4] = streamWord;
        d.words[10] = 0x00BBBB55u;
        d.words[11] = 0x7FFFFFFFu;
        d.words[12] = static_cast<std::uint32_t>(extras.type3);
        passes.push_back(d);
    } else {
        const auto* records = reinterpret_cast<const std::uint8_t*>(&submesh + 1);
        for (std::uint32_t p = 0; p < submesh.RecordCount(); ++p) {
            std::uint32_t pass[5];
            std::memcpy(pass, records + 20u * p, 20);
            SDrawPassDescriptor d{};
            d.words[1] = texWord;
            d.words[2] = boneWord;
            d.words[3] = 0x80000000u | (pass[0] & 0xFu) << 23 | extraBits;
            d.words[4] = streamWord;
            std::memcpy(&d.words[5], pass + 1, 16);
            d.words[10] = 0x00BBBB55u;
            d.words[11] = 0x7FFFFFFFu;
            passes.push_back(d);
        }
    }
    if (!passes.empty()) {
        ok = Take(draw, RenderValueObjectSlot, static_cast<std::uint32_t>(passes.size()), passes.data(), &words[11]) && ok;
    }
    return ok;
}

} // namespace model_draw_records

using model_draw_records::Take;

std::uint8_t AlphaReference(std::int32_t threshold, std::uint8_t own) {
    if (threshold < 0) return own;
    return threshold >= 255 ? std::uint8_t{255} : static_cast<std::uint8_t>(threshold);
}

const jxgl::MeshGroup* ModelMeshGroup(const jxgl::CModelData* model, std::uint32_t kind, std::uint32_t g) {
    const jxgl::MeshGroupTable* table = model != nullptr ? model->meshGroups : nullptr;
    if (table == nullptr || kind > 1 || table->firstOfKind[kind] == nullptr || g >= table->countOfKind[kind]) return nullptr;
    return table->firstOfKind[kind][g];
}

std::uint32_t ModelGroupCount(const jxgl::CModelData* model) {
    const jxgl::MeshGroupTable* table = model != nullptr ? model->meshGroups : nullptr;
    if (table == nullptr) return 0;
    return table->countOfKind[0] > table->countOfKind[1] ? table->countOfKind[0] : table->countOfKind[1];
}

std::uint64_t GroupDraws(const jxgl::MeshGroup* group, std::uint32_t first, std::uint32_t last) {
    std::uint64_t n = 0;
    for (std::uint32_t m = first; group != nullptr && m < last; ++m) n += group->Meshes()[m]->submeshIndexCount;
    return n;
}

bool CheckModelDrawIndices(const jxgl::CModelData* model) {
    using model_draw_records::InTable;
    if (model == nullptr) return false;
    const auto count = [](const auto* table) -> std::uint32_t { return table != nullptr ? table->count : 0u; };
    const std::uint32_t submeshCount = count(model->submeshes);
    for (std::uint32_t s = 0; s < submeshCount; ++s) {
        const std::uint32_t* w = model->submeshes->Submeshes()[s]->words;
        if (!InTable(w[SubmeshLayout], count(model->vertexLayouts)) || !InTable(w[SubmeshPalette], count(model->jointPalettes)) ||
            !InTable(w[SubmeshShaderEntry], count(model->sockets)) || !InTable(w[SubmeshMaterial], count(model->materials)) ||
            !InTable(w[SubmeshIndexBuffer], count(model->indexBuffers))) {
            return false;
        }
        const std::uint32_t sets = model->materialParams != nullptr ? model->materialParams->setCount : 0;
        if (!InTable(w[SubmeshParamSet], sets)) return false;
        if (w[SubmeshLayout] != kNoSubmeshEntry) {
            const jxgl::VertexLayout& layout = *model->vertexLayouts->Layouts()[w[SubmeshLayout]];
            for (std::uint32_t b = 0; b < layout.bufferCount; ++b) {
                if (layout.bufferIndices[b] >= count(model->vertexBuffers)) return false;
            }
        }
    }
    for (std::uint32_t kind = 0; kind < 2; ++kind) {
        for (std::uint32_t g = 0; const jxgl::MeshGroup* group = ModelMeshGroup(model, kind, g); ++g) {
            for (std::uint32_t m = 0; m < group->MeshCount(); ++m) {
                const jxgl::Mesh* mesh = group->Meshes()[m];
                for (std::uint32_t d = 0; d < mesh->submeshIndexCount; ++d) {
                    if (mesh->submeshIndices[d] >= submeshCount) return false;
                }
            }
        }
    }
    return true;
}

bool CheckMeshTextureIndices(const jxgl::CModelData* model) {
    if (model == nullptr) return false;
    for (std::uint32_t kind = 0; kind < 2; ++kind) {
        for (std::uint32_t g = 0; const jxgl::MeshGroup* group = ModelMeshGroup(model, kind, g); ++g) {
            for (std::uint32_t m = 0; m < group->MeshCount(); ++m) {
                const jxgl::Mesh* mesh = group->Meshes()[m];
                const void* data = nullptr;
                std::uint32_t rows = 0;
                if (mesh->meshType == 1 && !model_draw_records::TextureRows(model, mesh->w10, &data, &rows)) return false;
            }
        }
    }
    return true;
}

void GroupClasses(const jxgl::CModelData* model, std::uint32_t g, SMeshClass (&out)[3]) {
    const jxgl::MeshGroup* a = ModelMeshGroup(model, 0, g);
    const jxgl::MeshGroup* b = ModelMeshGroup(model, 1, g);
    out[0] = {a, 0, a != nullptr ? a->meshCountA : 0};
    out[1] = {a, a != nullptr ? a->meshCountA : 0, a != nullptr ? a->MeshCount() : 0};
    out[2] = {b, 0, b != nullptr ? b->MeshCount() : 0};
}

bool BuildGroupDrawRecords(const SModelDrawContext& draw, const jxgl::CModelData* model, std::uint32_t g,
                           const SGroupDrawOptions& options, DrawItem* records, std::uint32_t* running,
                           void (*addPiece)(void* user, std::uint32_t pieceId), void* user) {
    using model_draw_records::SDrawExtras;
    SMeshClass classes[3];
    GroupClasses(model, g, classes);
    std::vector<float> pose, paletteRows;
    model_draw_records::BindPose(classes[0].group != nullptr ? classes[0].group : classes[2].group, &pose);
    bool ok = true;
    for (const SMeshClass& c : classes) {
        for (std::uint32_t m = c.first; c.group != nullptr && m < c.last; ++m) {
            const jxgl::Mesh* mesh = c.group->Meshes()[m];
            if (addPiece != nullptr) addPiece(user, mesh->nameHash);
            std::int64_t lastPalette = -1;
            for (std::uint32_t d = 0; d < mesh->submeshIndexCount; ++d) {
                if (*running >= options.limit) {
                    ++*running;
                    continue;
                }
                SDrawExtras extras;
                extras.pieceId = mesh->nameHash;
                extras.modelSet = options.modelSet;
                const std::uint32_t index = mesh->submeshIndices[d];
                extras.submeshIndex = options.modelSet ? 0u : index;
                const jxgl::Submesh& submesh = *model->submeshes->Submeshes()[index];
                if (mesh->b8 != 0) {
                    const std::uint64_t state = 3u + 16u * std::uint64_t{mesh->b8};
                    ok = Take(draw, RenderValueRasterizerKey, 1, &state, &extras.state) && ok;
                }
                const std::uint32_t p = submesh.PaletteIndex();
                if (p != kNoSubmeshEntry) {
                    const jxgl::JointPalette& palette = *model->jointPalettes->Palettes()[p];
                    // The rows are worked out again only when the palette changes.
                    if (std::int64_t{p} != lastPalette) model_draw_records::PaletteRows(palette, pose, &paletteRows);
                    lastPalette = p;
                    extras.paletteBones = palette.entryCount;
                    if (palette.entryCount > 0) {
                        ok = Take(draw, RenderValueFloat4, 3 * palette.entryCount, paletteRows.data(), &extras.palette) && ok;
                    }
                }
                if (!options.modelSet && mesh->meshType == 1) {
                    const void* data = nullptr;
                    if (model_draw_records::TextureRows(model, mesh->w10, &data, &extras.textureRows)) {
                        ok = Take(draw, RenderValueFloat4, extras.textureRows, data, &extras.texture) && ok;
                    }
                }
                if (!options.modelSet && mesh->meshType == 4) {
                    static const std::uint8_t kZero[16] = {};
                    ok = Take(draw, RenderValueWordAndCounter, 1, kZero, &extras.empty) && ok;
                }
                if (!options.modelSet && mesh->meshType == 3) extras.type3 = mesh->w10;
                ok = model_draw_records::BuildRecord(draw, model, submesh, extras, &records[*running]) && ok;
                ++*running;
            }
        }
    }
    return ok;
}

void ReleaseModelDrawRecord(const SModelDrawContext& draw, DrawItem* record) {
    if (record == nullptr) return;
    RenderValue** words = model_draw_records::Words(record);
    for (std::uint32_t w : kDrawRecordReferenceWords) {
        if (words[w] != nullptr && draw.cache != nullptr) draw.cache->Release(draw.context, words[w]);
    }
    std::memset(record, 0, sizeof *record);
}

} // namespace quon
