// The G1MG chunk: sockets, materials, material parameters, vertex buffers and layouts, joint
// palettes, index buffers, submeshes and mesh groups, and the palette-base pass run after the
// last chunk.

#include "engine/gfx/graphics_device.h"
#include "engine/gfx/resource/program/vertex_declaration.h"
#include "engine/scene/model/data/mesh_name_registry.h"
#include "engine/scene/model/data/model_data.h"
#include "engine/scene/model/data/model_load_callbacks.h"
#include "engine/scene/model/g1m/g1m_chunk_io.h"
#include "engine/scene/model/g1m/g1m_format.h"

#include <cstddef>
#include <cstring>

namespace jxgl::g1m {

namespace g1m_geometry {

constexpr uint32_t kNewBufferHeaders = Version("0041");
constexpr uint32_t kLastShortGroupHeader = Version("0041");
constexpr uint32_t kFirstTypeThreeSkip = Version("0042");
constexpr uint32_t kFirstStoredPosition = Version("0044");

// A table head of `headBytes` followed by `count` records of `recordBytes`, from the front.
template <class T>
T* FrontTable(LoadContext& c, uint64_t headBytes, uint64_t count, uint64_t recordBytes, uint64_t alignment = 16) {
    return static_cast<T*>(c.block.TakeFront(headBytes + count * recordBytes, alignment));
}

bool ReadSockets(LoadContext& c) {
    if (c.model->sockets != nullptr) return false;  // one table of a kind per model
    uint32_t head[2] = {};
    if (!c.in.Read(head, sizeof head)) return false;
    auto* table = static_cast<SocketTable*>(c.block.TakeBack(16u + uint64_t{head[0]} * 64u));
    if (table == nullptr || !c.in.Read(table + 1, uint64_t{head[0]} * 64u)) return false;
    table->count = head[0];
    c.model->sockets = table;
    return true;
}

bool ReadMaterials(LoadContext& c) {
    if (c.model->materials != nullptr) return false;  // one table of a kind per model
    uint32_t count = 0;
    if (!c.in.Value(&count)) return false;
    auto* table = FrontTable<MaterialTable>(c, sizeof(MaterialTable), count, sizeof(Material), 8);
    if (table == nullptr) return false;
    table->count = count;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t head[4] = {};
        if (!c.in.Read(head, sizeof head)) return false;
        if (head[1] > kMaxMaterialTextures) return false;
        Material& material = table->Records()[i];
        material.textureCount = static_cast<uint16_t>(head[1]);
        material.a = static_cast<uint16_t>(head[2]);
        material.b = static_cast<uint16_t>(head[3]);
        if (!c.in.Read(material.textures, 12u * head[1])) return false;
    }
    c.model->materials = table;
    return true;
}

// The parameter value region, taken from the back on first use.
bool EnsureValueRegion(LoadContext& c) {
    if (c.values.base != nullptr || c.paramValueBytes == 0) return true;
    const uint64_t size = (uint64_t{c.paramValueBytes} + 15u) & ~uint64_t{15};
    c.values.base = static_cast<uint8_t*>(c.block.TakeBack(size));
    c.values.size = size;
    return c.values.base != nullptr;
}

bool ReadMaterialParams(LoadContext& c) {
    if (c.model->materialParams != nullptr) return false;  // one table of a kind per model
    uint32_t setCount = 0;
    if (!c.in.Value(&setCount)) return false;
    auto* table = FrontTable<MaterialParamTable>(c, sizeof(MaterialParamTable), setCount, sizeof(void*), 8);
    if (table == nullptr || !EnsureValueRegion(c)) return false;
    table->setCount = setCount;
    c.model->materialParams = table;
    for (uint32_t s = 0; s < setCount; ++s) {
        uint32_t paramCount = 0;
        if (!c.in.Value(&paramCount)) return false;
        auto* set = FrontTable<MaterialParamSet>(c, sizeof(MaterialParamSet), paramCount, sizeof(MaterialParam));
        if (set == nullptr) return false;
        set->paramCount = paramCount;
        table->Sets()[s] = set;
        for (uint32_t p = 0; p < paramCount; ++p) {
            uint32_t head[4] = {};
            if (!c.in.Read(head, sizeof head)) return false;
            const uint32_t recordSize = head[0], nameLength = head[1];
            if (recordSize < 16u || recordSize - 16u < nameLength) return false;
            const uint32_t valueBytes = recordSize - 16u - nameLength;
            MaterialParam& param = set->Params()[p];
            param.valueBytes = valueBytes;
            param.nameLength = nameLength;
            param.tag = head[2];
            std::memcpy(&param.valueType, &head[3], 2);
            std::memcpy(&param.valueCount, reinterpret_cast<const uint8_t*>(&head[3]) + 2, 2);
            if (nameLength > 0) {
                // The name keeps a terminating zero even when the file's lacks one.
                auto* name = static_cast<char*>(c.block.TakeFront(uint64_t{nameLength} + 1u));
                if (name == nullptr || !c.in.Read(name, nameLength)) return false;
                param.name = name;
                if (std::strcmp(name, "fBW") == 0) param.tag = (param.tag & 0xFFFF0000u) | 2u;
            }
            if (valueBytes > 0) {
                ParamValueRegion& r = c.values;
                if (r.base == nullptr || valueBytes > r.size - r.bottom - r.top) return false;
                uint8_t* at = nullptr;
                if (param.valueType == 4 || param.valueType == 7) {
                    r.top += valueBytes;
                    at = r.base + r.size - r.top;
                } else {
                    at = r.base + r.bottom;
                    r.bottom += valueBytes;
                }
                if (!c.in.Read(at, valueBytes)) return false;
                param.value = at;
            }
        }
    }
    return true;
}

bool ReadVertexBuffers(LoadContext& c, uint32_t version) {
    if (c.model->vertexBuffers != nullptr) return false;  // one table of a kind per model
    uint32_t count = 0;
    if (!c.in.Value(&count)) return false;
    auto* table = FrontTable<VertexBufferTable>(c, sizeof(VertexBufferTable), count, sizeof(VertexBufferSlot));
    if (table == nullptr) return false;
    table->count = 0;  // grows with each buffer made, so a failure releases exactly those
    c.model->vertexBuffers = table;
    const uint32_t headerBytes = version < kNewBufferHeaders ? 12u : 16u;
    for (uint32_t i = 0; i < count; ++i) {
        G1MVertexBufferHeader header{};
        if (!c.in.Read(&header, headerBytes)) return false;
        uint64_t read = 0;
        if (!c.callbacks->CreateVertexBuffer(&table->Slots()[i], &read, header, c.in.stream, c.graphicsContext)) {
            return false;
        }
        table->count = i + 1;
    }
    return true;
}

bool ReadVertexLayouts(LoadContext& c) {
    if (c.model->vertexLayouts != nullptr) return false;  // one table of a kind per model
    uint32_t count = 0;
    if (!c.in.Value(&count)) return false;
    auto* table = FrontTable<VertexLayoutTable>(c, sizeof(VertexLayoutTable), count, sizeof(void*), 8);
    if (table == nullptr) return false;
    table->count = 0;
    c.model->vertexLayouts = table;
    const uint32_t buffers = c.model->vertexBuffers != nullptr ? c.model->vertexBuffers->count : 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t bufferCount = 0;
        if (!c.in.Value(&bufferCount)) return false;
        auto* layout = static_cast<VertexLayout*>(
            c.block.TakeFront(offsetof(VertexLayout, bufferIndices) + uint64_t{bufferCount} * 4u, 8));
        if (layout == nullptr || !c.in.Read(layout->bufferIndices, uint64_t{bufferCount} * 4u)) return false;
        layout->bufferCount = bufferCount;
        table->Layouts()[i] = layout;
        for (uint32_t b = 0; b < bufferCount; ++b) {
            if (layout->bufferIndices[b] >= buffers) return false;
        }
        uint32_t elementCount = 0;
        SVertexElement elements[kMaxVertexElements];
        if (!c.in.Value(&elementCount) || elementCount > kMaxVertexElements) return false;
        if (!c.in.Read(elements, uint64_t{elementCount} * sizeof(SVertexElement))) return false;
        if (c.graphicsContext == nullptr) return false;
        layout->declaration = c.graphicsContext->FindOrCreateVertexDeclaration(elements, elementCount);
        if (layout->declaration == nullptr) return false;
        table->count = i + 1;
    }
    return true;
}

