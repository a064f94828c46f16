// Writes G1M model files and derives their G1MF count record.

#include "tools/model/g1m_writer.h"

#include "engine/scene/model/g1m/g1m_format.h"
#include "tools/base/binary_writer.h"

#include <cstring>
#include <stdexcept>

namespace tools {

namespace g1m_writer {

using namespace jxgl::g1m;
using Words = std::array<std::uint32_t, 99>;

std::uint32_t IdOf(const std::string& text) {
    if (text.size() != 4) throw std::invalid_argument("a chunk id has four characters");
    return (std::uint32_t(std::uint8_t(text[0])) << 24) | (std::uint32_t(std::uint8_t(text[1])) << 16) |
           (std::uint32_t(std::uint8_t(text[2])) << 8) | std::uint32_t(std::uint8_t(text[3]));
}

// A chunk: header with its size patched at the end.
struct Chunk {
    BinaryWriter& w;
    size_t start;
    Chunk(BinaryWriter& writer, std::uint32_t id, std::uint32_t version) : w(writer), start(writer.Size()) {
        w.U32(id);
        w.U32(version);
        w.U32(0);
    }
    void Close() { w.PatchU32(start + 8, std::uint32_t(w.Size() - start)); }
};

void Floats(BinaryWriter& w, const float* values, size_t n) {
    for (size_t i = 0; i < n; ++i) w.F32(values[i]);
}

void WriteSkeleton(BinaryWriter& w, const G1MSkeleton& s, Words* words) {
    Chunk chunk(w, kChunkG1MS, Version("0032"));
    const std::uint32_t tableBytes = std::uint32_t(s.indexA.size() + s.indexB.size()) * 2u;
    const std::uint32_t tableRead = (tableBytes + 3u) & ~3u;
    w.U32(28u + tableRead + s.gapBeforeJoints);
    w.U32(s.flags);
    w.U16(std::uint16_t(s.joints.size()));
    w.U16(std::uint16_t(s.indexA.size()));
    w.U16(std::uint16_t(s.indexB.size()));
    w.U16(0);
    for (std::int16_t v : s.indexA) w.U16(std::uint16_t(v));
    for (std::int16_t v : s.indexB) w.U16(std::uint16_t(v));
    for (std::uint32_t i = tableBytes; i < tableRead + s.gapBeforeJoints; ++i) w.U8(0);
    for (const G1MJoint& j : s.joints) {
        Floats(w, j.scale.data(), 3);
        w.I32(j.parent);
        Floats(w, j.rotation.data(), 4);
        Floats(w, j.translation.data(), 4);
    }
    chunk.Close();
    (*words)[kWordSkeletons] += 1;
    (*words)[kWordJoints] += std::uint32_t(s.joints.size());
    (*words)[kWordSkeletonIndices] += std::uint32_t(s.indexA.size() + s.indexB.size());
}

void WriteMatrices(BinaryWriter& w, const std::vector<std::array<float, 16>>& matrices, Words* words) {
    Chunk chunk(w, kChunkG1MM, Version("0020"));
    w.U32(std::uint32_t(matrices.size()));
    for (const auto& m : matrices) Floats(w, m.data(), 16);
    chunk.Close();
    (*words)[kWordMatrices] += std::uint32_t(matrices.size());
    (*words)[kWordMatrixTables] += 1;
}

bool SectionPresent(const G1MGeometry& g, std::uint32_t type) {
    switch (type) {
    case 1: return !g.sockets.empty();
    case 2: return !g.materials.empty();
    case 3: return !g.paramSets.empty();
    case 4: return !g.vertexBuffers.empty();
    case 5: return !g.vertexLayouts.empty();
    case 6: return !g.palettes.empty();
    case 7: return !g.indexBuffers.empty();
    case 8: return !g.submeshes.empty();
    case 9: return !g.meshGroups.empty();
    default: return false;
    }
}

void WriteSection(BinaryWriter& w, const G1MGeometry& g, std::uint32_t type, Words* words) {
    const bool newHeaders = g.version >= Version("0041");
    (*words)[kWordGeometrySections] += 1;
    switch (type) {
    case 1:
        w.U32(std::uint32_t(g.sockets.size()));
        w.U32(0);
        for (const auto& s : g.sockets) Floats(w, s.data(), 16);
        (*words)[kWordSockets] += std::uint32_t(g.sockets.size());
        break;
    case 2:
        w.U32(std::uint32_t(g.materials.size()));
        for (const G1MMaterial& m : g.materials) {
            w.U32(0);
            w.U32(std::uint32_t(m.textures.size()));
            w.U32(m.a);
            w.U32(m.b);
            for (const auto& t : m.textures) w.Bytes(t);
        }
        (*words)[kWordMaterials] += std::uint32_t(g.materials.size());
        break;
    case 3:
        w.U32(std::uint32_t(g.paramSets.size()));
        for (const auto& set : g.paramSets) {
            w.U32(std::uint32_t(set.size()));
            for (const G1MParam& p : set) {
                const std::uint32_t nameLength = p.name.empty() ? 0u : std::uint32_t(p.name.size() + 1);
                w.U32(16u + nameLength + std::uint32_t(p.value.size()));
                w.U32(nameLength);
                w.U32(p.tag);
                w.U16(p.valueType);
                w.U16(p.valueCount);
                if (nameLength > 0) w.Text(p.name, true);
                w.Bytes(p.value);
                (*words)[kWordParamNameBytes] += nameLength;
                (*words)[kWordParamValueBytes] += std::uint32_t(p.value.size());
            }
            (*words)[kWordParams] += std::uint32_t(set.size());
        }
        (*words)[kWordParamSets] += std::uint32_t(g.paramSets.size());
        break;
    case 4:
        w.U32(std::uint32_t(g.vertexBuffers.size()));
        for (const G1MVertexBuffer& b : g.vertexBuffers) {
            w.U32(0);
            w.U32(b.stride);
            w.U32(b.vertexCount);
            if (newHeaders) w.U32(b.flags);
            w.Bytes(b.data);
        }
        (*words)[kWordVertexBuffers] += std::uint32_t(g.vertexBuffers.size());
        break;
    case 5:
        w.U32(std::uint32_t(g.vertexLayouts.size()));
        for (const G1MVertexLayout& l : g.vertexLayouts) {
            w.U32(std::uint32_t(l.buffers.size()));
            for (std::uint32_t b : l.buffers) w.U32(b);
            w.U32(std::uint32_t(l.elements.size()));
            for (const G1MVertexElement& e : l.elements) {
                w.U16(e.stream);
                w.U16(e.offset);
                w.U8(e.type);
                w.U8(e.method);
                w.U8(e.usage);
                w.U8(e.usageIndex);
            }
            (*words)[kWordLayoutBufferIndices] += std::uint32_t(l.buffers.size());
        }
        (*words)[kWordVertexLayouts] += std::uint32_t(g.vertexLayouts.size());
        break;
    case 6:
        w.U32(std::uint32_t(g.palettes.size()));
        for (const auto& p : g.palettes) {
            w.U32(std::uint32_t(p.size()));
            for (const auto& e : p) {
                for (std::uint32_t v : e) w.U32(v);
            }
            (*words)[kWordPaletteEntries] += std::uint32_t(p.size());
        }
        (*words)[kWordPalettes] += std::uint32_t(g.palettes.size());
        break;
    case 7:
        w.U32(std::uint32_t(g.indexBuffers.size()));
        for (const G1MIndexBuffer& b : g.indexBuffers) {
            w.U32(std::uint32_t(b.indices.size()));
            w.U32(b.bitsPerIndex);
            if (newHeaders) w.U32(b.flags);
            for (std::uint32_t i : b.indices) {
                if (b.bitsPerIndex == 32) {
                    w.U32(i);
                } else {
                    w.U16(std::uint16_t(i));
                }
            }
            // Padding follows the index bytes to a multiple of 4 (counted from the data, not the file).
            for (size_t pad = (b.indices.size() * (b.bitsPerIndex / 8)) % 4; pad != 0 && pad < 4; ++pad) w.U8(0);
        }
        (*words)[kWordIndexBuffers] += std::uint32_t(g.indexBuffers.size());
        break;
    case 8:
        w.U32(std::uint32_t(g.submeshes.size()));
        for (const G1MSubmesh& s : g.submeshes) {
            std::array<std::uint32_t, 9> head = s.words;
            head[2] = s.paletteIndex;
            head[8] = std::uint32_t(s.records.size());
            for (std::uint32_t v : head) w.U32(v);
            for (const auto& r : s.records) w.Bytes(r);
            (*words)[kWordSubmeshRecords] += std::uint32_t(s.records.size());
        }
        (*words)[kWordSubmeshes] += std::uint32_t(g.submeshes.size());
        break;
    case 9:
        w.U32(std::uint32_t(g.meshGroups.size()));
        for (const G1MMeshGroup& group : g.meshGroups) {
            w.U32(group.skeletonIndex);
            w.U32(group.kind | (group.flag ? 0x80000000u : 0u));
            w.U32(0);
            w.U32(group.meshCountA);
            w.U32(std::uint32_t(group.meshes.size()) - group.meshCountA);
            if (g.version > Version("0041")) {
                for (std::uint32_t v : group.values) w.U32(v);
            }
            for (const G1MMesh& m : group.meshes) {
                char name[16] = {};
                std::memcpy(name, m.name.data(), m.name.size() < 16 ? m.name.size() : 16);
                w.Bytes(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(name), 16));
                w.U16(m.meshType);
                w.U8(m.b8);
                w.U8(m.position);
                w.U16(m.w10);
                w.U16(0);
                w.U32(std::uint32_t(m.submeshes.size()));
                for (std::uint32_t s : m.submeshes) w.U32(s);
                (*words)[kWordMeshSubmeshIndices] += std::uint32_t(m.submeshes.size());
            }
            (*words)[kWordMeshes] += std::uint32_t(group.meshes.size());
        }
        (*words)[kWordMeshGroups] += std::uint32_t(g.meshGroups.size());
        break;
    default: break;
    }
}

void WriteGeometry(BinaryWriter& w, const G1MGeometry& g, Words* words) {
    Chunk chunk(w, kChunkG1MG, g.version);
    w.U32(0);
    w.U32(0);
    Floats(w, g.boundsMin.data(), 3);
    Floats(w, g.boundsMax.data(), 3);
    std::vector<std::uint32_t> order = g.sectionOrder;
    if (order.empty()) {
        for (std::uint32_t t = 1; t <= 9; ++t) {
            if (SectionPresent(g, t)) order.push_back(t);
        }
    }
    w.U32(std::uint32_t(order.size()));
    for (std::uint32_t type : order) {
        const size_t start = w.Size();
        w.U32(0x00010000u | type);
        w.U32(0);
        WriteSection(w, g, type, words);
        w.PatchU32(start + 4, std::uint32_t(w.Size() - start));
    }
    chunk.Close();
}

void WriteSimChunk(BinaryWriter& w, const G1MSimChunk& c, Words* words) {
    Chunk chunk(w, IdOf(c.id), c.version);
    w.U32(std::uint32_t(c.sections.size()));
    for (const G1MSubSection& s : c.sections) {
        w.U32(s.type);
        w.U32(std::uint32_t(s.body.size() + 8));
        w.Bytes(s.body);
        for (const auto& [word, amount] : s.counts) (*words)[word] += amount;
    }
    for (std::uint32_t i = 0; i < c.trailingBytes; ++i) w.U8(0);
    chunk.Close();
}

// The chunks behind G1MF, and their count.
std::uint32_t WriteChunks(BinaryWriter& w, const G1MModel& model, Words* words) {
    std::uint32_t chunks = 0;
    if (model.geometryFirst && model.geometry) {
        WriteGeometry(w, *model.geometry, words);
        ++chunks;
    }
    for (const G1MSkeleton& s : model.skeletons) {
        WriteSkeleton(w, s, words);
        ++chunks;
    }
    if (model.matrices) {
        WriteMatrices(w, *model.matrices, words);
        ++chunks;
    }
    if (!model.geometryFirst && model.geometry) {
        WriteGeometry(w, *model.geometry, words);
        ++chunks;
    }
    for (const G1MSimChunk& c : model.chunks) {
        WriteSimChunk(w, c, words);
        ++chunks;
    }
    return chunks;
}

void PutU32(std::vector<std::uint8_t>* out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(std::uint8_t(v >> (8 * i)));
}

} // namespace g1m_writer

