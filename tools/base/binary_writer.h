#pragma once
// Little-endian byte writer for the data builder: every binary format the engine reads is
// written through it, so a fixture is a few readable lines.
//
//   tools::BinaryWriter w;
//   w.FourCC("_DRK");
//   const size_t sizeAt = w.U32(0);    // placeholder
//   w.Bytes(payload);
//   w.PatchU32(sizeAt, uint32_t(w.Size()));

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tools {

class BinaryWriter {
public:
    /// Each writer answers the offset at which its value starts.
    size_t U8(uint8_t v);
    size_t U16(uint16_t v);
    size_t U32(uint32_t v);
    size_t U64(uint64_t v);
    size_t I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
    size_t F32(float v);
    /// Four characters as stored: the first character in the lowest byte.
    size_t FourCC(std::string_view code);
    size_t Bytes(std::span<const uint8_t> bytes);
    /// Text bytes, with a terminating zero when asked.
    size_t Text(std::string_view text, bool terminate);
    /// Zero bytes up to the next multiple of `alignment` (a power of two).
    size_t Align(size_t alignment);
    /// Overwrites a 32-bit value written before.
    void PatchU32(size_t offset, uint32_t v);

    size_t Size() const { return m_bytes.size(); }
    const std::vector<uint8_t>& Data() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

} // namespace tools
