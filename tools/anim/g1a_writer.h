#pragma once
// G1A animation files for fixtures: the 48-byte header and the spline channel table, each
// curve fitted with cubic segments through its keys (Hermite, slopes from the neighbouring
// keys). Damaged variants come from editing the bytes afterwards.
//
//   tools::G1ACurveKeys x{{0.5f, 1.0f}, {0.0f, 2.0f}};          // times, values
//   tools::G1AChannel channel{3, 4, {qx, qy, qz, qw, tx, ty, tz}};  // joint 3, kind 4
//   std::vector<uint8_t> file = tools::WriteG1A({channel}, 1.0f, 0, 0);

#include <cstdint>
#include <vector>

namespace tools {

/// Keys of one curve: ascending times (seconds, the first above 0) and their values. The
/// curve starts at time 0 with the first value.
struct G1ACurveKeys {
    std::vector<float> times;
    std::vector<float> values;
    /// When not empty: the segment coefficients (a, b, c, d each) written as they are, with
    /// `times` as the segment end times (no fitting; `values` unused).
    std::vector<float> rawSegments = {};
};

/// One channel: its joint id, its kind (2, 4, 5, 6, 8, 101, 102 or 401) and one curve per
/// component the kind lays out.
struct G1AChannel {
    std::uint32_t jointId = 0;
    std::int32_t kind = 2;
    std::vector<G1ACurveKeys> curves;
};

/// Curves a channel kind carries (0 for an unknown kind).
std::uint32_t G1ACurveCount(std::int32_t kind);

/// The cubic segment coefficients (a, b, c, d per segment) fitted through the keys; the
/// value at u in [0, 1] of segment s is ((a u + b) u + c) u + d.
std::vector<float> FitG1ACubicSegments(const G1ACurveKeys& keys);

/// A whole G1A file. `header12` is bytes 12..15 (byte 13 bit 6 root motion, byte 15 the
/// shape set id); `version` one of 2..5.
std::vector<std::uint8_t> WriteG1A(const std::vector<G1AChannel>& channels, float duration, std::uint32_t header12,
                                   std::uint32_t version = 5, std::uint16_t jointRange = 0);

} // namespace tools
