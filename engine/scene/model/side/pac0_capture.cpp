// The PAC0 capture reader.

#include "engine/scene/model/side/pac0_capture.h"

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/services/core_services.h"
#include "engine/file/stream/input_stream.h"

#include <cstring>
#include <new>

namespace jxgl {

namespace pac0_capture {
constexpr uint64_t kObjectBytes = (sizeof(CPac0Capture) + 15u) & ~uint64_t{15};

uint16_t U16At(const uint8_t* file, uint32_t at) {
    uint16_t v = 0;
    std::memcpy(&v, file + at, 2);
    return v;
}
} // namespace pac0_capture

uint32_t CPac0Capture::GroupCount(uint32_t group) const {
    return group < 3 ? pac0_capture::U16At(m_file, 28 + 2 * group) : 0;
}

const uint8_t* CPac0Capture::GroupData(uint32_t group) const {
    uint64_t at = kPac0HeaderBytes;
    for (uint32_t g = 0; g < group && g < 3; ++g) at += uint64_t{GroupCount(g)} * 3u;
    return m_file + at;
}

float CPac0Capture::PlaybackRate() const { return pac0_capture::U16At(m_file, 34) == 60 ? 60.0f : 30.0f; }

void CPac0Capture::OnFinalRelease() {
    IMemoryAllocator* heap = m_allocator;
    this->~CPac0Capture();
    heap->Free(this);
}

CPac0Capture* LoadPac0Capture(IInputStream* stream, IMemoryAllocator* allocator) {
    if (stream == nullptr) return nullptr;
    if (allocator == nullptr && EngineServices() != nullptr) allocator = EngineServices()->GetAllocator();
    if (allocator == nullptr) return nullptr;
    uint8_t header[kPac0HeaderBytes] = {};
    if (stream->ReadBytes(header, 0, kPac0HeaderBytes) != kPac0HeaderBytes) return nullptr;
    uint32_t magic = 0, version = 0;
    std::memcpy(&magic, header, 4);
    std::memcpy(&version, header + 4, 4);
    if (magic != kPac0Magic || version != kPac0Version) return nullptr;
    uint64_t records = 0;
    for (uint32_t g = 0; g < 3; ++g) records += pac0_capture::U16At(header, 28 + 2 * g);
    const uint64_t body = records * 3u + 32u;
    auto* block = static_cast<uint8_t*>(allocator->AllocateAligned(pac0_capture::kObjectBytes + kPac0HeaderBytes + body,
                                                                   16, SAllocTag{7, 0, nullptr}));
    if (block == nullptr) return nullptr;
    uint8_t* file = block + pac0_capture::kObjectBytes;
    std::memcpy(file, header, kPac0HeaderBytes);
    if (stream->ReadBytes(file, kPac0HeaderBytes, body) != body) {
        allocator->Free(block);
        return nullptr;
    }
    auto* capture = new (block) CPac0Capture(allocator, file, kPac0HeaderBytes + body);
    for (uint32_t g = 0; g < 3; ++g) {
        if (capture->GroupCount(g) > 0) const_cast<uint8_t*>(capture->GroupData(g))[2] = 0;
    }
    capture->IncrementRefCount();
    return capture;
}

} // namespace jxgl
