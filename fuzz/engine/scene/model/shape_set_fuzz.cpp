// Feeds arbitrary bytes to the shape file reader over a small base model on a null graphics
// device, with GPU buffers asked for. Whatever loads is released; every byte comes back.

#include "engine/file/stream/input_stream_memory.h"
#include "engine/scene/model/data/model_data.h"
#include "engine/scene/model/g1m/g1m_reader.h"
#include "engine/scene/model/g1m/shape_set.h"
#include "fuzz/engine/core/fuzz_heap.h"
#include "fuzz/engine/gfx/fuzz_device.h"
#include "tools/model/g1m_writer.h"
#include "tools/model/shape_file_writer.h"

#include <cstdint>
#include <vector>

namespace shape_set_fuzz {

std::vector<std::uint8_t> Mesh(float shift) {
    tools::G1MModel model;
    model.geometry.emplace();
    model.geometry->vertexBuffers.push_back(tools::G1MVertexBuffer::Floats(24, {shift, 0, 0, 0, 0, 1}));
    model.geometry->vertexLayouts.push_back({{0}, {{0, 0, 2, 0, 0, 0}, {0, 12, 2, 0, 3, 0}}});
    return tools::WriteG1M(model);
}

} // namespace shape_set_fuzz

extern "C" void IronvaleFuzzSeeds(std::vector<std::vector<std::uint8_t>>* seeds) {
    using shape_set_fuzz::Mesh;
    seeds->push_back(tools::WriteShapeFile(0, {{0, {Mesh(1), Mesh(2)}}}));
    seeds->push_back(tools::WriteShapeFile(2, {{0, {Mesh(1)}}, {0, {}}}, {1, 2, 3}));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_device::World& world = fuzz_device::TheWorld();
    jxgl::CMemoryAllocator& heap = fuzz_heap::Heap();
    static const std::vector<std::uint8_t> baseBytes = shape_set_fuzz::Mesh(0);
    const std::uint64_t used = heap.GetUsedSize();
    jxgl::CMemoryInputStream baseStream;
    jxgl::OpenMemoryInputStream(baseStream, baseBytes.data(), 0, baseBytes.size());
    jxgl::CModelData* base = jxgl::LoadModelData(&baseStream, world.device, &heap, nullptr);
    jxgl::CMemoryInputStream stream;
    if (jxgl::OpenMemoryInputStream(stream, data, 0, size)) {
        if (jxgl::ShapeSet* set = jxgl::LoadShapeSet(&stream, base, world.device, &heap, nullptr, true)) set->Release();
    }
    if (base != nullptr) base->Release();
    fuzz_heap::Check(heap.GetUsedSize() == used);
    return 0;
}