std::uint32_t G1MVersion(const char* digits) {
    if (std::strlen(digits) != 4) throw std::invalid_argument("a version has four digits");
    return g1m_writer::IdOf(digits);
}

G1MVertexBuffer G1MVertexBuffer::Floats(std::uint32_t stride, const std::vector<float>& values) {
    G1MVertexBuffer b;
    b.stride = stride;
    b.data.resize(values.size() * 4);
    std::memcpy(b.data.data(), values.data(), b.data.size());
    b.vertexCount = stride == 0 ? 0 : std::uint32_t(b.data.size() / stride);
    return b;
}

G1MSubSection G1MCollisionGroups(const std::vector<G1MCollisionGroup>& groups, std::uint32_t version) {
    using namespace jxgl::g1m;
    BinaryWriter w;
    std::uint32_t shapes = 0;
    w.U32(std::uint32_t(groups.size()));
    for (const G1MCollisionGroup& g : groups) {
        w.U32(g.value);
        w.U32(std::uint32_t(g.shapes.size()));
        for (const G1MCollisionShape& s : g.shapes) {
            const size_t start = w.Size();
            w.U32(s.type);
            w.U32(s.joint);
            w.U32(0);
            w.U32(0);
            for (float v : s.halfExtents) w.F32(v);
            w.F32(0.0f);
            for (const auto& axis : s.axes) {
                for (float v : axis) w.F32(v);
            }
            const size_t shapeBytes = version < Version("0013") ? 96u : 112u;
            while (w.Size() - start < 96u) w.U8(0);
            if (shapeBytes > 96u) {
                w.U8(std::uint8_t(s.group & 0xFF));
                w.U8(std::uint8_t(s.group >> 8));
            }
            while (w.Size() - start < shapeBytes) w.U8(0);
            ++shapes;
        }
    }
    return {1, w.Data(), {{kWordSimTables, 1}, {kWordCollisionGroups, std::uint32_t(groups.size())},
                          {kWordCollisionShapes, shapes}}};
}

