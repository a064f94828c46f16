// Feeds arbitrary bytes to the TOD2, PAC0 and RBF readers (the first byte picks one). What
// loads lies inside its block (AddressSanitizer watches the walks below); release gives every
// byte back.

#include "engine/file/stream/input_stream_memory.h"
#include "engine/scene/model/side/pac0_capture.h"
#include "engine/scene/model/side/rbf_data.h"
#include "engine/scene/model/side/tod2_table.h"
#include "fuzz/engine/core/fuzz_heap.h"
#include "tools/model/model_side_writers.h"

#include <cstdint>
#include <vector>

namespace model_side_files_fuzz {

std::vector<std::uint8_t> Tagged(std::uint8_t reader, std::vector<std::uint8_t> bytes) {
    bytes.insert(bytes.begin(), reader);
    return bytes;
}

} // namespace model_side_files_fuzz

extern "C" void IronvaleFuzzSeeds(std::vector<std::vector<std::uint8_t>>* seeds) {
    using model_side_files_fuzz::Tagged;
    seeds->push_back(Tagged(0, tools::WriteTod2({{1, 2}, {3}, {}}, 2)));
    seeds->push_back(Tagged(1, tools::WritePac0({3, 0, 2}, 60)));
    seeds->push_back(Tagged(2, tools::WriteRbf("0001", {{{10, 3}, {2, 9}}, {{10, 200}}})));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    jxgl::CMemoryAllocator& heap = fuzz_heap::Heap();
    const std::uint64_t used = heap.GetUsedSize();
    jxgl::CMemoryInputStream stream;
    if (!jxgl::OpenMemoryInputStream(stream, data + 1, 0, size - 1)) return 0;
    volatile std::uint32_t sum = 0;
    switch (data[0] % 3) {
    case 0:
        if (jxgl::CTod2Table* table = jxgl::LoadTod2Table(&stream, &heap)) {
            for (std::uint32_t i = 0; i < table->GetEntryCount() && i < 1024; ++i) {
                fuzz_heap::Check(table->Entry(i) >= table->GetData() &&
                                 table->Entry(i) < table->GetData() + table->GetDataBytes());
                sum = sum + table->Entry(i)[0];
            }
            table->Release();
        }
        break;
    case 1:
        if (jxgl::CPac0Capture* capture = jxgl::LoadPac0Capture(&stream, &heap)) {
            for (std::uint32_t g = 0; g < 3; ++g) {
                if (capture->GroupCount(g) > 0) sum = sum + capture->GroupData(g)[3 * capture->GroupCount(g) - 1];
            }
            capture->Release();
        }
        break;
    default:
        if (jxgl::CRbfData* rbf = jxgl::LoadRbfData(&stream, &heap)) {
            fuzz_heap::Check(rbf->driverIdCount <= jxgl::kRbfMaxDriverIds);
            for (std::uint32_t g = 0; g < rbf->groupCount; ++g) {
                const jxgl::RbfGroup& group = rbf->groups[g];
                if (group.recordCount > 0) sum = sum + group.records[std::uint64_t{group.recordCount} * group.recordBytes - 1];
            }
            rbf->Release();
        }
        break;
    }
    fuzz_heap::Check(heap.GetUsedSize() == used);
    return 0;
}
