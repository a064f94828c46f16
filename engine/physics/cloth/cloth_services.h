#pragma once
// The cloth services: a process-wide working area that cloth simulation takes its per-frame
// memory from, shared by every user that set it up. The engine set-up asks for 0x10000 bytes
// from the main allocator; each SetUpClothServices adds a use, each ShutDownClothServices
// drops one, and the area is freed with the last.
//
//   if (!jxgl::SetUpClothServices(allocator, 0x10000)) return nullptr;
//   ...
//   jxgl::ShutDownClothServices();
//
// Main thread only (engine set-up and teardown).

#include "engine/core/memory/memory_allocator.h"

#include <cstdint>

namespace jxgl {

/// Adds a use; the first makes the `bytes`-byte working area from `allocator`. False when the
/// area cannot be had (no use is added).
bool SetUpClothServices(IMemoryAllocator* allocator, uint64_t bytes);
/// Drops a use; the last frees the working area. Nothing without a use.
void ShutDownClothServices();
/// Uses of the services (0: not set up).
uint32_t ClothServicesUseCount();
/// Bytes of the working area (0 when not set up).
uint64_t ClothWorkingAreaSize();

} // namespace jxgl
