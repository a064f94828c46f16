// Feeds arbitrary bytes to the model data resource type on a null graphics device, with or
// without a leading G1H block and the group buffer (the first byte chooses): a set that
// loads has records inside its runs, and the release gives every cache entry and every byte
// of the fuzz heap back.

#include "engine/core/object/type_info.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/core/resource/resource_load_request.h"
#include "engine/file/stream/input_stream_memory.h"
#include "engine/gfx/graphics_device.h"
#include "engine/render/render_resource_cache.h"
#include "engine/scene/setting/model_data_type.h"
#include "engine/scene/setting/model_render_set.h"
#include "fuzz/engine/core/fuzz_heap.h"
#include "fuzz/engine/gfx/fuzz_device.h"
#include "tools/model/g1m_writer.h"

#include <cstdint>
#include <vector>

namespace model_data_fuzz {

quon::CQuonSystem& System() {
    static std::unique_ptr<quon::CQuonSystem> system = fuzz_heap::MakeSystem();
    return *system;
}

} // namespace model_data_fuzz


extern "C" void IronvaleFuzzSeeds(std::vector<std::vector<std::uint8_t>>* seeds) {
    tools::G1MModel model;
    model.skeletons.emplace_back().joints.resize(1);
    model.geometry.emplace();
    model.geometry->vertexBuffers.push_back(tools::G1MVertexBuffer::Floats(12, {0, 0, 0, 1, 0, 0, 0, 1, 0}));
    model.geometry->vertexLayouts.push_back({{0}, {{0, 0, 2, 0, 0, 0}}});
    model.geometry->indexBuffers.push_back({16, 0, {0, 1, 2}});
    model.geometry->palettes = {{{0, 0, 0}}};
    model.geometry->materials.push_back({});
    model.geometry->sockets.push_back({});
    model.geometry->submeshes = {{0, {}, {{}}}};
    model.geometry->submeshes[0].words[quon::SubmeshParamSet] = quon::kNoSubmeshEntry;
    tools::G1MMeshGroup group;
    group.meshes = {{"body", 0, 0, 0, 0, {0}}};
    group.meshCountA = 1;
    model.geometry->meshGroups = {group};
    for (std::uint8_t mode : {0, 1}) {
        std::vector<std::uint8_t> seed{mode};
        const std::vector<std::uint8_t> bytes = tools::WriteG1M(model);
        seed.insert(seed.end(), bytes.begin(), bytes.end());
        seeds->push_back(seed);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    fuzz_device::World& world = fuzz_device::TheWorld();
    jxgl::CMemoryAllocator& heap = fuzz_heap::Heap();
    quon::CQuonSystem& system = model_data_fuzz::System();
    const std::uint64_t before = heap.GetUsedSize();
    jxgl::SetGraphicsDevice(world.device);
    {
        quon::CRenderResourceCache cache(&heap);
        quon::CModelDataTypeInfo type((data[0] & 1) != 0 ? 1 : 0);
        type.SetRenderCache(&cache);
        const auto u32 = quon::MakeTypeCode(quon::E_PropertyUInt32, 1);
        const auto s32 = quon::MakeTypeCode(quon::E_PropertyInt32, 1);
        const std::uint32_t enable = 1;
        const std::int32_t threshold = static_cast<std::int8_t>(data[0]);
        const quon::PropertyValue values[] = {{u32, quon::TypePathHash("EnableModelGroupBuffer"), nullptr, 1, &enable},
                                              {s32, quon::TypePathHash("ShadowCasterAlphaThreshold"), nullptr, 1, &threshold}};
        const quon::PropertyValueList list{2, values};
        jxgl::CMemoryInputStream stream;
        jxgl::OpenMemoryInputStream(stream, data + 1, 0, size - 1);
        quon::SResourceLoadRequest request;
        request.system = &system;
        request.unpackedSize = size - 1;
        request.properties = &list;
        if (auto* set = static_cast<quon::ModelRenderSet*>(type.Load(&request, &stream))) {
            std::uint64_t runs = 0;
            for (std::uint32_t g = 0; g < 3u * set->groupCount; ++g) runs += set->groupRuns[g];
            fuzz_heap::Check(runs == set->drawItemCount);
            type.Release(&request, set);
        }
        fuzz_heap::Check(cache.EntryCount() == 0);
    }
    jxgl::SetGraphicsDevice(nullptr);
    fuzz_heap::Check(heap.GetUsedSize() == before);
    return 0;
}
