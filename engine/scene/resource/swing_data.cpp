// Swing data resources; see swing_data.h.

#include "engine/scene/resource/swing_data.h"

#include "engine/core/base/debug_print.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/file/stream/input_stream.h"
#include "engine/scene/resource/engine_resource_types.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace quon {

namespace swing_data {

constexpr SAllocTag kSwingTag{kResourceDataRequester, 0, nullptr};

// Copies up to `count` bytes from the reader's position; answers how many.
std::uint32_t Take(jxgl::SwingFileReader* reader, void* out, std::uint32_t count) {
    const std::uint32_t left = reader->size - reader->position;
    const std::uint32_t n = std::min(count, left);
    std::memcpy(out, reader->data + reader->position, n);
    reader->position += n;
    return n;
}

} // namespace swing_data

bool CheckSwingHeader(jxgl::SwingFileReader* reader) {
    if (reader == nullptr || reader->data == nullptr) return false;
    if (swing_data::Take(reader, reader->header, 12) < 12) return false;
    if (std::memcmp(reader->header, "VXGQ", 4) != 0) return false;
    char text[6];
    if (swing_data::Take(reader, text, 6) < 6) return false;
    const int digits = 100 * static_cast<std::int8_t>(text[3]) + 10 * static_cast<std::int8_t>(text[4]) +
                       static_cast<std::int8_t>(text[5]) - 5328;
    reader->version = static_cast<std::uint32_t>(digits);
    std::uint32_t headerWord = 0;
    std::memcpy(&headerWord, reader->header + 4, 4);
    if (reader->version >= 14 && headerWord >= 32) {
        reader->position = std::min(reader->position + 2, reader->size);
        swing_data::Take(reader, reader->parameters, 16);
    } else {
        const float first = 100.0f;
        std::memset(reader->parameters, 0, sizeof(reader->parameters));
        std::memcpy(reader->parameters, &first, sizeof(first));
        if (headerWord < 20) {
            headerWord = 20;
            std::memcpy(reader->header + 4, &headerWord, 4);
        }
        if (headerWord - 12 != 0 && headerWord - 12 != 8) return false;
    }
    reader->elementValue = 72;
    reader->accepted = 1;
    return true;
}

bool LoadSwingFile(jxgl::SwingFileReader* reader, jxgl::IInputStream& stream, std::uint64_t start, std::uint64_t end,
                   jxgl::IMemoryAllocator* allocator) {
    reader->allocator = allocator;
    if (allocator == nullptr || end <= start || end - start > 0xFFFFFFFFu) return false;
    const std::uint64_t size = end - start;
    reader->buffer = static_cast<std::uint8_t*>(allocator->Allocate(size, swing_data::kSwingTag));
    if (reader->buffer == nullptr) return false;
    if ((start != 0 && stream.Skip(start) != start) || stream.ReadBytes(reader->buffer, 0, size) != size) return false;
    reader->data = reader->buffer;
    reader->size = static_cast<std::uint32_t>(size);
    reader->position = 0;
    return CheckSwingHeader(reader);
}

void* LoadSwingDataResource(CEngineResourceTypeInfo& type, SResourceLoadRequest* request, jxgl::IInputStream& stream) {
    jxgl::IMemoryAllocator* allocator = type.ResourceAllocator(request);
    void* block = allocator != nullptr ? allocator->Allocate(sizeof(SSwingData), swing_data::kSwingTag) : nullptr;
    if (block == nullptr) return nullptr;
    auto* swing = new (block) SSwingData();
    jxgl::SwingFileReader reader;
    const bool accepted = LoadSwingFile(&reader, stream, 0, CResourceKindTypeInfo::StreamLength(request), allocator);
    jxgl::InitSwingBody(&swing->storage);
    if (accepted) {
        jxgl::BuildSwingChains(&swing->storage, &reader, nullptr, allocator);
    } else {
        jxgl::DebugPrintf("%s", kSwingInvalidMessage);
    }
    reader.elementValue = 0;
    reader.accepted = 0;
    if (reader.buffer != nullptr) reader.allocator->Free(reader.buffer);
    swing->body = &swing->storage;
    return swing;
}

void ReleaseSwingDataResource(CEngineResourceTypeInfo& type, SResourceLoadRequest* request, void* data) {
    jxgl::IMemoryAllocator* allocator = type.ResourceAllocator(request);
    auto* swing = static_cast<SSwingData*>(data);
    jxgl::DestroySwingChains(&swing->storage);
    swing->body = nullptr;
    swing->~SSwingData();
    if (allocator != nullptr) allocator->Free(swing);
}

} // namespace quon
