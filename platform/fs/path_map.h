#pragma once
// Engine paths to host paths. The engine names files the way the game was written to:
// UTF-16 text with backslashes (forward slashes are accepted too) and a drive name in front,
// either one letter ("C:\game\LINKDATA0.IDX") or a word ("DATA:movie\op.bin"). Each drive
// name is mapped onto a host folder; by default "C:" is the host's root folder, so every
// absolute host path has an engine form. Names compare without regard to case.
//
//   platform::fs::MapDrive(u"D:", "/tmp/disc");               // tests: a drive in a temp folder
//   std::string host;
//   platform::fs::ResolveHostPath(u"d:\\Movie\\OP.bin", host);  // "/tmp/disc/movie/op.bin" when
//                                                              // only that spelling exists
//
// Resolution is lexical first: "." is dropped and ".." never climbs above the drive's folder,
// so no engine path reaches outside the folders that are mapped. When the exact host path
// does not exist, each component is retried without regard to case against the folder's
// real entries; components that still do not match are kept as written (a file about to be
// created keeps the name it was given).
//
// The engine's current directory is kept here too (an engine path; the process's own
// working directory is never changed). Until it is set it is the host's working directory
// in its engine form. Paths beginning with two backslashes (network shares) have no host
// form: they fail with ERROR_BAD_NETPATH.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform::fs {

/// The case folding names compare with: ASCII and the Latin-1 letters to lower case.
char16_t FoldNameCase(char16_t c);

/// Drive types as the engine's drive query reports them (Windows values).
inline constexpr std::uint32_t DRIVE_UNKNOWN = 0;
inline constexpr std::uint32_t DRIVE_NO_ROOT_DIR = 1;
inline constexpr std::uint32_t DRIVE_REMOVABLE = 2;
inline constexpr std::uint32_t DRIVE_FIXED = 3;
inline constexpr std::uint32_t DRIVE_REMOTE = 4;
inline constexpr std::uint32_t DRIVE_CDROM = 5;
inline constexpr std::uint32_t DRIVE_RAMDISK = 6;

/// Longest current directory the engine takes, in UTF-16 units (MAX_PATH).
inline constexpr std::size_t kMaxPath = 260;

/// Maps drive `name` ("C:", "DATA:"; letters, digits and '_' before one ':') onto the host
/// folder `folder` (made absolute), replacing an earlier mapping. False for a bad name or an
/// empty folder.
bool MapDrive(std::u16string_view name, const std::filesystem::path& folder);
/// Removes a drive mapping; false when there was none.
bool UnmapDrive(std::u16string_view name);
/// Back to the start-up state: only "C:" mapped, onto "/", and the current directory unset.
void ResetDriveMap();

/// The drive part of an engine path ("C:" of "c:\x", "DATA:" of "DATA:x"); empty when the
/// path has none (relative, rooted or a network path).
std::u16string_view DrivePart(std::u16string_view path);

/// The type of the drive named at the front of `root` ("C:\", "C:", "DATA:"): DRIVE_FIXED for
/// every mapped drive (all of them live on the host's own disks), DRIVE_NO_ROOT_DIR for an
/// unknown one, DRIVE_REMOTE for a network path.
std::uint32_t GetDriveType(std::u16string_view root);

/// The absolute engine form of `path`: drive, backslashes, no "." or ".." (never above the
/// drive root). Relative paths start at the current directory, rooted ones at its drive.
/// A network path is returned as it is. ERROR_INVALID_NAME for an empty path or a path with
/// a control character or a NUL, ERROR_INVALID_DRIVE when a relative path meets an unset
/// current directory that has no engine form.
std::uint32_t GetFullPathName(std::u16string_view path, std::u16string& out);

/// The host path for an engine path (see the file comment). The errors of GetFullPathName,
/// ERROR_PATH_NOT_FOUND for an unmapped drive and ERROR_BAD_NETPATH for a network path.
std::uint32_t ResolveHostPath(std::u16string_view path, std::string& out);

/// The engine form of a host path: the mapped drive whose folder holds it (the longest
/// folder wins); empty when no drive holds it.
std::u16string EnginePathFromHost(const std::filesystem::path& host);

/// The current directory, an absolute engine path ("C:\home\user\game"; a drive root ends
/// with a backslash: "C:\"). Empty when it is unset and the host's working directory has no
/// engine form.
std::u16string GetCurrentDirectory();
/// Makes `path` (resolved as GetFullPathName does) the current directory; it must name an
/// existing folder. ERROR_PATH_NOT_FOUND / ERROR_DIRECTORY style errors otherwise.
std::uint32_t SetCurrentDirectory(std::u16string_view path);

} // namespace platform::fs
