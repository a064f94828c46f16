#pragma once
// Prints a screen-layout file as the engine builds it: version, textures, the pane tree with
// kinds, sizes and bindings, groups and animation definitions. Used by `ironvale_databuild
// layout <file>`; also writes a sample file of any version band.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tools {

/// Builds `file` into a layout and prints it to `out`; false (with a line saying why) when the
/// file is refused.
bool PrintLayoutFile(const std::vector<uint8_t>& file, std::FILE* out);

/// A small layout file of every feature (textures, a picture with a map, a text pane, a
/// frame pane, a group, a definition with an event, a curve) in the layout of `version`.
std::vector<uint8_t> SampleLayoutFile(const std::string& version);

} // namespace tools
