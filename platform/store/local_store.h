#pragma once
// The local store: the store platform for a game that runs without a store client. It
// always starts; its language and launch command line come from a small profile file,
// $XDG_DATA_HOME/Brightmoor/IRONVALE SAGA/store/profile.ini, read once by Init:
//
//   language=french
//   launch_command_line=+connect_lobby 1234
//
// A missing file (or a missing line) gives the defaults: "english" and no command line.
// The overlay never opens.
//
//   std::unique_ptr<platform::IStore> store = platform::CreateLocalStore();

#include <filesystem>
#include <memory>

namespace platform {

class IStore;

/// DataHome()/Brightmoor/IRONVALE SAGA/store/profile.ini; empty when there is no data folder.
std::filesystem::path LocalStoreProfilePath();
/// The local store with its profile at LocalStoreProfilePath().
std::unique_ptr<IStore> CreateLocalStore();
/// The local store with its profile at `profileFile` (an empty path: the defaults).
std::unique_ptr<IStore> CreateLocalStore(std::filesystem::path profileFile);

} // namespace platform