G1MSubSection G1MCollisionBlobs(const std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>>& blobs) {
    using namespace jxgl::g1m;
    BinaryWriter w;
    std::uint32_t bytes = 0;
    w.U32(std::uint32_t(blobs.size()));
    for (const auto& [value, payload] : blobs) {
        w.U32(std::uint32_t(payload.size() + 8));
        w.U32(value);
        w.Bytes(payload);
        bytes += std::uint32_t(payload.size());
    }
    return {2, w.Data(), {{kWordSimTables, 1}, {kWordCollisionBlobs, std::uint32_t(blobs.size())},
                          {kWordCollisionBlobBytes, bytes}}};
}

G1MSubSection G1MExtraNodes(const std::vector<std::array<std::int32_t, 2>>& records) {
    using namespace jxgl::g1m;
    BinaryWriter w;
    w.U32(std::uint32_t(records.size()));
    for (const auto& r : records) {
        w.I32(r[0]);
        w.I32(r[1]);
        for (int i = 0; i < 10; ++i) w.F32(float(i));
    }
    return {1, w.Data(), {{kWordSimTables, 1}, {kWordExtraNodes, std::uint32_t(records.size())}}};
}

G1MSubSection G1MExtraTable2(std::uint32_t count) {
    using namespace jxgl::g1m;
    BinaryWriter w;
    w.U32(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        for (int b = 0; b < 32; ++b) w.U8(std::uint8_t(i));
    }
    return {2, w.Data(), {{kWordSimTables, 1}, {kWordExtraRecords2, count}}};
}

