// Feeds arbitrary bytes to the G1M reader on a null graphics device. A load either fails with
// every byte and GPU object given back, or gives a model whose tables lie inside its block;
// releasing it gives everything back.

#include "engine/core/math/float_matrix44.h"
#include "engine/file/stream/input_stream_memory.h"
#include "engine/gfx/graphics_device.h"
#include "engine/scene/model/data/model_data.h"
#include "engine/scene/model/g1m/g1m_reader.h"
#include "engine/scene/model/g1m/g1m_skeleton.h"
#include "fuzz/engine/core/fuzz_heap.h"
#include "fuzz/engine/gfx/fuzz_device.h"
#include "tools/model/g1m_writer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" void IronvaleFuzzSeeds(std::vector<std::vector<std::uint8_t>>* seeds) {
    tools::G1MModel model;
    tools::G1MSkeleton skeleton;
    skeleton.indexA = {0, 1};
    skeleton.joints.resize(2);
    skeleton.joints[1].parent = 0;
    model.skeletons.push_back(skeleton);
    model.matrices = std::vector<std::array<float, 16>>(1);
    tools::G1MGeometry g;
    g.materials.push_back({1, 2, {{}}});
    g.paramSets.push_back({{"fBW", 0, 1, 1, {0, 0, 0, 0}}, {"", 0, 4, 1, {1, 2, 3, 4}}});
    g.vertexBuffers.push_back(tools::G1MVertexBuffer::Floats(12, {0, 0, 0, 1, 0, 0, 0, 1, 0}));
    g.vertexLayouts.push_back({{0}, {{0, 0, 2, 0, 0, 0}}});
    g.palettes = {{{0, 1, 0}}};
    g.indexBuffers.push_back({16, 0, {0, 1, 2}});
    g.submeshes = {{0, {}, {{}}}};
    tools::G1MMeshGroup group;
    group.meshes = {{"mesh", 0, 0, 0, 0, {0}}};
    group.meshCountA = 1;
    g.meshGroups = {group};
    model.geometry = g;
    tools::G1MCollisionShape shape;
    model.chunks.push_back({"COLL", 0x30303133, {tools::G1MCollisionGroups({{0, {shape}}}, 0x30303133)}});
    model.chunks.push_back({"EXTR", 1, {tools::G1MExtraNodes({{1, -1}}), tools::G1MExtraTable2(1)}});
    tools::G1MHairGroup hair;
    hair.strands.push_back({});
    hair.points = {{0, 0, 0}, {0, 0, 1}};
    model.chunks.push_back({"HAIR", 0x30303131, {tools::G1MHairGroups({hair}, 0x30303131)}});
    tools::G1MListEntry entry;
    entry.header.assign(116, 0);
    entry.header[4] = 1;
    entry.arrays = {std::vector<std::uint8_t>(16), std::vector<std::uint8_t>(24), {}, {}};
    model.chunks.push_back({"NUNV", 1, {tools::G1MList(1, {entry})}});
    tools::G1MListEntry cloth;  // a later NUNO 3 entry: 40-byte header and its variable block
    cloth.header.assign(40, 0);
    cloth.header[4] = 1;
    std::vector<std::uint8_t> block(4 + 11 * 16, 7);
    block[0] = std::uint8_t(block.size());
    block[1] = block[2] = block[3] = 0;
    cloth.arrays = {block, std::vector<std::uint8_t>(16), std::vector<std::uint8_t>(24), {}, {}, {}, {}, {}};
    tools::G1MListEntry nuno4;  // a NUNO 4 entry: header, variable block, two arrays, one variable record
    nuno4.header.assign(20, 0);  // "0030": the short header, then the block
    nuno4.header[0] = 1;  // one record
    nuno4.header[4] = 1;  // field 1
    std::vector<std::uint8_t> vectors(4 + 4 * 16, 3);
    vectors[0] = std::uint8_t(vectors.size());
    vectors[1] = vectors[2] = vectors[3] = 0;
    std::vector<std::uint8_t> record(12, 1);
    record[6] = 12;
    record[7] = 0;
    nuno4.arrays = {vectors, {}, {}, std::vector<std::uint8_t>(28), {}, {}, record};
    model.chunks.push_back({"NUNO", 0x30303330, {tools::G1MList(3, {cloth}), tools::G1MList(4, {nuno4})}});
    seeds->push_back(tools::WriteG1M(model));
    model.geometry->version = 0x30303430;  // "0040": short headers
    seeds->push_back(tools::WriteG1M(model));
    seeds->push_back(tools::WriteG1M(tools::G1MModel{}));

    // Second-cloth sub-chains and soft bodies.
    tools::G1MModel simulation;
    tools::G1MNuno5Entry nuno5;
    nuno5.subEntries.resize(1);
    nuno5.subEntries[0].header = {1, 1};  // flag bit 0, one point
    nuno5.subEntries[0].arrays = {std::vector<std::uint8_t>(44, 1), std::vector<std::uint8_t>(32, 2)};
    nuno5.subEntries[0].records = {{{0, 0, 0}, {7}}};
    simulation.chunks.push_back({"NUNO", 0x30303333, {tools::G1MNuno5({nuno5}, 0x30303333)}});
    tools::G1MSoftMesh mesh;
    mesh.header = {1, 1, 0, 1};  // a block, one node list, one link
    const std::uint32_t one = 1, blockLength = 8;
    std::vector<std::uint8_t> counts(4), softBlock(8, 3);
    std::memcpy(counts.data(), &one, 4);
    std::memcpy(softBlock.data(), &blockLength, 4);
    mesh.parts = {counts, std::vector<std::uint8_t>(68), std::vector<std::uint8_t>(72), softBlock};
    simulation.chunks.push_back({"SOFT", 0x30303136, {tools::G1MSoftMeshes({mesh}, 0x30303136), tools::G1MSoftGroups({{0, 0, 0, 0, 1}})}});
    seeds->push_back(tools::WriteG1M(simulation));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_device::World& world = fuzz_device::TheWorld();
    jxgl::CMemoryAllocator& heap = fuzz_heap::Heap();
    const std::uint64_t used = heap.GetUsedSize();
    jxgl::CMemoryInputStream stream;
    if (!jxgl::OpenMemoryInputStream(stream, data, 0, size)) return 0;
    jxgl::CModelData* model = jxgl::LoadModelData(&stream, world.device, &heap, nullptr);
    if (model != nullptr) {
        // Walk what the draw and skinning code reads.
        if (const jxgl::MeshGroupTable* groups = model->meshGroups) {
            for (std::uint32_t g = 0; g < groups->groupCount; ++g) {
                const jxgl::MeshGroup& group = *groups->Groups()[g];
                for (std::uint32_t m = 0; m < group.MeshCount(); ++m) {
                    const jxgl::Mesh& mesh = *group.Meshes()[m];
                    for (std::uint32_t k = 0; k < mesh.submeshIndexCount; ++k) {
                        fuzz_heap::Check(mesh.submeshIndices[k] < model->submeshes->count);
                    }
                }
            }
            jxgl::S_FLOAT_MATRIX44 matrix;
            for (std::int32_t joint = -1; joint < 4; ++joint) {
                jxgl::ComputeJointModelMatrix(jxgl::ModelSkeletonRef{0, model, nullptr}, joint, &matrix);
            }
        }
        fuzz_heap::Check(model->Release() == 0);
    }
    fuzz_heap::Check(heap.GetUsedSize() == used);
    return 0;
}
