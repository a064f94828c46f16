#pragma once
// Little-endian words read from byte buffers of any alignment: the one reader every file
// format, stream and record parser of the engine uses for its length words and headers.
//
//   const uint32_t length = jxgl::LoadU32(bytes);        // bytes[0] is the lowest byte
//   const uint64_t offset = jxgl::LoadU64(bytes + 4);

#include <cstdint>

namespace jxgl {

/// The little-endian u32 at `bytes` (4 readable bytes, no alignment needed).
inline std::uint32_t LoadU32(const void* bytes) {
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

/// The little-endian u64 at `bytes` (8 readable bytes, no alignment needed).
inline std::uint64_t LoadU64(const void* bytes) {
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    return std::uint64_t(LoadU32(p)) | std::uint64_t(LoadU32(p + 4)) << 32;
}

} // namespace jxgl
