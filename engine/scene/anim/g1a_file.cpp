// The G1A file reader.

#include "engine/scene/anim/g1a_file.h"

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/services/core_services.h"
#include "engine/file/stream/bounded_block_read.h"
#include "engine/file/stream/input_stream.h"

#include <cstring>
#include <new>

namespace jxgl {

namespace {

constexpr float kDurationEpsilon = 1.1920929e-5f;
// Where the resource object lies after `fileBytes` of data: 16-aligned.
constexpr std::uint64_t ObjectOffset(std::uint64_t fileBytes) { return (fileBytes + 15u) & ~std::uint64_t{15}; }

} // namespace

std::uint64_t CG1AResource::GetSize() const {
    std::uint32_t units = 0;
    std::memcpy(&units, static_cast<const std::uint8_t*>(m_data) + 8, 4);
    return std::uint64_t{units} * 16u;
}

float CG1AResource::GetDuration() const {
    float duration = 0.0f;
    std::memcpy(&duration, static_cast<const std::uint8_t*>(m_data) + 16, 4);
    return duration;
}

void CG1AResource::OnFinalRelease() {
    IMemoryAllocator* allocator = m_allocator;
    void* block = const_cast<void*>(m_data);
    this->~CG1AResource();
    allocator->Free(block);
}

CG1AResource* LoadG1A(IInputStream* stream, IMemoryAllocator* allocator) {
    if (stream == nullptr) return nullptr;
    if (allocator == nullptr && EngineServices() != nullptr) allocator = EngineServices()->GetAllocator();
    if (allocator == nullptr) return nullptr;

    std::uint8_t header[kG1AHeaderSize];
    if (stream->ReadBytes(header, 0, kG1AHeaderSize) < kG1AHeaderSize) return nullptr;
    std::uint32_t magic = 0, version = 0, units = 0;
    float duration = 0.0f;
    std::memcpy(&magic, header, 4);
    std::memcpy(&version, header + 4, 4);
    std::memcpy(&units, header + 8, 4);
    std::memcpy(&duration, header + 16, 4);
    if (magic != kG1AMagic || version - kG1AFirstVersion > kG1ALastVersion - kG1AFirstVersion) return nullptr;
    duration -= kDurationEpsilon;
    if (!(duration >= 0.0f)) return nullptr;  // NaN too
    // The file holds at least its header: a smaller size would make the body length wrap.
    if (units < 3) return nullptr;
    std::memcpy(header + 16, &duration, 4);
    // The run-time slot is for the loaded block's owner; nothing in a file is an address.
    std::memset(header + 24, 0, 4);

    // The body grows as the stream delivers it, so a forged size field costs no more than the
    // bytes really there; the resource object lies after the data, 16-aligned.
    const std::uint64_t fileBytes = std::uint64_t{units} * 16u;
    const std::uint64_t objectAt = ObjectOffset(fileBytes);
    std::uint8_t* block = ReadIntoGrowingBlock(stream, allocator, SAllocTag{kG1ARequester, 0, nullptr}, kG1AHeaderSize,
                                               fileBytes - kG1AHeaderSize, objectAt - fileBytes + sizeof(CG1AResource));
    if (block == nullptr) return nullptr;
    std::memcpy(block, header, kG1AHeaderSize);
    auto* resource = new (block + objectAt) CG1AResource(allocator, block);
    resource->IncrementRefCount();
    return resource;
}

} // namespace jxgl
