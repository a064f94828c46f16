// Feeds arbitrary bytes to the loads of the engine resource kinds: the first byte chooses the
// kind (file images, G1A images and G2A data, swing data, layout texture info, placement
// data), the second whether the request states the stream length. A record that loads is
// released again, and every byte of the fuzz heap must come back.

#include "engine/core/resource/resource_load_request.h"
#include "engine/file/stream/input_stream_memory.h"
#include "engine/scene/resource/engine_resource_types.h"
#include "fuzz/engine/core/fuzz_heap.h"
#include "tools/anim/g2a_writer.h"
#include "tools/scene/landscape_data_writer.h"
#include "tools/scene/resource_kind_writer.h"

#include <cstdint>
#include <vector>

namespace resource_kinds_fuzz {

constexpr const char* kKinds[] = {"G1NFile", "LandscapeQuadtree", "JSCLFile", "G1IIFile", "RigBinFile",
                                  "ScreenLayoutShapeInfoFile", "G1AFile", "G1AFile", "SwingData",
                                  "StaticScreenLayoutTexInfoFile", "BlendMapPlacementData", "RBFData"};

std::vector<std::uint8_t> Seed(std::uint8_t kind, std::vector<std::uint8_t> body) {
    body.insert(body.begin(), {kind, 1});
    return body;
}

quon::CQuonSystem& System() {
    static std::unique_ptr<quon::CQuonSystem> system = fuzz_heap::MakeSystem();
    return *system;
}

} // namespace resource_kinds_fuzz

extern "C" void IronvaleFuzzSeeds(std::vector<std::vector<std::uint8_t>>* seeds) {
    using resource_kinds_fuzz::Seed;
    seeds->push_back(Seed(0, tools::BuildSizedResourceFile("_N1G", 60)));
    seeds->push_back(Seed(1, tools::BuildSizedResourceFile("QTLS", 40)));
    seeds->push_back(Seed(2, tools::BuildSizedResourceFile("LCSJ", 90)));
    seeds->push_back(Seed(3, tools::BuildSizedResourceFile("II1G", 64)));
    seeds->push_back(Seed(4, tools::BuildSizedResourceFile("RIGB", 37)));
    seeds->push_back(Seed(5, tools::BuildScreenLayoutShapeInfo(2, 3)));
    seeds->push_back(Seed(6, tools::BuildG1AImage(4)));
    tools::G2ATrack track;
    track.frames = {0, 4};
    track.values = {{0.f, 0.f, 0.f}, {0.f, 1.f, 0.f}};
    seeds->push_back(Seed(7, tools::WriteG2A({{0, {track}}}, 30.f, 4, 5)));
    seeds->push_back(Seed(8, tools::BuildSwingFile(14, 32)));
    seeds->push_back(Seed(9, tools::BuildStaticLayoutTexInfo(2)));
    seeds->push_back(Seed(10, tools::BuildBlendMapPlacement(2, 6000, 6000, 0, 0, {{{1, 1}, {2000, 3000}}, {{5000, 10}}})));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace resource_kinds_fuzz;
    if (size < 2) return 0;
    jxgl::CMemoryAllocator& heap = fuzz_heap::Heap();
    quon::CQuonSystem& system = System();  // made once, before the heap is measured
    const std::uint64_t before = heap.GetUsedSize();
    const char* name = kKinds[data[0] % std::size(kKinds)];
    quon::CEngineResourceTypeInfo* type = quon::GetEngineResourceTypeInfo(quon::ResourceKindHash(*quon::FindResourceKind(name)));
    fuzz_heap::Check(type != nullptr);
    const std::uint32_t oid = 7, format = data[0] % std::size(kKinds) == 7 ? 1u : 0u;
    const auto u32 = quon::MakeTypeCode(quon::E_PropertyUInt32, 1);
    const quon::PropertyValue values[] = {{u32, quon::TypePathHash("OIDResourceNameHash"), nullptr, 1, &oid},
                                          {u32, quon::TypePathHash("AnimationDataFormat"), nullptr, 1, &format}};
    const quon::PropertyValueList list{2, values};
    jxgl::CMemoryInputStream stream;
    jxgl::OpenMemoryInputStream(stream, data + 2, 0, size - 2);
    quon::SResourceLoadRequest request;
    request.system = &system;
    request.stream = &stream;
    request.unpackedSize = (data[1] & 1) != 0 ? size - 2 : 0;
    request.properties = &list;
    if (void* record = type->Load(&request, &stream)) type->Release(&request, record);
    fuzz_heap::Check(heap.GetUsedSize() == before);
    return 0;
}
