// The RBF data reader.

#include "engine/scene/model/side/rbf_data.h"

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/services/core_services.h"
#include "engine/file/stream/input_stream.h"

#include <cstring>
#include <new>

namespace jxgl {

namespace rbf_data {
constexpr SAllocTag kTag{7, 0, nullptr};
// Bytes of one group's records at most.
constexpr uint64_t kMaxGroupBytes = uint64_t{1} << 28;

void FreeGroups(IMemoryAllocator* heap, RbfGroup* groups, uint32_t count) {
    if (groups == nullptr) return;
    for (uint32_t g = 0; g < count; ++g) heap->Free(const_cast<uint8_t*>(groups[g].records));
    heap->Free(groups);
}
} // namespace rbf_data

void CRbfData::OnFinalRelease() {
    IMemoryAllocator* heap = m_allocator;
    rbf_data::FreeGroups(heap, groups, groupCount);
    this->~CRbfData();
    heap->Free(this);
}

CRbfData* LoadRbfData(IInputStream* stream, IMemoryAllocator* allocator) {
    if (stream == nullptr) return nullptr;
    if (allocator == nullptr && EngineServices() != nullptr) allocator = EngineServices()->GetAllocator();
    if (allocator == nullptr) return nullptr;
    uint32_t header[4] = {};
    if (stream->ReadBytes(header, 0, 16) != 16) return nullptr;
    void* memory = allocator->Allocate(sizeof(CRbfData), rbf_data::kTag);
    if (memory == nullptr) return nullptr;
    auto* rbf = new (memory) CRbfData(allocator);
    rbf->IncrementRefCount();
    const uint32_t digits = header[1] - 0x30303030u;
    rbf->version = header[1] <= 0x30303031u ? 1u : digits;
    const uint32_t groups = header[3];
    if (groups > 0) {
        // Grows with each group read, so a failure frees exactly those.
        if (uint64_t{groups} * sizeof(RbfGroup) > rbf_data::kMaxGroupBytes) {
            rbf->Release();
            return nullptr;
        }
        rbf->groups = static_cast<RbfGroup*>(allocator->AllocateZeroed(uint64_t{groups} * sizeof(RbfGroup), rbf_data::kTag));
        if (rbf->groups == nullptr) {
            rbf->Release();
            return nullptr;
        }
    }
    for (uint32_t g = 0; g < groups; ++g) {
        uint32_t head[2] = {};
        if (stream->ReadBytes(head, 0, 8) != 8 || head[1] < 8u) {
            rbf->Release();
            return nullptr;
        }
        const uint64_t bytes = uint64_t{head[0]} * head[1];
        auto* records = bytes == 0 ? nullptr : static_cast<uint8_t*>(allocator->Allocate(bytes, rbf_data::kTag));
        if (bytes > rbf_data::kMaxGroupBytes || (bytes > 0 && records == nullptr)) {
            if (records != nullptr) allocator->Free(records);
            rbf->Release();
            return nullptr;
        }
        rbf->groups[g] = RbfGroup{head[0], head[1], records};
        rbf->groupCount = g + 1;
        if (bytes > 0 && stream->ReadBytes(records, 0, bytes) != bytes) {
            rbf->Release();
            return nullptr;
        }
        for (uint32_t r = 0; r < head[0]; ++r) {
            uint32_t kindAndId[2] = {};
            std::memcpy(kindAndId, records + uint64_t{r} * head[1], 8);
            if (kindAndId[0] != kRbfDriverKind) continue;
            uint32_t k = 0;
            while (k < rbf->driverIdCount && rbf->driverIds[k] != kindAndId[1]) ++k;
            if (k == rbf->driverIdCount) {
                // Ids are kept as bytes, at most 256 of them.
                if (kindAndId[1] > 0xFFu || rbf->driverIdCount == kRbfMaxDriverIds) {
                    rbf->Release();
                    return nullptr;
                }
                rbf->driverIds[rbf->driverIdCount++] = static_cast<uint8_t>(kindAndId[1]);
            }
            ++rbf->driverRecordCounts[k];
        }
    }
    return rbf;
}

} // namespace jxgl
