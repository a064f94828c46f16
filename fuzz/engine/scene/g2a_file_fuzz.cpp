// Feeds arbitrary bytes to the G2A parser and samples every channel of what loads: the load
// checks must keep every sample read inside the block (AddressSanitizer watches), and
// release must give every byte back.

#include "engine/file/stream/input_stream_memory.h"
#include "engine/scene/anim/g2a_file.h"
#include "fuzz/engine/core/fuzz_heap.h"
#include "tools/anim/g2a_writer.h"

#include <cstdint>
#include <vector>

extern "C" void IronvaleFuzzSeeds(std::vector<std::vector<std::uint8_t>>* seeds) {
    const std::vector<tools::G2AChannel> channels{
        tools::G2AChannel{3,
                          {tools::G2ATrack{0, {0, 5, 9}, {{{0, 0, 0}}, {{0, 1, 0}}, {{0, 2, 0}}}},
                           tools::G2ATrack{1, {0}, {{{1, 2, 3}}}}, tools::G2ATrack{2, {0, 4}, {{{1, 1, 1}}, {{2, 2, 2}}}}}},
        tools::G2AChannel{9, {tools::G2ATrack{2, {0, 1, 2, 3}, {{{1, 1, 1}}, {{1, 2, 1}}, {{1, 3, 1}}, {{1, 4, 1}}}}}}};
    for (std::uint32_t version = 0; version <= 5; ++version) {
        seeds->push_back(tools::WriteG2A(channels, 30.0f, 12, version, version & 3, 0x0102));
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    jxgl::CMemoryAllocator& heap = fuzz_heap::Heap();
    const std::uint64_t used = heap.GetUsedSize();
    jxgl::CMemoryInputStream stream;
    if (!jxgl::OpenMemoryInputStream(stream, data, 0, size)) return 0;
    jxgl::CG2AResource* g2a = jxgl::LoadG2A(&stream, &heap);
    if (g2a != nullptr) {
        const jxgl::SG2AHeader& h = g2a->GetHeader();
        const std::uint32_t channels = h.channelCount < 64 ? h.channelCount : 64;
        for (std::uint32_t c = 0; c < channels; ++c) {
            for (float seconds : {-1.0f, 0.0f, 0.3f, 1e9f}) {
                quon::ChannelSample sample;
                jxgl::G2ASampleChannel(h, c, jxgl::G2APosition(h, seconds), (c & 1) != 0, &sample);
                float v[4];
                jxgl::G2ASampleFirstTrack(h, v, c, jxgl::G2APosition(h, seconds));
                jxgl::G2ASampleBoneTranslation(h, v, jxgl::G2AChannelJointId(h, c), seconds);
            }
        }
        g2a->Release();
    }
    fuzz_heap::Check(heap.GetUsedSize() == used);
    return 0;
}