bool ReadJointPalettes(LoadContext& c) {
    if (c.model->jointPalettes != nullptr) return false;  // one table of a kind per model
    uint32_t count = 0;
    if (!c.in.Value(&count)) return false;
    auto* table = FrontTable<JointPaletteTable>(c, sizeof(JointPaletteTable), count, sizeof(void*), 8);
    if (table == nullptr) return false;
    table->count = count;
    c.model->jointPalettes = table;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t entries = 0;
        if (!c.in.Value(&entries)) return false;
        auto* palette = FrontTable<JointPalette>(c, sizeof(JointPalette), entries, sizeof(JointPaletteEntry), 4);
        if (palette == nullptr || !c.in.Read(palette->Entries(), uint64_t{entries} * sizeof(JointPaletteEntry))) {
            return false;
        }
        palette->entryCount = entries;
        table->Palettes()[i] = palette;
    }
    return true;
}

bool ReadIndexBuffers(LoadContext& c, uint32_t version) {
    if (c.model->indexBuffers != nullptr) return false;  // one table of a kind per model
    uint32_t count = 0;
    if (!c.in.Value(&count)) return false;
    auto* table = FrontTable<IndexBufferTable>(c, sizeof(IndexBufferTable), count, sizeof(IndexBufferSlot));
    if (table == nullptr) return false;
    table->count = 0;
    c.model->indexBuffers = table;
    const uint32_t headerBytes = version < kNewBufferHeaders ? 8u : 12u;
    for (uint32_t i = 0; i < count; ++i) {
        G1MIndexBufferHeader header{};
        if (!c.in.Read(&header, headerBytes)) return false;
        uint64_t read = 0;
        if (!c.callbacks->CreateIndexBuffer(&table->Slots()[i], &read, header, c.in.stream, c.graphicsContext)) {
            return false;
        }
        table->count = i + 1;
        if ((read & 3u) != 0 && !c.in.Skip(4u - (read & 3u))) return false;
    }
    return true;
}

