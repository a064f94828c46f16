#pragma once
// Writing data sets: files written whole (a temporary file renamed into place), and the
// built-in demo data set that `make run` plays.
//
//   tools::WriteDemoDataSet("build/demo");   // then run the program inside that folder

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

/// The built-in demo data set: the folders the program expects ("./asset/release",
/// "./movie", "./dlc_data"), the start-up data in "./asset/release" (startup_data_writer.h)
/// and the program's configuration for a headless run.
void WriteDemoDataSet(const std::filesystem::path& folder);

} // namespace tools
