#pragma once
// The height-field builder of the core services: the engine set-up installs the collision
// layer's builder here, and resource loaders that meet height-field data ask for it. The hook
// is process-wide and changes only during set-up and teardown (main thread); readers load it
// atomically.
//
//   jxgl::SetHeightFieldCreator(&CreateHeightFieldObject);      // engine set-up
//   if (auto create = jxgl::GetHeightFieldCreator()) object = create(data, bytes, allocator);

#include <atomic>
#include <cstdint>

namespace jxgl {

class IMemoryAllocator;

/// Builds a height-field object from resource data (`bytes` bytes) with `allocator`; null
/// when the data are refused.
using HeightFieldCreateFunction = void* (*)(const void* data, uint64_t bytes, IMemoryAllocator* allocator);

/// The installed builder (null when none).
inline std::atomic<HeightFieldCreateFunction> g_heightFieldCreator{nullptr};

/// Installs the builder (null removes it).
inline void SetHeightFieldCreator(HeightFieldCreateFunction create) { g_heightFieldCreator.store(create); }
/// The installed builder, or null.
inline HeightFieldCreateFunction GetHeightFieldCreator() { return g_heightFieldCreator.load(); }

} // namespace jxgl
