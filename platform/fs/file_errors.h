#pragma once
// Error numbers of the file layer and their mapping to the engine file system's result codes.
//
// Every call of the file layer answers a Windows error number (0 for success): the engine
// compares against those values, so they keep their Windows numbers. errno values are turned
// into them at the system call; the engine file system then maps them to its own negative
// result codes with MapOsError.
//
//   uint32_t error = platform::fs::OpenFile(path, platform::fs::kAccessRead, ..., &file);
//   if (error != 0) return platform::fs::MapOsError(error);   // -26 for a missing file

#include <cstdint>

namespace platform::fs {

inline constexpr std::uint32_t ERROR_SUCCESS = 0;
inline constexpr std::uint32_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr std::uint32_t ERROR_PATH_NOT_FOUND = 3;
inline constexpr std::uint32_t ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr std::uint32_t ERROR_ACCESS_DENIED = 5;
inline constexpr std::uint32_t ERROR_INVALID_HANDLE = 6;
inline constexpr std::uint32_t ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr std::uint32_t ERROR_INVALID_DRIVE = 15;
inline constexpr std::uint32_t ERROR_NO_MORE_FILES = 18;
inline constexpr std::uint32_t ERROR_WRITE_FAULT = 29;
inline constexpr std::uint32_t ERROR_READ_FAULT = 30;
inline constexpr std::uint32_t ERROR_GEN_FAILURE = 31;
inline constexpr std::uint32_t ERROR_SHARING_VIOLATION = 32;
inline constexpr std::uint32_t ERROR_BAD_NETPATH = 53;
inline constexpr std::uint32_t ERROR_INVALID_PARAMETER = 87;
inline constexpr std::uint32_t ERROR_DISK_FULL = 112;
inline constexpr std::uint32_t ERROR_INVALID_NAME = 123;
inline constexpr std::uint32_t ERROR_DIR_NOT_EMPTY = 145;
inline constexpr std::uint32_t ERROR_BAD_ARGUMENTS = 160;
inline constexpr std::uint32_t ERROR_BUSY = 170;
inline constexpr std::uint32_t ERROR_ALREADY_EXISTS = 183;
inline constexpr std::uint32_t ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr std::uint32_t ERROR_IO_DEVICE = 1117;

/// The Windows error number for an errno value (ERROR_GEN_FAILURE for ones without a match).
std::uint32_t ErrorFromErrno(int error);

/// The engine file system's result code for a Windows error number: 0 to 0, 2 (file not
/// found) to -26, 18 (no more files) to -24, 160 (bad arguments) to -1, 183 (already exists)
/// to -34, every other number to -28.
std::int32_t MapOsError(std::uint32_t error);

} // namespace platform::fs
