#pragma once
// The layout registry: for each layout id 0..1077 the names of the panes, animations, layout
// textures and package textures that game code addresses by index, how many layout objects a
// load of the layout creates (its instance limit) and its default opening, looping and
// closing animations. Built once at start-up from the registry source
// (layout_registry_source.h), before the layout manager; freed at shutdown.
//
//   BuildLayoutRegistry();                       // after the language is known
//   const SLayoutRegistryEntry& e = GetLayoutRegistryEntry(28);
//   const char* pane = e.panes.Name(3);          // "icon_gauge_morale_castle"
//   FreeLayoutRegistry();
//
// An id that is never registered has empty lists and an instance limit of 1. Main thread
// (start-up and shutdown) only.

#include <cstdint>

/// Number of layout ids.
inline constexpr uint32_t kLayoutIdCount = 1078;

/// One name list: constant texts (the registry source owns them).
struct SLayoutNameList {
    const char* const* entries = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;
    uint32_t flags = 0;
    /// Name i, or null past the count.
    const char* Name(uint32_t i) const { return i < count ? entries[i] : nullptr; }
};

/// One layout id's registry entry.
struct SLayoutRegistryEntry {
    SLayoutNameList panes;
    SLayoutNameList animations;
    SLayoutNameList layoutTextures;
    SLayoutNameList packageTextures;
    int32_t instanceLimit = 1;
    /// Opening, looping and closing animation ids; -1 none.
    int32_t defaultAnimations[3] = {-1, -1, -1};
};

/// Resets every entry and registers every layout of the registry source (ids 231..239 only
/// in an alternate-text language, IsAltTextLanguage); false when a list cannot be allocated.
bool BuildLayoutRegistry();
/// Registers one layout: its four lists (copied pointer arrays of the given names) and
/// instance limit; the default animations become -1. False for an id past 1077 or when a list
/// cannot be allocated (the entry then stays empty).
bool RegisterLayout(uint32_t id, const char* const* paneNames, uint32_t paneCount, const char* const* animationNames,
                    uint32_t animationCount, const char* const* layoutTextureNames, uint32_t layoutTextureCount,
                    const char* const* packageTextureNames, uint32_t packageTextureCount, int32_t instanceLimit);
/// Sets a registered layout's default opening, looping and closing animations (-1 none);
/// nothing for an id past 1077.
void SetLayoutDefaultAnimations(uint32_t id, const int32_t animations[3]);
/// Frees the lists of every entry; every entry is unregistered again.
void FreeLayoutRegistry();
/// The entry of a layout id; an empty, unregistered entry for an id past 1077.
const SLayoutRegistryEntry& GetLayoutRegistryEntry(uint32_t id);
