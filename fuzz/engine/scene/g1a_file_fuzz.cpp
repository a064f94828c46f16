// Feeds arbitrary bytes to the G1A reader and binds what loads as spline data, and through
// the model, camera and shape data objects; the same bytes are also bound as a key table.
// A loaded file must lie within the bytes given and start with them, binding must keep every
// sample read inside the block (AddressSanitizer watches), and release must give every byte
// back.

#include "engine/core/data/animation/animation_data_object.h"
#include "engine/file/stream/input_stream_memory.h"
#include "engine/scene/anim/animation_data_runtime.h"
#include "engine/scene/anim/g1a_file.h"
#include "engine/scene/anim/g1a_spline_data.h"
#include "fuzz/engine/core/fuzz_heap.h"
#include "tools/anim/g1a_writer.h"
#include "tools/anim/key_table_writer.h"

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
    tools::KeyTableSpec table;
    table.kind = 6;
    table.frameCount = 20;
    table.step = 5;
    table.channels.push_back(tools::KeyTableChannel{3, std::vector<float>(5 * 10, 0.5f)});
    seeds->push_back(tools::WriteKeyTable(table));
}

namespace g1a_file_fuzz {

// Every channel of a bound object at a few times, bounded so one input stays quick.
template <class Object>
void SampleAll(Object& object) {
    const std::uint32_t channels = object.GetChannelCount(0.0f) < 64 ? object.GetChannelCount(0.0f) : 64;
    for (std::uint32_t c = 0; c <= channels; ++c) {
        for (float t : {-1.0f, 0.0f, 0.37f, 1e9f}) {
            quon::ChannelSample sample;
            object.SampleChannel(c, t, &sample);
            object.GetChannelJointId(c, t);
        }
    }
}

} // namespace g1a_file_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quon::InstallAnimationDataRuntime();
    // The bytes as a key table: binding checks them all, so sampling stays inside.
    if (size != 0) {  // a size of 0 would mean "as the block's own size field says"
        quon::impl_jxgl::CG1AModelAnimationDataObject table;
        table.Bind(data, size, false, true);
        g1a_file_fuzz::SampleAll(table);
    }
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
        quon::impl_jxgl::CG1AModelAnimationDataObject model;
        model.SetOptionFlag(quon::impl_jxgl::kAnimationSkipTranslation);
        model.Bind(g1a->GetData(), g1a->GetSize(), false, false);
        g1a_file_fuzz::SampleAll(model);
        quon::impl_jxgl::CG1ACameraAnimationDataObject camera;
        camera.Bind(g1a->GetData(), g1a->GetSize());
        g1a_file_fuzz::SampleAll(camera);
        quon::impl_jxgl::CG1AShapeAnimationDataObject shape;
        shape.Bind(g1a->GetData(), g1a->GetSize(), false, false);
        float values[4];
        for (std::uint32_t c = 0; c < 4; ++c) shape.EvaluateShapeWeights(values, c, 0.5f, 4);
        shape.GetShapeSetId();
        g1a->Release();
    }
    fuzz_heap::Check(heap.GetUsedSize() == used);
    return 0;
}
