// Feeds arbitrary bytes to the motion noise set loader and walks every set, item and key of
// what loads: the count checks must keep every write inside the block (AddressSanitizer
// watches), and a release (or a failed load) must give every byte back.

#include "engine/file/stream/input_stream_memory.h"
#include "engine/scene/anim/player/motion_noise_set.h"
#include "fuzz/engine/core/fuzz_heap.h"
#include "tools/anim/motion_noise_writer.h"

#include <cstdint>
#include <vector>

extern "C" void IronvaleFuzzSeeds(std::vector<std::vector<std::uint8_t>>* seeds) {
    const std::vector<tools::NoiseSet> sets{
        tools::NoiseSet{1, {tools::NoiseItem{7, {tools::NoiseKey{1, 2, {3, 4}}, tools::NoiseKey{5, 2, {6, 7}}}}}},
        tools::NoiseSet{2, {tools::NoiseItem{8, {}}, tools::NoiseItem{9, {tools::NoiseKey{0, 2, {1, 1}}}}}}};
    seeds->push_back(tools::WriteMotionNoiseSets(sets));
    seeds->push_back(tools::WriteMotionNoiseSets({}));
    seeds->push_back(tools::WriteMotionNoiseSets(sets, {.keys = 1}));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    jxgl::CMemoryAllocator& heap = fuzz_heap::Heap();
    const std::uint64_t used = heap.GetUsedSize();
    jxgl::CMemoryInputStream stream;
    if (!jxgl::OpenMemoryInputStream(stream, data, 0, size)) return 0;
    if (quon::SMotionNoiseSet* set = quon::LoadMotionNoiseSet(stream, &heap)) {
        std::uint32_t sum = 0;
        for (std::uint32_t s = 0; s < set->setCount; ++s) {
            const quon::SMotionNoiseSetEntry& entry = set->sets[s];
            for (std::int32_t i = 0; i < entry.itemCount; ++i) {
                for (std::int32_t k = 0; k < entry.items[i].keyCount; ++k) {
                    sum += static_cast<std::uint32_t>(entry.items[i].keys[k].a) + entry.items[i].keys[k].value[7];
                }
            }
        }
        volatile std::uint32_t sink = sum;
        (void)sink;
        quon::ReleaseMotionNoiseSet(set, &heap);
    }
    fuzz_heap::Check(heap.GetUsedSize() == used);
    return 0;
}
