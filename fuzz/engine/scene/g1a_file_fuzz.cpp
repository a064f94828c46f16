// Feeds arbitrary bytes to the G1A reader and binds what loads as spline data. A loaded file
// must lie within the bytes given and start with them, binding must keep every sample read
// inside the block (AddressSanitizer watches), and release must give every byte back.

#include "engine/file/stream/input_stream_memory.h"
#include "engine/scene/anim/g1a_file.h"
#include "engine/scene/anim/g1a_spline_data.h"
#include "fuzz/engine/core/fuzz_heap.h"
#include "tools/g1a_writer.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" void IronvaleFuzzSeeds(std::vector<std::vector<std::uint8_t>>* seeds) {
    for (std::int32_t kind : {2, 4, 5, 6, 8, 101, 102, 401}) {
        tools::G1AChannel channel{1, kind, {}};
        for (std::uint32_t k = 0; k < tools::G1ACurveCount(kind); ++k) {
            channel.curves.push_back(tools::G1ACurveKeys{{0.25f, 0.5f, 1.0f}, {0.1f * k, 0.2f, 0.3f}});
        }
        seeds->push_back(tools::WriteG1A({channel}, 1.0f, 0, 2 + static_cast<std::uint32_t>(kind) % 4));
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    jxgl::CMemoryAllocator& heap = fuzz_heap::Heap();
    const std::uint64_t used = heap.GetUsedSize();
    jxgl::CMemoryInputStream stream;
    if (!jxgl::OpenMemoryInputStream(stream, data, 0, size)) return 0;
    jxgl::CG1AResource* g1a = jxgl::LoadG1A(&stream, &heap);
    if (g1a != nullptr) {
        fuzz_heap::Check(g1a->GetSize() >= jxgl::kG1AHeaderSize && g1a->GetSize() <= size);
        fuzz_heap::Check(std::memcmp(g1a->GetData(), data, 16) == 0);
        fuzz_heap::Check(g1a->GetDuration() >= 0.0f);
        quon::G1ASplineData spline;
        if (spline.Bind(g1a->GetData(), g1a->GetSize())) {
            const std::uint32_t channels = spline.GetChannelCount() < 64 ? spline.GetChannelCount() : 64;
            for (std::uint32_t c = 0; c < channels; ++c) {
                for (float t : {-1.0f, 0.0f, 0.37f, 1e9f}) {
                    quon::ChannelSample sample;
                    spline.SampleChannel(c, t, (c & 1) != 0, &sample);
                    spline.EvaluateCurve(c, 0, t);
                }
            }
        }
        g1a->Release();
    }
    fuzz_heap::Check(heap.GetUsedSize() == used);
    return 0;
}
