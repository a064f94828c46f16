#pragma once
// CMaterialFeatureRegistry: the material feature registry the engine set-up fills, by name and
// in order, with every feature the shaders may use. Registering a name a second time has no
// further effect. The feature system's shared table is sized once the core features are in.
//
//   CMaterialFeatureRegistry* registry = CMaterialFeatureRegistry::Create(allocator);
//   registry->Register("AmbientOcc");
//   registry->SetSharedTableSize(256);
//   registry->Destroy();

#include "engine/core/memory/memory_allocator.h"

#include <cstdint>
#include <string_view>

namespace jxgl {

class CMaterialFeatureRegistry {
public:
    /// Most features the registry holds.
    static constexpr uint32_t kCapacity = 256;

    /// A registry from `allocator`; null when the allocation fails.
    static CMaterialFeatureRegistry* Create(IMemoryAllocator* allocator);
    /// Destroys the registry and gives its memory back.
    void Destroy();

    /// Adds a feature by name; false (nothing changed) for a name already registered, an empty
    /// name or a full registry.
    bool Register(std::string_view name);
    /// The index of a registered name, or -1.
    int32_t Find(std::string_view name) const;
    uint32_t Count() const { return m_count; }
    /// Name of feature `index` (empty outside the registry).
    std::string_view Name(uint32_t index) const { return index < m_count ? m_names[index] : std::string_view(); }
    /// Entries of the feature system's shared table (0 releases it).
    void SetSharedTableSize(uint32_t entries) { m_sharedTableSize = entries; }
    uint32_t SharedTableSize() const { return m_sharedTableSize; }

private:
    explicit CMaterialFeatureRegistry(IMemoryAllocator* allocator) : m_allocator(allocator) {}

    IMemoryAllocator* m_allocator;
    std::string_view m_names[kCapacity] = {};  // names are static texts of the callers
    uint32_t m_count = 0;
    uint32_t m_sharedTableSize = 0;
};

} // namespace jxgl
