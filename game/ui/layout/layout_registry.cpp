// The layout registry (layout_registry.h).

#include "game/ui/layout/layout_registry.h"

#include "game/memory/app_memory_allocator.h"
#include "game/ui/layout/layout_registry_source.h"
#include "game/ui/layout/ui_text.h"

namespace layout_registry {

SLayoutRegistryEntry g_entries[kLayoutIdCount];
const SLayoutRegistryEntry kUnregistered;

void FreeList(SLayoutNameList& list) {
    if (list.entries != nullptr) GetAppHeap(4).Free(const_cast<const char**>(list.entries));
    list = SLayoutNameList{};
}

void ResetEntry(SLayoutRegistryEntry& entry) {
    FreeList(entry.panes);
    FreeList(entry.animations);
    FreeList(entry.layoutTextures);
    FreeList(entry.packageTextures);
    entry = SLayoutRegistryEntry{};
}

// A list holding a copy of the name pointers (capacity max(count, 1)); false when the UI heap
// cannot serve it.
bool MakeList(SLayoutNameList& list, const char* const* names, uint32_t count) {
    const uint32_t capacity = count > 0 ? count : 1;
    auto* entries = static_cast<const char**>(
        GetAppHeap(4).AllocateZeroed(uint64_t{capacity} * sizeof(const char*), SAllocTag{kGameRequester, 0, nullptr}));
    if (entries == nullptr) return false;
    for (uint32_t i = 0; i < count; ++i) entries[i] = names[i];
    list.entries = entries;
    list.count = count;
    list.capacity = capacity;
    return true;
}

} // namespace layout_registry

using namespace layout_registry;

bool BuildLayoutRegistry() {
    FreeLayoutRegistry();
    const bool altTextLanguage = IsAltTextLanguage();
    bool built = true;
    for (const SLayoutRegistrySource& source : kLayoutRegistrySource) {
        if (source.altTextOnly && !altTextLanguage) continue;
        built = RegisterLayout(source.id, source.panes.data(), uint32_t(source.panes.size()), source.animations.data(),
                               uint32_t(source.animations.size()), source.layoutTextures.data(),
                               uint32_t(source.layoutTextures.size()), source.packageTextures.data(),
                               uint32_t(source.packageTextures.size()), source.instanceLimit) &&
                built;
        SetLayoutDefaultAnimations(source.id, source.defaultAnimations);
    }
    return built;
}

bool RegisterLayout(uint32_t id, const char* const* paneNames, uint32_t paneCount, const char* const* animationNames,
                    uint32_t animationCount, const char* const* layoutTextureNames, uint32_t layoutTextureCount,
                    const char* const* packageTextureNames, uint32_t packageTextureCount, int32_t instanceLimit) {
    if (id >= kLayoutIdCount) return false;
    SLayoutRegistryEntry& entry = g_entries[id];
    ResetEntry(entry);
    if (!MakeList(entry.panes, paneNames, paneCount) || !MakeList(entry.animations, animationNames, animationCount) ||
        !MakeList(entry.layoutTextures, layoutTextureNames, layoutTextureCount) ||
        !MakeList(entry.packageTextures, packageTextureNames, packageTextureCount)) {
        ResetEntry(entry);
        return false;
    }
    entry.instanceLimit = instanceLimit;
    return true;
}

void SetLayoutDefaultAnimations(uint32_t id, const int32_t animations[3]) {
    if (id >= kLayoutIdCount) return;
    for (uint32_t i = 0; i < 3; ++i) g_entries[id].defaultAnimations[i] = animations[i];
}

void FreeLayoutRegistry() {
    for (SLayoutRegistryEntry& entry : g_entries) ResetEntry(entry);
}

const SLayoutRegistryEntry& GetLayoutRegistryEntry(uint32_t id) { return id < kLayoutIdCount ? g_entries[id] : kUnregistered; }
