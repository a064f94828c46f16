// Rounding, name hashing and coordinate and depth conversions of the screen-layout runtime.

#include "engine/scl/math/layout_math.h"

#include "engine/core/object/type_path_hash.h"
#include "engine/scene/camera/camera.h"

#include <cmath>

namespace jxgl::scl {

float RoundHalfAway(float x) {
    return x < 0.0f ? std::trunc(x - 0.5f) : std::trunc(x + 0.5f);
}

uint32_t HashLayoutName(std::string_view name) { return quon::TypePathHash(name); }

SLayoutPoint ToCentredCoordinates(int32_t width, int32_t height, SLayoutPoint point) {
    const float halfWidth = std::trunc(static_cast<float>(width) * 0.5f);
    const float halfHeight = std::trunc(static_cast<float>(height) * 0.5f);
    return {point.x - halfWidth, halfHeight - point.y};
}

float ProjectDepth(const float p[3], const float m[4][4], const SLayoutViewportDepth& viewport) {
    const float z = p[0] * m[0][2] + p[1] * m[1][2] + p[2] * m[2][2] + m[3][2];
    const float w = p[0] * m[0][3] + p[1] * m[1][3] + p[2] * m[2][3] + m[3][3];
    return z / w * viewport.depthScale + viewport.depthOffset;
}

float LayoutDepthToBufferDepth(float z, const CCamera& camera) {
    if (camera.IsOrthographic()) return z * camera.m_orthoDepthScale + camera.m_eyeDepth;
    const float n = camera.m_near;
    const float f = camera.m_far;
    const float d = camera.m_eyeDepth - z;
    return f * (d - n) / ((f - n) * d);
}

} // namespace jxgl::scl
