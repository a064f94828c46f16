#pragma once
// Writes the start-up data the program loads from "./asset/release": the eight resource
// packages, the object databases of the three start-up waves and the scene database (each a
// resource named by its file name's hash), the frame task graph and the render graph the main
// loop runs, and the objects the application holds for the whole run.
//
//   tools::StartupDataOptions options;
//   options.omitDatabase = "Glowfen.quonsingletondb";     // tests: a wave-2 file goes missing
//   tools::WriteStartupData(folder / "asset/release", options);
//
// The frame task graph: begin, the application's frame begin (an application-callback node
// with timing 1), the view callback (timing 0), the commit to the next render, end. The render
// graph has its root only.

#include "tools/base/resource_package_writer.h"
#include "tools/ui/ui_layout_writer.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tools {

struct StartupDataOptions {
    /// A database file left out of the packages (empty: none).
    std::string omitDatabase;
    /// Every UI layout (database, layout files) in the screen-layout package.
    bool withLayouts = false;
    /// Frames every animation of those layouts runs.
    uint32_t layoutAnimationFrames = kUILayoutAnimationFrames;
};

/// The packages' resources: every database, the two graphs; the held objects in the waves'
/// databases, one spec per package in the order of kStartupPackages.
std::vector<PackageSpec> BuildStartupPackages(const StartupDataOptions& options = {});
/// Writes the eight packages into `assetRoot` (created when missing). Throws on failure.
void WriteStartupData(const std::filesystem::path& assetRoot, const StartupDataOptions& options = {});

} // namespace tools
