#pragma once
// The PAC0 capture file: a 36-byte header {magic "PAC0", version "2_00", ..., u16 counts A,
// B and C at 28, 30, 32, u16 frame-rate code at 34} and a body of (A + B + C) x 3 + 32 bytes,
// the three groups' 3-byte records back to back. Loading clears the third byte of each
// non-empty group's data; the capture plays at 60 frames a second when the code is 60, else 30.

#include "engine/core/services/resource_base.h"

#include <cstdint>

namespace jxgl {

class IInputStream;
class IMemoryAllocator;

inline constexpr uint32_t kPac0Magic = 0x30434150u;
inline constexpr uint32_t kPac0Version = 0x30305F32u;
inline constexpr uint32_t kPac0HeaderBytes = 36;

/// A loaded PAC0 file: header and body in one block.
class CPac0Capture final : public CResource {
public:
    CPac0Capture(IMemoryAllocator* allocator, const uint8_t* file, uint64_t bytes)
        : m_allocator(allocator), m_file(file), m_bytes(bytes) {}
    /// Records of group 0, 1 or 2.
    uint32_t GroupCount(uint32_t group) const;
    /// The first record of a group (3 bytes each), inside the body.
    const uint8_t* GroupData(uint32_t group) const;
    /// 60 or 30.
    float PlaybackRate() const;
    const uint8_t* GetFile() const { return m_file; }
    uint64_t GetSize() const { return m_bytes; }
    void OnFinalRelease() override;

private:
    IMemoryAllocator* m_allocator;
    const uint8_t* m_file;
    uint64_t m_bytes;
};

/// Loads a PAC0 file; null on a wrong magic or version, a short read or no memory.
CPac0Capture* LoadPac0Capture(IInputStream* stream, IMemoryAllocator* allocator);

} // namespace jxgl
