// Reads a pack row from arbitrary fix-data bytes, as the content bundle check does for every
// pack file it finds. Bytes 0..1 pick the pack (0..415); the rest is the file.

#include "app/systems/content_bundle.h"
#include "engine/file/game/file_reader.h"
#include "tools/data/dlc_pack_writer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int32_t pack = int32_t((data[0] | (data[1] << 8)) % kBundlePackCount);
    const std::vector<uint8_t> file(data + 2, data + size);
    CFileReader reader;
    reader.SetPackedFile(true);
    SPackRowInfo info;
    ReadPackRow(reader, file.data(), file.size(), pack, &info);
    return 0;
}

extern "C" void IronvaleFuzzSeeds(std::vector<std::vector<uint8_t>>* seeds) {
    for (uint32_t pack : {0u, 3u, 65u}) {
        tools::DlcPackRow row;
        row.serial = 2100;
        row.format = 101;
        row.SetItem(0, 0, 3);
        row.SetItem(1, 3, 63);
        row.SetItem(2, 8, 127);
        std::vector<uint8_t> seed{uint8_t(pack), uint8_t(pack >> 8)};
        const std::vector<uint8_t> bytes = tools::DlcPackFixData(pack, row);
        seed.insert(seed.end(), bytes.begin(), bytes.end());
        seeds->push_back(seed);
    }
}
