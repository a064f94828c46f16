#pragma once
// The small model-side files for fixtures: TOD2 tables, PAC0 captures, RBF data, and the
// coefficient bytes of compressed cosine curves.
//
//   std::vector<uint8_t> tod2 = tools::WriteTod2({{1, 2}, {3}}, 4);   // two entries
//   std::vector<uint8_t> curve = tools::EncodeCosineCurve(coefficients, 0.7f);

#include <array>
#include <cstdint>
#include <vector>

namespace tools {

/// A TOD2 file whose entries hold the given 16-byte units (each unit filled with its value),
/// laid out one after another from `base`.
std::vector<std::uint8_t> WriteTod2(const std::vector<std::vector<std::uint8_t>>& entries, std::uint32_t base);

/// A PAC0 file with groups of the given record counts (record r of group g is {g, r, 0xEE})
/// and frame-rate code.
std::vector<std::uint8_t> WritePac0(const std::array<std::uint16_t, 3>& counts, std::uint16_t frameRateCode);

/// One RBF record: kind, driver id, then `extra` bytes.
struct RbfRecord {
    std::uint32_t kind = 0;
    std::uint32_t driverId = 0;
};
/// An RBF file of the given version digits ("0001") with groups of records of `recordBytes`.
std::vector<std::uint8_t> WriteRbf(const char* version, const std::vector<std::vector<RbfRecord>>& groups,
                                   std::uint32_t recordBytes = 16);

/// The stored bytes of a cosine curve at quality q: f32, f16 and f8 coefficients by the
/// engine's split (values rounded toward zero to the smaller forms).
std::vector<std::uint8_t> EncodeCosineCurve(const std::vector<float>& coefficients, float quality);
/// The 16-bit and 8-bit forms the engine decodes (exponent rebased by 112, mantissa cut).
std::uint16_t FloatToHalfBits(float value);
std::uint8_t FloatToFloat8Bits(float value);

} // namespace tools