G1MSubSection G1MHairGroups(const std::vector<G1MHairGroup>& groups, std::uint32_t version) {
    using namespace jxgl::g1m;
    BinaryWriter w;
    const std::uint32_t headerBytes = version == Version("0010") ? 48u : version == Version("0011") ? 52u : 76u;
    const bool old = version != Version("0012");
    std::uint32_t strands = 0, values = 0, points = 0;
    w.U32(std::uint32_t(groups.size()));
    for (const G1MHairGroup& g : groups) {
        const size_t start = w.Size();
        w.U32(0);
        w.U32(std::uint32_t(g.strands.size()));
        w.U32(std::uint32_t(g.values.size()));
        w.U32(std::uint32_t(g.points.size()));
        for (float f : g.headerFloats) {
            if (w.Size() - start < headerBytes) w.F32(f);
        }
        while (w.Size() - start < headerBytes) w.U8(0);
        for (const auto& s : g.strands) w.Bytes(std::span<const std::uint8_t>(s.data(), old ? 28 : 44));
        for (std::uint32_t v : g.values) w.U32(v);
        for (const auto& p : g.points) g1m_writer::Floats(w, p.data(), 3);
        strands += std::uint32_t(g.strands.size());
        values += std::uint32_t(g.values.size());
        points += std::uint32_t(g.points.size());
    }
    return {1, w.Data(), {{kWordSimTables, 1}, {kWordHairGroups, std::uint32_t(groups.size())},
                          {kWordHairStrands, strands}, {kWordHairValues, values}, {kWordHairPoints, points}}};
}