bool ReadSubmeshes(LoadContext& c) {
    if (c.model->submeshes != nullptr) return false;  // one table of a kind per model
    uint32_t count = 0;
    if (!c.in.Value(&count)) return false;
    auto* table = FrontTable<SubmeshTable>(c, sizeof(SubmeshTable), count, sizeof(void*), 8);
    if (table == nullptr) return false;
    table->count = count;
    c.model->submeshes = table;
    for (uint32_t i = 0; i < count; ++i) {
        Submesh head{};
        if (!c.in.Read(&head, sizeof head)) return false;
        auto* submesh = FrontTable<Submesh>(c, sizeof(Submesh), head.RecordCount(), 20u, 4);
        if (submesh == nullptr) return false;
        *submesh = head;
        if (!c.in.Read(submesh + 1, uint64_t{head.RecordCount()} * 20u)) return false;
        table->Submeshes()[i] = submesh;
    }
    return true;
}

bool ReadMeshGroups(LoadContext& c, uint32_t version) {
    if (c.model->meshGroups != nullptr) return false;  // one table of a kind per model
    uint32_t groupCount = 0;
    if (!c.in.Value(&groupCount)) return false;
    auto* table = FrontTable<MeshGroupTable>(c, sizeof(MeshGroupTable), groupCount, sizeof(void*), 8);
    if (table == nullptr) return false;
    table->groupCount = groupCount;
    c.model->meshGroups = table;
    const uint32_t headerBytes = version <= kLastShortGroupHeader ? 20u : 36u;
    int64_t previousKind = -1;
    for (uint32_t g = 0; g < groupCount; ++g) {
        uint32_t head[9] = {};
        if (!c.in.Read(head, headerBytes)) return false;
        const uint32_t skeletonIndex = head[0], kind = head[1] & 0x7FFFFFFFu;
        if (kind > 1 || skeletonIndex >= SkeletonSlots::kCount) return false;
        if (int64_t(kind) != previousKind) {
            // Groups come in one run per kind: a kind seen before cannot start a second run.
            if (table->firstOfKind[kind] != nullptr) return false;
            table->firstOfKind[kind] = &table->Groups()[g];
            previousKind = kind;
        }
        ++table->countOfKind[kind];
        const uint64_t meshCount = uint64_t{head[3]} + head[4];
        auto* group = FrontTable<MeshGroup>(c, sizeof(MeshGroup), meshCount, sizeof(void*), 8);
        if (group == nullptr) return false;
        group->skeleton = c.skeletons.headers[skeletonIndex];
        group->joints = c.skeletons.joints[skeletonIndex];
        group->kindFlag = head[1] >> 31;
        group->kind = kind;
        group->meshCountA = head[3];
        group->meshCountB = head[4];
        if (headerBytes == 36u) std::memcpy(group->values, head + 5, 16);
        table->Groups()[g] = group;
        for (uint64_t m = 0; m < meshCount; ++m) {
            uint8_t meshHead[28] = {};
            if (!c.in.Read(meshHead, sizeof meshHead)) return false;
            char name[17] = {};
            std::memcpy(name, meshHead, 16);
            uint32_t submeshCount = 0;
            std::memcpy(&submeshCount, meshHead + 24, 4);
            auto* mesh = static_cast<Mesh*>(
                c.block.TakeFront(offsetof(Mesh, submeshIndices) + uint64_t{submeshCount} * 4u, 4));
            if (mesh == nullptr) return false;
            mesh->nameHash = c.callbacks->HashName(name, 33);
            RegisterMeshName(mesh->nameHash, name);
            mesh->unused = 0xFFFF;
            std::memcpy(&mesh->meshType, meshHead + 16, 2);
            mesh->b8 = meshHead[18];
            mesh->position = meshHead[19];
            std::memcpy(&mesh->w10, meshHead + 20, 2);
            mesh->submeshIndexCount = submeshCount;
            if (!c.in.Read(mesh->submeshIndices, uint64_t{submeshCount} * 4u)) return false;
            group->Meshes()[m] = mesh;
            if (version < kFirstStoredPosition && kind == 1) mesh->position = static_cast<uint8_t>(m);
        }
    }
    return true;
}

