#pragma once
// The G1A animation file reader: checks the 48-byte header, loads the whole file into one
// block from the caller's allocator and wraps it in a reference-counted resource object placed
// directly after the data. The animation data objects read the channel tables inside.
//
//   jxgl::CG1AResource* g1a = jxgl::LoadG1A(&stream, allocator);
//   if (g1a != nullptr) { use(g1a->GetData()); g1a->Release(); }
//
// Header (little-endian): "_A1G"; version "2000".."5000"; u32 size in 16-byte units (at
// least 3: the header alone); bytes 12..15 read by the data objects (byte 13 bit 6 root
// motion, byte 15 the shape set id and value count); f32 duration at 16 (at least
// 1.1920929e-5; stored reduced by that amount); u16 length value at 20; a run-time word at
// 24 (cleared on load); u32 channel-table parameter at 32.

#include "engine/core/services/resource_base.h"

#include <cstdint>

namespace jxgl {

class IInputStream;
class IMemoryAllocator;

/// "_A1G" as a little-endian word.
inline constexpr std::uint32_t kG1AMagic = 0x4731415Fu;
/// "2000" and "5000" as little-endian words: the accepted versions.
inline constexpr std::uint32_t kG1AFirstVersion = 0x30303032u;
inline constexpr std::uint32_t kG1ALastVersion = 0x30303035u;
/// Bytes of the header.
inline constexpr std::uint32_t kG1AHeaderSize = 48;
/// Requester tag of the loaded blocks.
inline constexpr std::uint32_t kG1ARequester = 7;

/// A loaded G1A file: the data block's owner.
class CG1AResource final : public CResource {
public:
    CG1AResource(IMemoryAllocator* allocator, const void* data) : m_allocator(allocator), m_data(data) {}
    /// The whole file (header included), 16-byte aligned.
    const void* GetData() const { return m_data; }
    /// Bytes of the file.
    std::uint64_t GetSize() const;
    /// The stored duration in seconds (already reduced by 1.1920929e-5).
    float GetDuration() const;
    /// Returns the whole block, this object included, to its allocator.
    void OnFinalRelease() override;

private:
    IMemoryAllocator* m_allocator;
    const void* m_data;
};

/// Loads a G1A file; null on a short header, a wrong magic or version, a size field below 3,
/// a duration below 1.1920929e-5, no memory or a short body (the memory is returned then).
/// A null allocator means the engine's default allocator.
CG1AResource* LoadG1A(IInputStream* stream, IMemoryAllocator* allocator);

} // namespace jxgl