G1MSubSection G1MList(std::uint32_t type, const std::vector<G1MListEntry>& entries) {
    using namespace jxgl::g1m;
    BinaryWriter w;
    std::uint32_t arrays = 0, bytes = 0;
    w.U32(std::uint32_t(entries.size()));
    for (const G1MListEntry& e : entries) {
        w.Bytes(e.header);
        for (const auto& a : e.arrays) {
            w.Bytes(a);
            ++arrays;
            bytes += a.empty() ? 8u : std::uint32_t(a.size());  // an empty slot may take a default pair
        }
    }
    return {type, w.Data(), {{kWordSimTables, 1}, {kWordSimEntries, std::uint32_t(entries.size())},
                             {kWordSimArrays, arrays}, {kWordSimArrayBytes, bytes}}};
}

G1MSubSection G1MNuno5(const std::vector<G1MNuno5Entry>& entries, std::uint32_t version) {
    using namespace jxgl::g1m;
    BinaryWriter w;
    std::uint32_t records = 0, arrays = 0, bytes = 0;
    std::uint32_t subEntries = 0;
    w.U32(std::uint32_t(entries.size()));
    for (const G1MNuno5Entry& e : entries) {
        std::array<std::uint32_t, 9> header = e.header;
        header[2] = std::uint32_t(e.subEntries.size());
        for (std::uint32_t word : header) w.U32(word);
        for (const G1MNuno5SubEntry& sub : e.subEntries) {
            ++subEntries;
            std::array<std::uint32_t, 12> subHeader = sub.header;
            subHeader[9] = std::uint32_t(sub.records.size());
            for (std::uint32_t word : subHeader) w.U32(word);
            w.U32(std::uint32_t(sub.block.size() + 4));
            w.Bytes(sub.block);
            bytes += std::uint32_t(sub.block.size()) + 4u;
            ++arrays;
            for (size_t a = 0; a < sub.arrays.size(); ++a) {
                w.Bytes(sub.arrays[a]);
                // Old 36-byte records widen to 72 in memory.
                const bool widened = a == 8 && version <= Version("0032");
                bytes += std::uint32_t(sub.arrays[a].size()) * (widened ? 2u : 1u);
                ++arrays;
            }
            for (const auto& [head, values] : sub.records) {
                w.U32(std::uint32_t(values.size()));
                for (std::uint32_t word : head) w.U32(word);
                for (std::uint32_t v : values) w.U32(v);
                ++records;
                ++arrays;
                bytes += 24u + std::uint32_t(values.size()) * 4u;
            }
            ++arrays;  // the record table
        }
    }
    return {5, w.Data(), {{kWordSimTables, 1}, {kWordSimEntries, std::uint32_t(entries.size()) + subEntries + records},
                          {kWordSimArrays, arrays}, {kWordSimArrayBytes, bytes}}};
}

std::uint32_t G1MSoftMeshHeaderBytes(std::uint32_t version) {
    using jxgl::g1m::Version;
    if (version == Version("0010") || version == Version("0012")) return 36;
    if (version == Version("0011")) return 40;
    if (version >= Version("0013") && version <= Version("0015")) return 44;
    return 48;
}

