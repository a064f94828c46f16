#pragma once
// The engine's polynomial sine and cosine, used for all rotation work instead of the C
// runtime's. The angle (radians) is reduced by whole turns of 6.2831855 to a quarter turn and
// evaluated with the fifth-order sine or sixth-order cosine series, switching series at
// 0.6683185 (sine) and 0.9083185 (cosine); over the whole circle both stay within 1.3e-5 of
// the true values.
//
//   float s, c;
//   jxgl::SinCosApprox(angle, &s, &c);
//
// An angle of exactly 0 gives exactly 0 and 1. NaN propagates. An infinite angle gives NaN
// for both, and angles beyond 4096 turns are first reduced with one floating-point remainder
// instead of thousands of subtractions, so every call ends.

namespace jxgl {

/// Sine and cosine of `angle` in radians.
void SinCosApprox(float angle, float* sine, float* cosine);
/// Sine of `angle` in radians (the sine half of SinCosApprox).
float SinApprox(float angle);
/// Cosine of `angle` in radians (the cosine half of SinCosApprox).
float CosApprox(float angle);

/// The float constants of the reduction.
inline constexpr float kTwoPi = 6.2831855f;
inline constexpr float kPi = 3.1415927f;
inline constexpr float kHalfPi = 1.5707964f;
/// Degrees to radians, 0.017453292.
inline constexpr float kDegreesToRadians = 0.017453292f;
/// 100 times the single-precision epsilon: the engine's "near zero" / "near one" tolerance.
inline constexpr float kNearZero = 1.1920929e-5f;
/// 10000 times the single-precision epsilon: squared-length and alignment tolerance.
inline constexpr float kNearZeroSquared = 0.0011920929f;

} // namespace jxgl
