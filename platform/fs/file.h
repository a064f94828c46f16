#pragma once
// Files by engine path: open, positioned reads and writes, sizes and times, find-first and
// delete. Paths go through the drive map (path_map.h); every call answers a Windows error
// number (file_errors.h), 0 for success.
//
//   platform::fs::OsFile file = platform::fs::kInvalidOsFile;
//   if (platform::fs::OpenFile(u"C:\\game\\LINKDATA0.IDX", platform::fs::kAccessRead,
//                              platform::fs::FileCreation::OpenExisting, file) != 0) return;
//   uint64_t got = 0;
//   platform::fs::ReadFileAt(file, 4096, buffer, sizeof buffer, got);   // got < size only at the end
//   platform::fs::CloseFile(file);
//
// Positioned transfers loop over short system transfers (and interrupted calls): a read
// answers fewer bytes than asked only at the end of the file, a write only with an error.
// Tests make the system calls misbehave through file_faults.h.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::fs {

/// An open file: a host descriptor; kInvalidOsFile when not open.
using OsFile = std::int64_t;
inline constexpr OsFile kInvalidOsFile = -1;

/// Access bits of OpenFile.
inline constexpr std::uint32_t kAccessRead = 1;
inline constexpr std::uint32_t kAccessWrite = 2;

/// What OpenFile does when the file exists or does not.
enum class FileCreation {
    OpenExisting,  ///< the file must exist
    OpenAlways,    ///< open it, or create it empty when missing
    CreateAlways,  ///< create it, or cut an existing one to 0 bytes
};

/// Attribute bit of a folder in FindData::attributes (Windows value).
inline constexpr std::uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
/// Attribute of a plain file (Windows value).
inline constexpr std::uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;

/// File times: 100-ns units since 1601-01-01 UTC, as Windows keeps them.
struct FileTimes {
    std::uint64_t created = 0;     ///< birth time where the file system keeps one, else the
                                   ///< earliest of the change and write times
    std::uint64_t lastAccess = 0;
    std::uint64_t lastWrite = 0;
};

/// A calendar time in the local time zone, to the second.
struct LocalDateTime {
    std::uint16_t year = 1601;
    std::uint8_t month = 1;
    std::uint8_t day = 1;
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    std::uint8_t second = 0;
};

/// One entry found by FindFirstFile.
struct FindData {
    std::uint32_t attributes = 0;  ///< FILE_ATTRIBUTE_DIRECTORY or FILE_ATTRIBUTE_NORMAL
    std::uint64_t size = 0;        ///< bytes (0 for a folder)
    FileTimes times;
    std::u16string name;           ///< the entry's name as the folder spells it
};

/// Opens `path` with `access` (kAccessRead, kAccessWrite or both; ERROR_BAD_ARGUMENTS for
/// none). A folder cannot be opened (ERROR_ACCESS_DENIED).
std::uint32_t OpenFile(std::u16string_view path, std::uint32_t access, FileCreation creation, OsFile& out);
/// Closes a file; kInvalidOsFile is ignored.
void CloseFile(OsFile file);

/// Reads up to `size` bytes at `offset` into `buffer`; `done` gets the bytes read (fewer only
/// at the end of the file). On an error `done` holds the bytes read before it.
std::uint32_t ReadFileAt(OsFile file, std::uint64_t offset, void* buffer, std::uint64_t size, std::uint64_t& done);
/// Writes `size` bytes at `offset`; `done` gets the bytes written (all of them unless an
/// error is answered).
std::uint32_t WriteFileAt(OsFile file, std::uint64_t offset, const void* buffer, std::uint64_t size,
                          std::uint64_t& done);

/// The size of an open file in bytes.
std::uint32_t GetFileSize(OsFile file, std::uint64_t& size);
/// The times of an open file.
std::uint32_t GetFileTimes(OsFile file, FileTimes& times);
/// A file time as local calendar time; false for a time the host cannot convert.
bool FileTimeToLocal(std::uint64_t fileTime, LocalDateTime& out);

/// The first entry matching `path`, whose last component may hold the wildcards '*' and '?'
/// (compared without regard to case). Entries are taken in name order, "." and ".." never
/// match. ERROR_FILE_NOT_FOUND when nothing matches, ERROR_PATH_NOT_FOUND when the folder
/// does not exist.
std::uint32_t FindFirstFile(std::u16string_view path, FindData& out);

/// Deletes a file (not a folder: ERROR_ACCESS_DENIED).
std::uint32_t DeleteFile(std::u16string_view path);

} // namespace platform::fs
