// Fuzz target of the texture container loaders: arbitrary bytes as one container (with mip
// dropping) or split into two containers for the combined-array loader, then a metadata
// lookup of every id a slot's chunks could carry. Any input is refused or loaded without a
// read or write outside its buffers, and everything loaded is released again.
//
// Input: u8 mode (bit 0: combined), u8 skipMips, u8 maxLog2Size, u16 split, then the bytes.

#include "engine/file/stream/input_stream_memory.h"
#include "engine/gfx/graphics_device.h"
#include "fuzz/engine/gfx/fuzz_device.h"
#include "engine/gfx/resource/base/gpu_resource.h"
#include "tools/gfx/texture_container_writer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace texture_container_fuzz {

using fuzz_device::TheWorld;
using fuzz_device::World;

std::vector<uint8_t> Input(uint8_t mode, uint8_t skip, uint8_t maxLog2, const std::vector<uint8_t>& first,
                           const std::vector<uint8_t>& second) {
    std::vector<uint8_t> out = {mode, skip, maxLog2, static_cast<uint8_t>(first.size() & 0xFF),
                                static_cast<uint8_t>(first.size() >> 8)};
    out.insert(out.end(), first.begin(), first.end());
    out.insert(out.end(), second.begin(), second.end());
    return out;
}

void LookUpEverything(jxgl::CGraphicsDevice* device, const jxgl::CBindingTable* table) {
    for (uint32_t i = 0; i < table->count; ++i) {
        const jxgl::STextureSlot* slot = table->slots[i];
        if (slot == nullptr) continue;
        for (uint16_t id : {0, 3, 8, 34196}) {
            const void* data = nullptr;
            uint32_t bytes = 0;
            if (slot->FindMetadataBlock(device, id, &data, &bytes) && bytes != 0) {
                volatile uint8_t sink = static_cast<const uint8_t*>(data)[bytes - 1];
                (void)sink;
            }
        }
    }
}

} // namespace texture_container_fuzz

extern "C" void IronvaleFuzzSeeds(std::vector<std::vector<std::uint8_t>>* seeds) {
    using namespace texture_container_fuzz;
    tools::TextureEntrySpec plain;
    plain.mips = 3;
    plain.log2Width = 3;
    plain.log2Height = 2;
    plain.chunks = {{3, {1, 2}}, tools::TextureListChunk(5, {7})};
    tools::TextureEntrySpec cube = plain;
    cube.kind = 1;
    cube.chunks.clear();
    tools::TextureEntrySpec array = plain;
    array.kind = 3;
    array.extended = true;
    array.layers = 2;
    array.chunks = {tools::TextureListChunk(5, {7, 8})};
    tools::TextureContainerSpec many;
    many.entries = {plain, cube, array};
    seeds->push_back(Input(0, 1, 2, tools::WriteTextureContainer(many), {}));
    tools::TextureContainerSpec old;
    old.version = 0x30303230;
    old.entries = {cube};
    seeds->push_back(Input(0, 0, 255, tools::WriteTextureContainer(old), {}));
    tools::TextureContainerSpec one;
    one.entries = {array};
    const std::vector<uint8_t> single = tools::WriteTextureContainer(one);
    seeds->push_back(Input(1, 0, 0, single, single));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace texture_container_fuzz;
    jxgl::CGraphicsDevice* device = TheWorld().device;
    if (device == nullptr || size < 5) return 0;
    const bool combined = (data[0] & 1) != 0;
    const uint32_t skip = data[1] & 15;
    const uint32_t maxLog2 = data[2] == 255 ? 0x7FFFFFFF : data[2] & 31;
    const size_t split = std::min<size_t>(static_cast<size_t>(data[3] | data[4] << 8), size - 5);
    const uint8_t* bytes = data + 5;
    jxgl::CBindingTable* table = nullptr;
    if (combined) {
        jxgl::CMemoryInputStream a, b;
        jxgl::OpenMemoryInputStream(a, bytes, 0, split);
        jxgl::OpenMemoryInputStream(b, bytes + split, 0, size - 5 - split);
        jxgl::IInputStream* streams[2] = {&a, &b};
        table = device->CreateCombinedTextureArray(streams, 2);
    } else {
        jxgl::CMemoryInputStream stream;
        jxgl::OpenMemoryInputStream(stream, bytes, 0, size - 5);
        table = device->CreateTextureSetFromStream(&stream, skip, maxLog2);
    }
    if (table != nullptr) {
        LookUpEverything(device, table);
        table->Release();
    }
    return 0;
}
