// Feeds arbitrary bytes to the G1MX model-set load on a null graphics device: a set that
// loads has its models, splits off a number of leading models the first byte chooses, and
// gives every cache entry and every byte of the fuzz heap back when released.

#include "engine/core/resource/resource_load_request.h"
#include "engine/file/stream/input_stream_memory.h"
#include "engine/gfx/graphics_device.h"
#include "engine/render/render_resource_cache.h"
#include "engine/scene/resource/engine_resource_types.h"
#include "engine/scene/resource/model_set.h"
#include "fuzz/engine/core/fuzz_heap.h"
#include "fuzz/engine/gfx/fuzz_device.h"
#include "tools/model/g1m_writer.h"
#include "tools/model/model_set_writer.h"

#include <cstdint>
#include <vector>

namespace model_set_fuzz {

quon::CQuonSystem& System() {
    static std::unique_ptr<quon::CQuonSystem> system = fuzz_heap::MakeSystem();
    return *system;
}

} // namespace model_set_fuzz

extern "C" void IronvaleFuzzSeeds(std::vector<std::vector<std::uint8_t>>* seeds) {
    const std::vector<std::uint8_t> model = tools::WriteG1M(tools::G1MModel{});
    for (std::uint32_t version : {0u, 1u}) {
        for (std::int64_t prefix : {std::int64_t{-1}, std::int64_t{20}}) {
            std::vector<std::uint8_t> seed{2};
            const std::vector<std::uint8_t> set = tools::BuildModelSet({model, model}, version, prefix);
            seed.insert(seed.end(), set.begin(), set.end());
            seeds->push_back(seed);
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    fuzz_device::World& world = fuzz_device::TheWorld();
    jxgl::CMemoryAllocator& heap = fuzz_heap::Heap();
    quon::CQuonSystem& system = model_set_fuzz::System();
    const std::uint64_t before = heap.GetUsedSize();
    jxgl::SetGraphicsDevice(world.device);
    auto* cache = new quon::CRenderResourceCache(&heap);
    quon::SetModelSetRenderCacheOverride(cache);
    quon::CEngineResourceTypeInfo* type = quon::GetEngineResourceTypeInfo(quon::ResourceKindHash(*quon::FindResourceKind("G1MXFile")));
    jxgl::CMemoryInputStream stream;
    jxgl::OpenMemoryInputStream(stream, data + 1, 0, size - 1);
    quon::SResourceLoadRequest request;
    request.system = &system;
    request.unpackedSize = size - 1;
    if (auto* set = static_cast<quon::SModelSetObject*>(type->Load(&request, &stream))) {
        fuzz_heap::Check(set->modelCount >= 1 && set->models[set->modelCount - 1] != nullptr);
        quon::SplitOffLeadingModels(set, &heap, static_cast<std::int8_t>(data[0]));
        type->Release(&request, set);
    }
    fuzz_heap::Check(cache->EntryCount() == 0);
    quon::SetModelSetRenderCacheOverride(nullptr);
    delete cache;
    jxgl::SetGraphicsDevice(nullptr);
    fuzz_heap::Check(heap.GetUsedSize() == before);
    return 0;
}
