#pragma once
// Motion noise set files (TypeInfo::Resource::MotionNoiseSet): sets of items with parameter
// keys, loaded into one block. File, little-endian: a 16-byte header (not examined); a
// 16-byte count header whose bytes 8..15 are the set count S, the item total I, the key
// total K and the largest set body B (u16 each); then S sets, each a 6-byte header {id, body
// size, item count} (u16) and its body: items {id u16, key count s8, keys of 10 bytes
// {a s8, kind s8 (always 2), 8 value bytes}}.
//
//   quon::SMotionNoiseSet* set = quon::LoadMotionNoiseSet(stream, allocator);
//   for (uint32_t i = 0; set && i < set->setCount; ++i) { ... set->sets[i].items ... }
//   quon::ReleaseMotionNoiseSet(set, allocator);
//
// A load that reads short, finds a key of another kind, or finds a set body above B or
// more items or keys than the totals fails as a whole.

#include "engine/core/object/type_info.h"

#include <cstdint>

namespace jxgl {
class IInputStream;
class IMemoryAllocator;
}

namespace quon {

inline constexpr std::uint32_t kMotionNoiseSetTypeHash = 0x2A7F3F74u;

struct SMotionNoiseKey {
    std::int32_t a = 0;
    std::int32_t kind = 0;
    std::uint8_t value[8] = {};
};
struct SMotionNoiseItem {
    std::int32_t id = 0;
    std::int32_t keyCount = 0;
    SMotionNoiseKey* keys = nullptr;
};
struct SMotionNoiseSetEntry {
    std::int32_t id = 0;
    std::int32_t itemCount = 0;
    SMotionNoiseItem* items = nullptr;
};
/// The loaded block's head.
struct SMotionNoiseSet {
    SMotionNoiseSetEntry* sets = nullptr;
    std::uint32_t setCount = 0;
};

/// Loads a noise set file; null on any failure (nothing stays allocated).
SMotionNoiseSet* LoadMotionNoiseSet(jxgl::IInputStream& stream, jxgl::IMemoryAllocator* allocator);
/// Frees a loaded set (null ignored).
void ReleaseMotionNoiseSet(SMotionNoiseSet* set, jxgl::IMemoryAllocator* allocator);

/// The resource type.
class CMotionNoiseSetTypeInfo final : public IResourceTypeInfo {
public:
    bool Attach(CQuonSystem* system) override;
    std::uint32_t GetDescriptors(PropertyDescriptor*, std::uint32_t, std::uint32_t) override { return 0; }
    const char** GetName(const char** out) override;
    std::uint32_t GetHash() override { return kMotionNoiseSetTypeHash; }
    std::uint32_t GetParentCount() override { return 1; }
    std::uint32_t GetParentHash(std::uint32_t index) override { return index == 0 ? 0x286AD296u : 0u; }
    void* Load(SResourceLoadRequest* request, jxgl::IInputStream* stream) override;
    void Release(SResourceLoadRequest* request, void* data) override;

private:
    CQuonSystem* m_system = nullptr;
};

/// The singleton.
CMotionNoiseSetTypeInfo* GetMotionNoiseSetTypeInfo();

} // namespace quon
