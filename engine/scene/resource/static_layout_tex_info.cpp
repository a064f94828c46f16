// Static screen-layout texture info resources; see static_layout_tex_info.h.

#include "engine/scene/resource/static_layout_tex_info.h"

#include "engine/core/memory/memory_allocator.h"
#include "engine/file/stream/input_stream.h"
#include "engine/scene/resource/engine_resource_types.h"

#include <new>

namespace quon {

namespace static_layout_tex_info {

constexpr SAllocTag kTexInfoTag{kResourceDataRequester, 0, nullptr};
constexpr std::uint64_t kRecordsAt = 16;

} // namespace static_layout_tex_info

const std::uint8_t* GetStaticLayoutTexInfo(const SStaticLayoutTexInfo* info, std::uint32_t index) {
    if (info == nullptr || index >= info->count) return nullptr;
    return info->records + std::uint64_t{index} * kStaticLayoutTexInfoRecordSize;
}

void* LoadStaticLayoutTexInfoResource(CEngineResourceTypeInfo& type, SResourceLoadRequest* request,
                                      jxgl::IInputStream& stream) {
    jxgl::IMemoryAllocator* allocator = type.ResourceAllocator(request);
    std::uint32_t count = 0;
    if (allocator == nullptr || stream.ReadBytes(&count, 0, 4) != 4) return nullptr;
    const std::uint64_t bytes = std::uint64_t{count} * kStaticLayoutTexInfoRecordSize;
    // A count the stream cannot hold is refused before it sizes a block.
    const std::uint64_t length = CResourceKindTypeInfo::StreamLength(request);
    if ((length != 0 && bytes > length - 4) || bytes > 0xFFFFFFFFu) return nullptr;
    auto* block = static_cast<std::uint8_t*>(
        allocator->AllocateAligned(static_layout_tex_info::kRecordsAt + bytes, 16, static_layout_tex_info::kTexInfoTag));
    if (block == nullptr) return nullptr;
    if (bytes != 0 && stream.ReadBytes(block, static_layout_tex_info::kRecordsAt, bytes) != bytes) {
        allocator->Free(block);
        return nullptr;
    }
    new (block) SStaticLayoutTexInfo{block + static_layout_tex_info::kRecordsAt, count};
    return block;
}

void ReleaseStaticLayoutTexInfoResource(CEngineResourceTypeInfo& type, SResourceLoadRequest* request, void* data) {
    auto* info = static_cast<SStaticLayoutTexInfo*>(data);
    info->records = nullptr;
    info->count = 0;
    if (jxgl::IMemoryAllocator* allocator = type.ResourceAllocator(request)) allocator->Free(data);
}

} // namespace quon
