#pragma once
// Small stateless routines of the screen-layout runtime: rounding, the pane name hash and
// conversions between screen pixels, layout coordinates and depth values.

#include <cstdint>
#include <string_view>

namespace jxgl {
class CCamera;
}

namespace jxgl::scl {

/// A 2D point in layout or pixel units.
struct SLayoutPoint {
    float x = 0.0f;
    float y = 0.0f;
};

/// A viewport's depth mapping: projected depth d becomes d * depthScale + depthOffset.
struct SLayoutViewportDepth {
    float depthScale = 1.0f;
    float depthOffset = 0.0f;
};

/// x - 0.5 truncated toward zero for negative x, else x + 0.5 truncated.
float RoundHalfAway(float x);

/// The engine's 32-bit name hash (the same as the type path hash); a pane's id is the hash
/// of its name. The empty name hashes to 0.
uint32_t HashLayoutName(std::string_view name);

/// From a pixel position (top left, y down) to a layout position (centre, y up) on a screen
/// of width by height; the halves are truncated to integers first.
SLayoutPoint ToCentredCoordinates(int32_t width, int32_t height, SLayoutPoint point);

/// The projected depth of (x, y, z) through the row-major matrix m, mapped into the
/// viewport's depth range.
float ProjectDepth(const float point[3], const float m[4][4], const SLayoutViewportDepth& viewport);

/// The depth-buffer value of layout depth z for `camera`: orthographic z * k + eye depth;
/// perspective f * (d - n) / ((f - n) * d) with d = eye depth - z.
float LayoutDepthToBufferDepth(float z, const CCamera& camera);

} // namespace jxgl::scl
