// Fuzz target for the configuration readers: every input is read as a configuration bank by
// the output graph description reader, the voice pool readers and the manager's table reader.
// Nothing may read outside the input; an accepted description passes the size query's checks
// or is refused with a code; the tables give every block back.

#include "engine/sound/core/api/manager.h"
#include "engine/sound/core/library_heap.h"
#include "tools/sound/sound_bank_writer.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

alignas(8) std::byte g_region[1 << 22];

} // namespace

extern "C" void IronvaleFuzzSeeds(std::vector<std::vector<std::uint8_t>>* seeds) {
    seeds->push_back(tools::BuildSoundConfigurationBank(tools::DefaultSoundConfiguration()));
    for (const auto& name : tools::BrokenSoundConfigurationNames()) seeds->push_back(tools::BuildBrokenSoundConfiguration(name));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    const auto* bytes = reinterpret_cast<const std::byte*>(data);
    const auto length = static_cast<std::uint32_t>(size);
    quon::Jxsl2OutputNodeDesc nodes[16];
    quon::Jxsl2OutputGraphDesc desc;
    desc.nodes = nodes;
    if (quon::Jxsl2GetOutputGraphDesc(bytes, length, 0x4000, nullptr, nullptr, desc) == 0) {
        Check(desc.nodeCount >= 1 && desc.nodeCount <= 16);
        const std::int32_t renderer = quon::Jxsl2GetRendererSize(desc);
        Check(renderer > 0 || renderer == -1 || renderer == -15);
    }
    std::uint32_t record[10];
    quon::Jxsl2GetVoicePoolDescA(bytes, length, record);
    const std::uint32_t pool[3] = {2, 2, 1};
    quon::Jxsl2GetVoicePoolDescB(bytes, length, pool, record);

    quon::Jxsl2Heap* heap = quon::Jxsl2Heap::Construct(g_region, sizeof g_region);
    quon::Jxsl2HlCreateInfo info;
    info.listenerCount = 1;
    info.allocator = heap;
    {
        quon::Jxsl2HlManager manager(info, nullptr);
        manager.allocator = manager.configAllocator = heap;
        manager.configBank = quon::Jxsl2Bank::Create(heap, &manager, data, length);
        Check(manager.configBank != nullptr);
        if (manager.ReadConfiguration() == 0) {
            Check(manager.busCount <= 16);
            manager.ReleaseConfiguration();
        }
        quon::Jxsl2Bank::Destroy(manager.configBank);
    }
    quon::Jxsl2AllocatorStatistics stats;
    heap->GetStatistics(stats);
    Check(stats.usedBlocks == 0);
    heap->~Jxsl2Heap();
    return 0;
}