// Palette bases of one group; false on an index past its table.
bool GroupPaletteBases(LoadContext& c, MeshGroup& group, uint32_t version) {
    const SubmeshTable* submeshes = c.model->submeshes;
    const JointPaletteTable* palettes = c.model->jointPalettes;
    uint32_t sum = 0;
    int64_t last = -1;
    uint32_t plainMin = 0xFFFFFFFFu, plainMax = 0, flaggedMin = 0xFFFFFFFFu, flaggedMax = 0;
    bool plainSeen = false, flaggedSeen = false;
    for (uint32_t j = 0; j < group.MeshCount(); ++j) {
        Mesh& mesh = *group.Meshes()[j];
        mesh.paletteBase = sum;
        if (version >= kFirstTypeThreeSkip && mesh.meshType == 3) continue;
        for (uint32_t k = 0; k < mesh.submeshIndexCount; ++k) {
            const uint32_t index = mesh.submeshIndices[k];
            if (submeshes == nullptr || index >= submeshes->count) return false;
            const uint32_t palette = submeshes->Submeshes()[index]->PaletteIndex();
            if (palettes == nullptr || palette >= palettes->count) return false;
            const JointPalette& p = *palettes->Palettes()[palette];
            if (int64_t(palette) != last) {
                sum += p.entryCount;
                last = palette;
                if (version <= kLastShortGroupHeader) {
                    for (uint32_t e = 0; e < p.entryCount; ++e) {
                        const uint32_t ref = p.Entries()[e].jointRef;
                        const uint32_t joint = ref & 0x7FFFFFFFu;
                        if ((ref & 0x80000000u) != 0) {
                            flaggedSeen = true;
                            flaggedMin = joint < flaggedMin ? joint : flaggedMin;
                            flaggedMax = joint > flaggedMax ? joint : flaggedMax;
                        } else {
                            plainSeen = true;
                            plainMin = joint < plainMin ? joint : plainMin;
                            plainMax = joint > plainMax ? joint : plainMax;
                        }
                    }
                }
            } else if (k == 0) {
                mesh.paletteBase = sum - p.entryCount;
            }
        }
    }
    group.paletteTotal = sum;
    if (version <= kLastShortGroupHeader) {
        group.values[0] = plainSeen ? plainMin : 0xFFFFFFFFu;
        group.values[1] = plainSeen ? plainMax - plainMin + 1u : 0u;
        group.values[2] = flaggedSeen ? flaggedMin : 0xFFFFFFFFu;
        group.values[3] = flaggedSeen ? flaggedMax - flaggedMin + 1u : 0u;
    }
    return true;
}

} // namespace g1m_geometry

