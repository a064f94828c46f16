#pragma once
// The per-user folders of the XDG base-directory rules: where settings, data and the
// user's documents live. Values are taken from the environment when they are absolute
// paths and fall back to the usual places under $HOME; an empty path means the folder
// cannot be known (no usable HOME), and callers then store nothing.
//
//   std::filesystem::path settings = platform::ConfigHome() / platform::kGameFolder / "registry.ini";

#include <filesystem>

namespace platform {

/// The game's own folder below the config and data folders.
inline constexpr const char* kGameFolder = "Brightmoor/IRONVALE SAGA";

/// $HOME when it is an absolute path; empty otherwise.
std::filesystem::path HomeFolder();
/// $XDG_CONFIG_HOME when absolute, else $HOME/.config.
std::filesystem::path ConfigHome();
/// $XDG_DATA_HOME when absolute, else $HOME/.local/share.
std::filesystem::path DataHome();
/// The user's documents folder: $XDG_DOCUMENTS_DIR, else the XDG_DOCUMENTS_DIR line of
/// ConfigHome()/user-dirs.dirs ($HOME expanded), else $HOME/Documents.
std::filesystem::path DocumentsFolder();

} // namespace platform
