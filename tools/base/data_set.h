#pragma once
// Writing data sets: files written whole (a temporary file renamed into place), so a
// reader never meets a half-written file.
//
//   tools::WriteFileWhole(folder / "asset/release/0x1234abcd.file", bytes);

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace tools {

/// Writes a file whole: the bytes go to a temporary file beside it, which then replaces
/// the old one. Folders are created. Throws std::runtime_error on failure.
void WriteFileWhole(const std::filesystem::path& path, std::span<const uint8_t> bytes);
/// Text form of WriteFileWhole.
void WriteTextFile(const std::filesystem::path& path, std::string_view text);

} // namespace tools