bool ReadGeometryChunk(LoadContext& context, uint32_t version, uint32_t sectionCount) {
    using namespace g1m_geometry;
    for (uint32_t s = 0; s < sectionCount; ++s) {
        uint32_t head[2] = {};
        if (!context.in.Read(head, sizeof head)) return false;
        bool ok = false;
        switch (head[0] & 0xFFFFu) {
        case 1: ok = ReadSockets(context); break;
        case 2: ok = ReadMaterials(context); break;
        case 3: ok = ReadMaterialParams(context); break;
        case 4: ok = ReadVertexBuffers(context, version); break;
        case 5: ok = ReadVertexLayouts(context); break;
        case 6: ok = ReadJointPalettes(context); break;
        case 7: ok = ReadIndexBuffers(context, version); break;
        case 8: ok = ReadSubmeshes(context); break;
        case 9: ok = ReadMeshGroups(context, version); break;
        default:
            // A section this reader does not know is passed over by its size.
            ok = head[1] >= 8u && context.in.Skip(head[1] - 8u);
            break;
        }
        if (!ok) return false;
    }
    return true;
}

bool FinishMeshGroups(LoadContext& context) {
    using namespace g1m_geometry;
    MeshGroupTable* table = context.model->meshGroups;
    if (table == nullptr) return true;
    for (uint32_t g = 0; g < table->groupCount; ++g) {
        if (!GroupPaletteBases(context, *table->Groups()[g], context.geometryVersion)) return false;
    }
    for (uint32_t i = 0; i < table->countOfKind[1]; ++i) {
        if (i >= table->countOfKind[0]) return false;
        MeshGroup& second = *table->firstOfKind[1][i];
        const MeshGroup& first = *table->firstOfKind[0][i];
        second.paletteTotal = first.paletteTotal;
        for (uint32_t j = 0; j < second.MeshCount(); ++j) {
            Mesh& mesh = *second.Meshes()[j];
            if (mesh.position >= first.MeshCount()) return false;
            mesh.paletteBase = first.Meshes()[mesh.position]->paletteBase;
        }
    }
    return true;
}

} // namespace jxgl::g1m
