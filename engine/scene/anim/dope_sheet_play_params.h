#pragma once
// The play parameters an apply request carries to the dope sheets of a segment. Only the
// flag word is read by the pose application: bit 2 hands the raw time, not the wrapped one,
// to AfterApply.

#include <cstdint>

namespace quon {

/// Flag bit 2 of SDopeSheetPlayParams::flags.
inline constexpr std::uint32_t kPlayParamsRawTime = 0x4u;

/// Play parameters of a dope-sheet pass.
struct SDopeSheetPlayParams {
    std::uint32_t flags = 0;
    float frameRate = 60.0f;
    const void* user = nullptr;
};

} // namespace quon
