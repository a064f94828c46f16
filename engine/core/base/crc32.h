#pragma once
// CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320, complemented before and after),
// bit for bit the checksum of zlib's crc32. The object system's checked input streams fold
// every block they read into one running value; start with 0 and pass the previous result:
//
//   uint32_t crc = 0;
//   crc = jxgl::ComputeCrc32(first, firstLength, crc);
//   crc = jxgl::ComputeCrc32(second, secondLength, crc);   // same as one call over both
//
// Stateless and safe from any thread.

#include <cstddef>
#include <cstdint>

namespace jxgl {

/// Folds `length` bytes at `data` into `previousCrc` and returns the new CRC. A null
/// `data` or a zero length leaves the value unchanged.
std::uint32_t ComputeCrc32(const void* data, std::size_t length, std::uint32_t previousCrc);

/// The same routine under the name the object system's streams use.
inline std::uint32_t UpdateCrc32(const void* data, std::size_t length, std::uint32_t crc) {
    return ComputeCrc32(data, length, crc);
}

} // namespace jxgl
