#pragma once
// Whole-file reads of small user files and their atomic replacement. Injected write failures
// (file_faults.h) also fail WriteFileAtomically, half-way through its temporary file.
//
// User data (settings, profiles) is never rewritten in place: the new contents go to a
// temporary file in the same folder, are flushed to the disk and renamed over the old
// file, so a crash or a full disk leaves either the old or the new file, never a torn one.
//
//   std::string text;
//   if (platform::ReadSmallFile(path, text, 1 << 20) == platform::FileReadStatus::Ok) ...
//   platform::WriteFileAtomically(path, text);

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

/// Outcome of ReadSmallFile.
enum class FileReadStatus {
    Ok,        ///< the whole file is in the output
    Missing,   ///< there is no such file
    TooLarge,  ///< the file is larger than the limit; nothing was read
    Failed,    ///< it exists but cannot be read (a folder, no permission, an I/O error)
};

/// Reads the whole file into `out` when it holds at most `maxBytes` bytes.
FileReadStatus ReadSmallFile(const std::filesystem::path& file, std::string& out, size_t maxBytes);

/// Replaces `file` with `bytes` atomically, creating its folder when missing. False (and the
/// old file untouched, no temporary file left) when any step fails.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes);

} // namespace platform