G1MSubSection G1MSoftMeshes(const std::vector<G1MSoftMesh>& meshes, std::uint32_t version) {
    using namespace jxgl::g1m;
    BinaryWriter w;
    const std::uint32_t headerBytes = G1MSoftMeshHeaderBytes(version);
    std::uint32_t arrays = 0, bytes = 0;
    w.U32(std::uint32_t(meshes.size()));
    for (const G1MSoftMesh& m : meshes) {
        for (std::uint32_t i = 0; i < headerBytes / 4u; ++i) w.U32(i < m.header.size() ? m.header[i] : 0u);
        auto word = [&](std::uint32_t i) { return i < m.header.size() && i < headerBytes / 4u ? m.header[i] : 0u; };
        for (const auto& part : m.parts) {
            w.Bytes(part);
            bytes += std::uint32_t(part.size());
        }
        // Memory is wider than the file: nodes of 96 bytes, links of 104, records of 40,
        // a pointer per list; every part may be padded.
        std::uint32_t nodes = version >= Version("0015") ? 0u : word(2);
        if (version >= Version("0015") && !m.parts.empty()) {
            for (size_t i = 0; i + 4 <= m.parts[0].size(); i += 4) {
                std::uint32_t n = 0;
                std::memcpy(&n, m.parts[0].data() + i, 4);
                nodes += n;
            }
        }
        bytes += nodes * 96u + word(3) * 104u + word(4) * 40u + word(5) * 16u + 8u;
        arrays += std::uint32_t(m.parts.size()) + word(5) + 12u;
    }
    return {1, w.Data(), {{kWordSimTables, 2}, {kWordSimEntries, std::uint32_t(meshes.size())},
                          {kWordSimArrays, arrays}, {kWordSimArrayBytes, bytes}}};
}

G1MSubSection G1MSoftGroups(const std::vector<std::array<std::uint32_t, 5>>& groups) {
    using namespace jxgl::g1m;
    BinaryWriter w;
    std::uint32_t bytes = 0;
    w.U32(std::uint32_t(groups.size()));
    for (size_t g = 0; g < groups.size(); ++g) {
        for (std::uint32_t word : groups[g]) w.U32(word);
        const std::vector<std::uint8_t> records(size_t{groups[g][4]} * 72u, std::uint8_t(g));
        w.Bytes(records);
        bytes += std::uint32_t(records.size());
    }
    return {2, w.Data(), {{kWordSimTables, 2}, {kWordSimEntries, std::uint32_t(groups.size())},
                          {kWordSimArrays, std::uint32_t(groups.size())}, {kWordSimArrayBytes, bytes}}};
}

std::array<std::uint32_t, 99> G1MCountWords(const G1MModel& model) {
    g1m_writer::Words words{};
    BinaryWriter scratch;
    g1m_writer::WriteChunks(scratch, model, &words);
    return words;
}

std::vector<std::uint8_t> WriteG1M(const G1MModel& model) {
    using namespace jxgl::g1m;
    g1m_writer::Words words{};
    BinaryWriter body;
    const std::uint32_t chunks = g1m_writer::WriteChunks(body, model, &words);
    if (model.underCount) {
        for (std::uint32_t& v : words) v /= 2;
    }
    std::vector<std::uint8_t> out;
    g1m_writer::PutU32(&out, kFileMagic);
    g1m_writer::PutU32(&out, model.fileVersion);
    g1m_writer::PutU32(&out, 0);
    g1m_writer::PutU32(&out, kFileHeaderBytes + model.headerExtra);
    g1m_writer::PutU32(&out, 0);
    g1m_writer::PutU32(&out, chunks + 1);
    out.resize(out.size() + model.headerExtra, 0);
    const std::uint32_t payload = G1MFPayloadBytes(model.g1mfVersion);
    g1m_writer::PutU32(&out, kChunkG1MF);
    g1m_writer::PutU32(&out, model.g1mfVersion);
    g1m_writer::PutU32(&out, kChunkHeaderBytes + payload);
    for (std::uint32_t i = 0; i < payload / 4; ++i) g1m_writer::PutU32(&out, words[i]);
    out.insert(out.end(), body.Data().begin(), body.Data().end());
    return out;
}

} // namespace tools
