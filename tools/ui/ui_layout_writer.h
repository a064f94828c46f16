#pragma once
// UI layout files from the layout registry source: for a registered layout id, a screen-layout
// file whose panes, animations and layout textures carry exactly the names the registry lists
// for that id (the game's UI code addresses them by index), so tests and the demo data get
// layouts that match the registry by construction.
//
//   std::vector<uint8_t> file = tools::BuildUILayoutFile(28);   // the morale gauge layout
//
// Pane 0 is the root; every further pane is a plain child of it. Animations run 30 frames
// unless the caller asks for another length.

#include "tools/scl/layout_document_writer.h"

#include <cstdint>
#include <vector>

namespace tools {

/// Frames every animation of a builder layout runs unless the caller asks otherwise.
inline constexpr uint32_t kUILayoutAnimationFrames = 30;

/// The document of layout `layoutId` (an empty document for an id the source does not list).
LayoutDocument UILayoutDocument(uint32_t layoutId, uint32_t animationFrames = kUILayoutAnimationFrames);
/// Its file bytes (the header block's first word holds the file's size).
std::vector<uint8_t> BuildUILayoutFile(uint32_t layoutId, uint32_t animationFrames = kUILayoutAnimationFrames);
/// The pane kind the builder writes for a registry pane name: picture panes (1) for still
/// pictures (names that start with "stl_" or hold "_stl_"), icons ("icon_") and menu captions
/// drawn as pictures ("text_menu_"), text panes (2) for other names that start with "Text" or
/// "text", null panes (0) otherwise. The layout's package pictures are written after its own
/// textures.
uint8_t UILayoutPaneKind(const char* name);

} // namespace tools
