#pragma once
// The UI's layouts as the game loads them: a layout database resource (name hash 0x208BE13A)
// with one "StaticScreenLayout" object per layout id naming its layout file, one "JSCLFile"
// resource per layout (the registry's layout file, ui_layout_writer.h), and the screen-layout
// resource hash table (table 12) that maps a layout id to its object.
//
//   tools::PackageSpec package;
//   tools::AddUILayoutResources(package, ids, tools::UILayoutDatabase(ids, quon::kEmptyTypeHash));
//   tables.Set(12, tools::UILayoutHashTable(tools::AllUILayoutIds()));
//
// Names: object "ScreenLayout_0028", file "ScreenLayout_0028.jscl" (their type path hashes).

#include "tools/base/object_database_writer.h"
#include "tools/base/resource_package_writer.h"
#include "tools/ui/ui_layout_writer.h"

#include <cstdint>
#include <vector>

namespace tools {

/// Name hash of the layout object of an id.
uint32_t UILayoutObjectName(uint32_t layoutId);
/// Name hash of the layout file resource of an id.
uint32_t UILayoutFileName(uint32_t layoutId);
/// Every layout id, 0..1077.
std::vector<uint32_t> AllUILayoutIds();

/// Run-time room the layout objects ask for beyond their files' textures and panes.
inline constexpr uint32_t kUILayoutAdditionalTextures = 8;
inline constexpr uint32_t kUILayoutAdditionalPanes = 8;

/// The layout database: a "StaticScreenLayout" object per listed id naming its layout file and
/// the run-time room of its layout, and the shared off-screen object (0xE0D0BB40) of type
/// `sharedOffScreenType` unless that is 0.
ObjectDatabaseSpec UILayoutDatabase(const std::vector<uint32_t>& layoutIds, uint32_t sharedOffScreenType,
                                    uint32_t additionalTextures = kUILayoutAdditionalTextures,
                                    uint32_t additionalPanes = kUILayoutAdditionalPanes);
/// Adds the layout database resource (0x208BE13A) and the listed ids' layout files, whose
/// animations run `animationFrames`, to `package`.
void AddUILayoutResources(PackageSpec& package, const std::vector<uint32_t>& layoutIds, const ObjectDatabaseSpec& database,
                          uint32_t animationFrames = kUILayoutAnimationFrames);
/// Table 12's image: 1078 rows of u32, the object name for the listed ids and 0 elsewhere.
std::vector<uint8_t> UILayoutHashTable(const std::vector<uint32_t>& layoutIds);

} // namespace tools
