// Motion noise set files (see motion_noise_set.h).

#include "engine/scene/anim/player/motion_noise_set.h"

#include "engine/core/base/debug_print.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/resource/resource_load_request.h"
#include "engine/file/stream/input_stream.h"
#include "engine/scene/anim/player/animation_type_info.h"

#include <cstring>
#include <new>

namespace quon {

namespace motion_noise_set {

constexpr jxgl::SAllocTag kNoiseTag{kAnimationRequester, 0, nullptr};
constexpr std::uint32_t kKeyBytes = 10;
constexpr std::uint32_t kStackBody = 10;

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

bool ReadExactly(jxgl::IInputStream& stream, void* out, std::uint64_t size) {
    return size == 0 || stream.ReadBytes(out, 0, size) == size;
}

SMotionNoiseSet* Fail(const char* why, SMotionNoiseSet* set, std::uint8_t* body, bool bodyOnHeap,
                      jxgl::IMemoryAllocator* allocator) {
    jxgl::DebugPrintf("motion noise set not loaded: %s\n", why);
    if (bodyOnHeap && body != nullptr) allocator->Free(body);
    if (set != nullptr) allocator->Free(set);
    return nullptr;
}

} // namespace motion_noise_set

using namespace motion_noise_set;

SMotionNoiseSet* LoadMotionNoiseSet(jxgl::IInputStream& stream, jxgl::IMemoryAllocator* allocator) {
    if (allocator == nullptr) return nullptr;
    std::uint8_t headers[32];
    if (!ReadExactly(stream, headers, sizeof(headers))) return Fail("short header", nullptr, nullptr, false, allocator);
    const std::uint32_t sets = U16(headers + 24);
    const std::uint32_t items = U16(headers + 26);
    const std::uint32_t keys = U16(headers + 28);
    const std::uint32_t largestBody = U16(headers + 30);

    const std::size_t setOffset = sizeof(SMotionNoiseSet);
    const std::size_t itemOffset = setOffset + sets * sizeof(SMotionNoiseSetEntry);
    const std::size_t keyOffset = itemOffset + items * sizeof(SMotionNoiseItem);
    const std::size_t total = keyOffset + keys * sizeof(SMotionNoiseKey);
    auto* block = static_cast<std::uint8_t*>(allocator->AllocateAligned(total, 16, kNoiseTag));
    if (block == nullptr) return Fail("no memory for the block", nullptr, nullptr, false, allocator);
    auto* head = new (block) SMotionNoiseSet();
    auto* setTable = reinterpret_cast<SMotionNoiseSetEntry*>(block + setOffset);
    auto* itemTable = reinterpret_cast<SMotionNoiseItem*>(block + itemOffset);
    auto* keyTable = reinterpret_cast<SMotionNoiseKey*>(block + keyOffset);

    std::uint8_t stackBody[kStackBody];
    const bool bodyOnHeap = largestBody > kStackBody;
    std::uint8_t* body = bodyOnHeap ? static_cast<std::uint8_t*>(allocator->Allocate(largestBody, kNoiseTag)) : stackBody;
    if (body == nullptr) return Fail("no memory for a set body", head, nullptr, false, allocator);

    std::uint32_t itemsUsed = 0;
    std::uint32_t keysUsed = 0;
    for (std::uint32_t s = 0; s < sets; ++s) {
        std::uint8_t setHeader[6];
        if (!ReadExactly(stream, setHeader, sizeof(setHeader))) return Fail("short set header", head, body, bodyOnHeap, allocator);
        const std::uint32_t bodySize = U16(setHeader + 2);
        const std::uint32_t itemCount = U16(setHeader + 4);
        if (bodySize > largestBody) return Fail("a set body above the largest size", head, body, bodyOnHeap, allocator);
        if (!ReadExactly(stream, body, bodySize)) return Fail("short set body", head, body, bodyOnHeap, allocator);
        if (itemCount > items - itemsUsed) return Fail("more items than the file counts", head, body, bodyOnHeap, allocator);
        SMotionNoiseSetEntry& entry = setTable[s];
        entry = SMotionNoiseSetEntry{static_cast<std::int32_t>(U16(setHeader)), static_cast<std::int32_t>(itemCount),
                                     itemTable + itemsUsed};
        std::uint32_t at = 0;
        for (std::uint32_t i = 0; i < itemCount; ++i) {
            if (bodySize - at < 3) return Fail("an item past its set body", head, body, bodyOnHeap, allocator);
            const std::int32_t keyCount = static_cast<std::int8_t>(body[at + 2]);
            const std::int32_t id = U16(body + at);
            at += 3;
            if (keyCount < 0 || static_cast<std::uint32_t>(keyCount) > keys - keysUsed) {
                return Fail("more keys than the file counts", head, body, bodyOnHeap, allocator);
            }
            if (static_cast<std::uint64_t>(keyCount) * kKeyBytes > bodySize - at) {
                return Fail("a key past its set body", head, body, bodyOnHeap, allocator);
            }
            SMotionNoiseItem& item = itemTable[itemsUsed++];
            item = SMotionNoiseItem{id, keyCount, keyTable + keysUsed};
            for (std::int32_t k = 0; k < keyCount; ++k, at += kKeyBytes) {
                SMotionNoiseKey& key = keyTable[keysUsed++];
                key.a = static_cast<std::int8_t>(body[at]);
                key.kind = static_cast<std::int8_t>(body[at + 1]);
                std::memcpy(key.value, body + at + 2, sizeof(key.value));
                if (key.kind != 2) return Fail("a key of another kind than 2", head, body, bodyOnHeap, allocator);
            }
        }
    }
    if (bodyOnHeap) allocator->Free(body);
    head->sets = sets != 0 ? setTable : nullptr;
    head->setCount = sets;
    return head;
}

void ReleaseMotionNoiseSet(SMotionNoiseSet* set, jxgl::IMemoryAllocator* allocator) {
    if (set != nullptr && allocator != nullptr) allocator->Free(set);
}

bool CMotionNoiseSetTypeInfo::Attach(CQuonSystem* system) {
    m_system = system;
    return true;
}

const char** CMotionNoiseSetTypeInfo::GetName(const char** out) {
    *out = "MotionNoiseSet";
    return out;
}

void* CMotionNoiseSetTypeInfo::Load(SResourceLoadRequest* request, jxgl::IInputStream* stream) {
    CQuonSystem* system = request != nullptr && request->system != nullptr ? request->system : m_system;
    if (stream == nullptr || system == nullptr) return nullptr;
    return LoadMotionNoiseSet(*stream, GetInstanceAllocator(system));
}

void CMotionNoiseSetTypeInfo::Release(SResourceLoadRequest* request, void* data) {
    CQuonSystem* system = request != nullptr && request->system != nullptr ? request->system : m_system;
    if (system != nullptr) ReleaseMotionNoiseSet(static_cast<SMotionNoiseSet*>(data), GetInstanceAllocator(system));
}

CMotionNoiseSetTypeInfo* GetMotionNoiseSetTypeInfo() {
    static CMotionNoiseSetTypeInfo s_type;
    return &s_type;
}

} // namespace quon
