// Writers of the small model-side files.

#include "tools/model/model_side_writers.h"

#include "engine/scene/model/side/model_curves.h"
#include "tools/base/binary_writer.h"

#include <cstring>

namespace tools {

namespace model_side_writers {
std::uint32_t Bits(float f) {
    std::uint32_t b = 0;
    std::memcpy(&b, &f, 4);
    return b;
}
// The f32 exponent rebased to `bits` of exponent (0 for values below the range).
std::uint32_t Rebased(std::uint32_t b, std::uint32_t maxExponent) {
    const std::uint32_t e = (b >> 23) & 0xFFu;
    if (e <= 112) return 0;
    return e - 112 > maxExponent ? maxExponent : e - 112;
}
} // namespace model_side_writers

std::vector<std::uint8_t> WriteTod2(const std::vector<std::vector<std::uint8_t>>& entries, std::uint32_t base) {
    BinaryWriter w;
    std::uint32_t units = 0;
    for (const auto& e : entries) units += std::uint32_t(e.size());
    w.U32(0x32444F54u);
    w.U32(0x33353030u);
    w.U32(base + units);
    w.U32(base);
    for (int i = 0; i < 3; ++i) w.U32(0);
    w.U32(std::uint32_t(entries.size()));
    std::uint32_t at = base;
    for (const auto& e : entries) {
        w.U32(at);
        at += std::uint32_t(e.size());
    }
    w.Align(16);
    for (const auto& e : entries) {
        for (std::uint8_t v : e) {
            for (int b = 0; b < 16; ++b) w.U8(v);
        }
    }
    return w.Data();
}

std::vector<std::uint8_t> WritePac0(const std::array<std::uint16_t, 3>& counts, std::uint16_t frameRateCode) {
    BinaryWriter w;
    w.U32(0x30434150u);
    w.U32(0x30305F32u);
    for (int i = 0; i < 5; ++i) w.U32(0);
    for (std::uint16_t c : counts) w.U16(c);
    w.U16(frameRateCode);
    for (std::uint32_t g = 0; g < 3; ++g) {
        for (std::uint32_t r = 0; r < counts[g]; ++r) {
            w.U8(std::uint8_t(g));
            w.U8(std::uint8_t(r));
            w.U8(0xEE);
        }
    }
    for (int i = 0; i < 32; ++i) w.U8(0);
    return w.Data();
}

std::vector<std::uint8_t> WriteRbf(const char* version, const std::vector<std::vector<RbfRecord>>& groups,
                                   std::uint32_t recordBytes) {
    BinaryWriter w;
    w.U32(0x5F464252u);  // "RBF_"
    w.U32((std::uint32_t(std::uint8_t(version[0])) << 24) | (std::uint32_t(std::uint8_t(version[1])) << 16) |
          (std::uint32_t(std::uint8_t(version[2])) << 8) | std::uint32_t(std::uint8_t(version[3])));
    w.U32(0);
    w.U32(std::uint32_t(groups.size()));
    for (const auto& g : groups) {
        w.U32(std::uint32_t(g.size()));
        w.U32(recordBytes);
        for (const RbfRecord& r : g) {
            w.U32(r.kind);
            w.U32(r.driverId);
            for (std::uint32_t i = 8; i < recordBytes; ++i) w.U8(0);
        }
    }
    return w.Data();
}

std::uint16_t FloatToHalfBits(float value) {
    const std::uint32_t b = model_side_writers::Bits(value);
    const std::uint32_t e = model_side_writers::Rebased(b, 31);
    return std::uint16_t(((b >> 31) << 15) | (e << 10) | (e != 0 ? (b >> 13) & 0x3FFu : 0u));
}

std::uint8_t FloatToFloat8Bits(float value) {
    const std::uint32_t b = model_side_writers::Bits(value);
    const std::uint32_t e = model_side_writers::Rebased(b, 31);
    return std::uint8_t(((b >> 31) << 7) | (e << 2) | (e != 0 ? (b >> 21) & 0x3u : 0u));
}

std::vector<std::uint8_t> EncodeCosineCurve(const std::vector<float>& coefficients, float quality) {
    const jxgl::CosineSplit s = jxgl::SplitCosineCurve(std::uint32_t(coefficients.size()), quality);
    BinaryWriter w;
    for (std::uint32_t i = 0; i < s.f8End; ++i) {
        if (i < s.count32) {
            w.F32(coefficients[i]);
        } else if (i < s.f16End) {
            w.U16(FloatToHalfBits(coefficients[i]));
        } else {
            w.U8(FloatToFloat8Bits(coefficients[i]));
        }
    }
    return w.Data();
}

} // namespace tools
