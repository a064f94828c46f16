// Arbitrary bytes as a render-graph file, loaded with and without format checks. A loaded
// file must hold only entries inside its data with links below its entry count and property
// tables that decode; a refusal must keep no memory. Byte 0 of the input picks whether the
// format checks run; the rest is the file.

#include "engine/core/services/core_services.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/system/quon_system.h"
#include "engine/core/data/graph/render_graph_file.h"
#include "engine/core/io/resource_record.h"
#include "engine/file/stream/input_stream_memory.h"
#include "fuzz/engine/core/fuzz_heap.h"
#include "tools/base/object_database_writer.h"
#include "tools/base/render_graph_writer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

using fuzz_heap::Check;

jxgl::IMemoryAllocator* Allocator() {
    // Core services in a block that lives as long as the process.
    static jxgl::IMemoryAllocator* allocator = [] {
        constexpr std::size_t kSize = std::size_t{64} << 20;
        void* block = ::operator new(kSize, std::align_val_t{16});
        jxgl::SFileSystemSettings settings;
        settings.flags = 0;
        jxgl::CCoreServices* services = jxgl::CCoreServices::CreateInBlock(block, kSize, &settings);
        return services != nullptr ? services->GetAllocator() : nullptr;
    }();
    return allocator;
}

} // namespace

extern "C" void IronvaleFuzzSeeds(std::vector<std::vector<std::uint8_t>>* seeds) {
    tools::RenderGraphSpec graph;
    graph.nameDatabaseHash = 0x1234;
    graph.entries.push_back(tools::RenderGraphEntry(0x10, 0, {1, 2}));
    graph.entries.push_back(tools::RenderGraphEntry(0x20, 0xAAAA, {2}, {tools::U32Property(0x5, {1, 2, 3})}));
    graph.entries.push_back(tools::RenderGraphEntry(0x30, 0xBBBB, {}, {{1, 3, 0x6, {7, 8, 9}}}));
    for (std::uint8_t checks : {0, 1}) {
        std::vector<std::uint8_t> seed{checks};
        const std::vector<std::uint8_t> file = tools::BuildRenderGraphFile(graph);
        seed.insert(seed.end(), file.begin(), file.end());
        seeds->push_back(seed);
    }
    graph.headerPadding = 12;
    std::vector<std::uint8_t> seed{0};
    const std::vector<std::uint8_t> padded = tools::BuildRenderGraphFile(graph);
    seed.insert(seed.end(), padded.begin(), padded.end());
    seeds->push_back(seed);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    jxgl::IMemoryAllocator* allocator = Allocator();
    if (allocator == nullptr || size == 0) return 0;
    const std::uint32_t flags = (data[0] & 1) != 0 ? std::uint32_t{quon::kConfigAcceptForeignRecords} : 0u;
    jxgl::CMemoryInputStream stream;
    jxgl::OpenMemoryInputStream(stream, data, 1, size - 1);

    const std::uint64_t before = allocator->GetUsedSize();
    quon::CRenderGraphFile* file = quon::CRenderGraphFile::Load(stream, allocator, flags);
    if (file == nullptr) {
        Check(allocator->GetUsedSize() == before);
        return 0;
    }
    const std::uint32_t count = file->GetEntryCount();
    std::vector<std::uint8_t> list(quon::PropertyListBufferSize(64));
    for (std::uint32_t i = 0; i < count; ++i) {
        quon::SRenderGraphEntryView view;
        Check(file->GetEntryView(i, view));
        Check(view.size >= quon::kRenderGraphEntryHeadSize);
        Check(quon::kRenderGraphEntryHeadSize + std::uint64_t{view.linkCount} * 4 <= view.size);
        for (std::uint32_t k = 0; k < view.linkCount; ++k) Check(view.links[k] < count);
        if (view.propertyCount <= 64) {
            const quon::PropertyValueList* values =
                quon::DecodeObjectProperties(view.bytes, view.size, nullptr, list.data(), list.size(), nullptr);
            Check(values != nullptr);
            for (std::uint32_t k = 0; k < values->count; ++k) {
                const auto* value = static_cast<const std::uint8_t*>(values->values[k].data);
                Check(value >= view.bytes && value + quon::GetPropertyValueSize(values->values[k].typeCode) <= view.bytes + view.size);
            }
        }
    }
    quon::CRenderGraphFile::Release(file, allocator);
    Check(allocator->GetUsedSize() == before);
    return 0;
}
