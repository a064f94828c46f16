// Reads arbitrary bytes as a section-container file of the tests' small format
// (tests/engine/ai/section/test_section_format.h), with the block limited to 1 MiB.

#include "engine/ai/section/section_container.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/file/stream/input_stream_memory.h"
#include "tests/engine/ai/section/test_section_format.h"
#include "tools/ai/section_container_writer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace section_container_fuzz {

using namespace jxgl;

struct Heap {
    std::vector<std::byte> block = std::vector<std::byte>(std::size_t{4} << 20);
    CMemoryAllocator heap;
    Heap() { heap.Initialize(block.data(), block.size(), 4, 4, 8); }
};

} // namespace section_container_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace section_container_fuzz;
    static Heap heap;
    CMemoryInputStream stream;
    if (!OpenMemoryInputStream(stream, data, 0, size)) return 0;
    test::CTestSectionFormat format;
    SSectionContainerResult result;
    if (ReadSectionContainer(stream, format, &heap.heap, 1 << 20, SAllocTag{47, 0, nullptr}, &result)) {
        heap.heap.Free(result.block);
    }
    return 0;
}

extern "C" void IronvaleFuzzSeeds(std::vector<std::vector<uint8_t>>* seeds) {
    tools::SectionContainerWriter one("TSET", "0001");
    one.SizeInfo("0000", {2, 16});
    seeds->push_back(one.Bytes());
    tools::SectionContainerWriter many("TSET", "0001");
    many.SizeInfo("0000", {1, 32}, 4);
    const std::vector<uint8_t> payload(12, 7);
    many.Section("DATA", "0000", payload);
    many.Section("ZZZZ", "0000", payload);
    many.Section("HALF", "0000", payload);
    seeds->push_back(many.Bytes());
}
