// Feeds damaged and arbitrary save images to the save container's reader. Byte 0 picks the
// mode:
//   even: the data builder's image of version (byte 1 % 40) is damaged as the rest says
//         (pairs of a 24-bit offset and a byte to store there, then a length cut) and read;
//   odd:  the rest is the image as it stands.

#include "game/data/save/save_data_container.h"
#include "tools/save/save_image_writer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

namespace save_image_fuzz {

struct World {
    std::vector<std::byte> heap = std::vector<std::byte>(std::size_t{64} << 20);
    tools::SaveImageWriter writer;
    std::map<int32_t, std::vector<uint8_t>> images;

    World() {
        GetAppHeap(0).Initialize(heap.data(), heap.size(), 0);
        CreateSaveDataContainer();
    }
    const std::vector<uint8_t>& Image(int32_t version) {
        auto found = images.find(version);
        if (found == images.end()) found = images.emplace(version, writer.Image(version)).first;
        return found->second;
    }
};

World& TheWorld() {
    static World world;
    return world;
}

void Read(const uint8_t* image, size_t size) {
    CSaveDataContainer* saves = SaveDataContainer();
    if (saves == nullptr || saves->GetImage() == nullptr) return;
    const size_t n = size < saves->GetImageCapacity() ? size : size_t(saves->GetImageCapacity());
    if (n > 0) std::memcpy(saves->GetImage(), image, n);
    saves->SetImageSize(n);
    saves->Serialize(kSaveRequestLoad);
}

} // namespace save_image_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace save_image_fuzz;
    World& world = TheWorld();
    if (size < 2) return 0;
    if ((data[0] & 1) != 0) {
        Read(data + 1, size - 1);
        return 0;
    }
    std::vector<uint8_t> image = world.Image(int32_t(data[1] % 40));
    size_t at = 2;
    for (; at + 4 <= size; at += 4) {
        const uint32_t offset = uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16;
        image[offset % image.size()] = data[at + 3];
    }
    if (at < size) image.resize(image.size() - (data[at] * 97u) % image.size());
    Read(image.data(), image.size());
    return 0;
}

extern "C" void IronvaleFuzzSeeds(std::vector<std::vector<uint8_t>>* seeds) {
    for (uint8_t version : {0, 13, 18, 27, 34, 36, 39}) seeds->push_back({0, version, 0x27, 0, 0, 0});
    seeds->push_back({1, 13, 0, 0, 0, 1, 2, 3});
}
