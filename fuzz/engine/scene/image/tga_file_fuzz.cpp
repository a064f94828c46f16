// Feeds arbitrary bytes to the TGA image loader (and, with the first byte choosing the
// output byte order, to the header read and decode on their own). An image that loads must
// have width x height pixels written inside its block (AddressSanitizer watches), and
// releasing it must give every byte of the fuzz heap back.

#include "engine/file/stream/input_stream_memory.h"
#include "engine/scene/image/tga_file.h"
#include "fuzz/engine/core/fuzz_heap.h"
#include "tools/scene/tga_writer.h"

#include <cstdint>
#include <vector>

extern "C" void IronvaleFuzzSeeds(std::vector<std::vector<std::uint8_t>>* seeds) {
    for (std::uint8_t type : {1, 2, 3, 9, 10, 11}) {
        tools::TgaSpec spec;
        spec.width = 5;
        spec.height = 3;
        for (int i = 0; i < 5 * 3 * 4; ++i) spec.bgra.push_back(static_cast<std::uint8_t>(i / 8 * 37));
        spec.imageType = type;
        spec.bitsPerPixel = (type & 7) == 2 ? 24 : 8;
        spec.descriptor = type > 8 ? 0x10 : 0x20;
        spec.id = "seed";
        if ((type & 7) == 1) spec.colourMap = {0, 0, 0, 255, 37, 37, 37, 255, 74, 74, 74, 255};
        seeds->push_back(tools::WriteTga(spec));
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    jxgl::CMemoryAllocator& heap = fuzz_heap::Heap();
    const std::uint64_t before = heap.GetUsedSize();
    {
        jxgl::CMemoryInputStream stream;
        jxgl::OpenMemoryInputStream(stream, data, 0, size);
        if (quon::STgaImage* image = quon::LoadTgaImage(stream, &heap)) {
            fuzz_heap::Check(image->Width() > 0 && image->Height() > 0 && image->pixels != nullptr);
            volatile std::uint8_t last = image->pixels[std::uint64_t{4} * image->Width() * image->Height() - 1];
            (void)last;
            quon::ReleaseTgaImage(image, &heap);
        }
    }
    if (size > 0) {
        jxgl::CMemoryInputStream stream;
        jxgl::OpenMemoryInputStream(stream, data + 1, 0, size - 1);
        quon::STgaImage image{};
        if (quon::ReadTgaHeader(&image, &stream, false, &heap)) quon::DecodeTgaImage(&image, data[0] % 3);
        quon::ResetTgaImage(&image);
    }
    fuzz_heap::Check(heap.GetUsedSize() == before);
    return 0;
}
