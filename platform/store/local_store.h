#pragma once
// The local store: the store platform for a game that runs without a store client. It
// always starts; its language and launch command line come from a small profile file,
// $XDG_DATA_HOME/Brightmoor/IRONVALE SAGA/store/profile.ini, read once by Init:
//
//   language=french
//   launch_command_line=+connect_lobby 1234
//
// A missing file (or a missing line) gives the defaults: "english" and no command line.
// The overlay never opens. The user's identity is a random non-zero 64-bit number made on
// the first start and kept in "user_id" beside the profile (16 hex digits, written atomically).
//
//   std::unique_ptr<platform::IStore> store = platform::CreateLocalStore();

#include <cstdint>
#include <filesystem>
#include <memory>

namespace platform {

class IStore;

/// DataHome()/Brightmoor/IRONVALE SAGA/store/profile.ini; empty when there is no data folder.
std::filesystem::path LocalStoreProfilePath();
/// Reads the identity kept in `file`, or makes one and keeps it there; 0 only when no
/// identity can be read or kept (then a new one is made on every start).
std::uint64_t LoadOrCreateLocalUserId(const std::filesystem::path& file);
/// The local store with its profile at LocalStoreProfilePath().
std::unique_ptr<IStore> CreateLocalStore();
/// The local store with its profile at `profileFile` (an empty path: the defaults).
std::unique_ptr<IStore> CreateLocalStore(std::filesystem::path profileFile);

} // namespace platform
