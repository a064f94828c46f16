// Holds arbitrary bytes as a whole packed data file, in either byte order (byte 0), and
// reads every byte of every entry the index names, as readers of whole packed files do.

#include "game/shared/data_file_index.h"
#include "tools/base/packed_data_file_writer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::vector<uint8_t> block(data + 1, data + size);
    SDataFileIndex holder;
    holder.block = block.empty() ? nullptr : block.data();
    holder.blockBytes = static_cast<uint32_t>(block.size());
    holder.bigEndian = data[0] & 1;
    volatile uint32_t sum = 0;
    const uint32_t count = GetDataFileEntryCount(&holder);
    for (uint32_t i = 0; i <= count && i < 4096; ++i) {
        const uint8_t* entry = GetDataFileEntryPointer(&holder, i);
        if (entry == nullptr) continue;
        for (uint32_t b = 0; b < GetDataFileEntrySize(&holder, i); ++b) sum = sum + entry[b];
    }
    return 0;
}

extern "C" void IronvaleFuzzSeeds(std::vector<std::vector<uint8_t>>* seeds) {
    const std::vector<std::vector<uint8_t>> files = {{1, 2, 3}, {}, std::vector<uint8_t>(40, 9)};
    for (uint8_t bigEndian : {0, 1}) {
        std::vector<uint8_t> seed = {bigEndian};
        const std::vector<uint8_t> packed = tools::PackedDataFile(files, bigEndian != 0);
        seed.insert(seed.end(), packed.begin(), packed.end());
        seeds->push_back(seed);
    }
}
