#pragma once
// Small value types and angle rules shared by the act modules: the 4-float vector the modules
// pass positions, directions and colours in, the "no angle set" marker and AngleTo.

#include <cstdint>

/// Four floats (x, y, z, w); positions carry w = 1, directions w = 0.
struct alignas(16) SActVec4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

/// An angle of 2 pi marks "no angle set" wherever the modules store angles.
inline constexpr float kActAngleUnset = 6.2831855f;
/// pi as the act layer wraps angles with it.
inline constexpr float kActPi = 3.14159265f;

/// Whether a stored angle counts as unset (within 6.2831736 .. 6.2831974).
inline bool IsActAngleUnset(float angle) { return angle >= 6.2831736f && angle <= 6.2831974f; }

/// `angle` wrapped into (-pi, pi].
float WrapActAngle(float angle);

/// atan2 of (to.x - from.x, to.z - from.z), wrapped into (-pi, pi]: the yaw from `from` to `to`
/// (yaw 0 looks along +z). 0 from a point to itself.
float AngleTo(const SActVec4& from, const SActVec4& to);

/// Constant vectors the module defaults answer pointers to.
extern const SActVec4 kActHomePoint;  ///< (0, 0, 0, 1)
extern const SActVec4 kActZero;       ///< (0, 0, 0, 0)
extern const SActVec4 kActUnitScale;  ///< (1, 1, 1, 1)
extern const SActVec4 kActUp;         ///< (0, 1, 0, 0)
/// The identity 4x4 matrix, rows of four floats.
extern const float kActIdentity[16];
