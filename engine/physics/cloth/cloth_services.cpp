// The cloth services' working area (cloth_services.h).

#include "engine/physics/cloth/cloth_services.h"

namespace jxgl {

namespace cloth_services {

IMemoryAllocator* g_allocator = nullptr;
void* g_area = nullptr;
uint64_t g_bytes = 0;
uint32_t g_uses = 0;

} // namespace cloth_services

using namespace cloth_services;

bool SetUpClothServices(IMemoryAllocator* allocator, uint64_t bytes) {
    if (g_uses == 0) {
        if (allocator == nullptr || bytes == 0) return false;
        g_area = allocator->AllocateAligned(bytes, 16, SAllocTag{12393, 0, nullptr});
        if (g_area == nullptr) return false;
        g_allocator = allocator;
        g_bytes = bytes;
    }
    ++g_uses;
    return true;
}

void ShutDownClothServices() {
    if (g_uses == 0 || --g_uses != 0) return;
    g_allocator->Free(g_area);
    g_area = nullptr;
    g_allocator = nullptr;
    g_bytes = 0;
}

uint32_t ClothServicesUseCount() { return g_uses; }
uint64_t ClothWorkingAreaSize() { return g_bytes; }

} // namespace jxgl
