#pragma once
// The built-in demo data set that `make run` plays, written by `ironvale_databuild demo`.
//
//   tools::WriteDemoDataSet("build/demo");   // then run the program inside that folder

#include <filesystem>

namespace tools {

/// The built-in demo data set: the folders the program expects ("./asset/release",
/// "./movie", "./dlc_data"), the start-up data in "./asset/release" (startup_data_writer.h)
/// and the program's configuration for a headless run.
void WriteDemoDataSet(const std::filesystem::path& folder);

} // namespace tools
