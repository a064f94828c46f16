// CRC-32 by table lookup, sixteen bytes per loop turn ("slicing by 16") and the tail byte
// by byte. Table 0 is the standard byte table of the reflected polynomial; table k gives
// the effect of a byte followed by k zero bytes, so sixteen lookups advance the register
// over sixteen bytes at once. The result is the same as the plain byte-at-a-time loop.

#include "engine/core/base/crc32.h"

#include "engine/core/base/byte_reader.h"

#include <array>

namespace jxgl {

namespace {

constexpr std::uint32_t kPolynomial = 0xEDB88320u;
constexpr int kSliceCount = 16;

using CrcTables = std::array<std::array<std::uint32_t, 256>, kSliceCount>;

constexpr CrcTables MakeTables() {
    CrcTables tables{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit) {
            c = (c & 1u) != 0 ? (c >> 1) ^ kPolynomial : c >> 1;
        }
        tables[0][n] = c;
    }
    for (int k = 1; k < kSliceCount; ++k) {
        for (std::uint32_t n = 0; n < 256; ++n) {
            const std::uint32_t prior = tables[k - 1][n];
            tables[k][n] = (prior >> 8) ^ tables[0][prior & 0xFFu];
        }
    }
    return tables;
}

constexpr CrcTables kTables = MakeTables();

static_assert(kTables[0][1] == 0x77073096u && kTables[0][255] == 0x2D02EF8Du,
              "byte table of the reflected IEEE polynomial");

inline std::uint32_t Fold32(std::uint32_t word, int table) {
    return kTables[table][word & 0xFFu] ^ kTables[table - 1][(word >> 8) & 0xFFu] ^
           kTables[table - 2][(word >> 16) & 0xFFu] ^ kTables[table - 3][word >> 24];
}

} // namespace

std::uint32_t ComputeCrc32(const void* data, std::size_t length, std::uint32_t previousCrc) {
    if (data == nullptr || length == 0) {
        return previousCrc;
    }
    const auto* p = static_cast<const unsigned char*>(data);
    std::uint32_t crc = ~previousCrc;
    while (length >= 16) {
        const std::uint32_t a = LoadU32(p) ^ crc;
        crc = Fold32(a, 15) ^ Fold32(LoadU32(p + 4), 11) ^ Fold32(LoadU32(p + 8), 7) ^
              Fold32(LoadU32(p + 12), 3);
        p += 16;
        length -= 16;
    }
    while (length-- > 0) {
        crc = kTables[0][(crc ^ *p++) & 0xFFu] ^ (crc >> 8);
    }
    return ~crc;
}

} // namespace jxgl
