#pragma once
// The whole-file loader for G1LP files: reads the 64-byte header from a stream, checks it,
// and reads the whole file image into one new block behind a front reserve of the caller's.
//
//   void* block = jxgl::LoadG1LPFile(stream, heap, 16);   // image at block + 16
//   if (block == nullptr) return false;                    // not G1LP, too old, or short
//   ...
//   heap.Free(block);
//
// Header fields used (little-endian; the rest of the 64 bytes belongs to the readers):
//   +0 u32 magic 0x47314C50 (the bytes "PL1G")   +4 u32 version, at least 82
//   +8 u32 total file size in bytes, header included
//
// The size word comes from the file, so it is trusted only as far as the stream can back it:
// a size below the header is refused; a memory or file stream that holds fewer bytes than it
// names is refused before anything is allocated; any other stream's block grows (doubling
// from 1 MiB) only as its bytes actually arrive, the old and the new block coexisting for
// the moment of each growth.

#include <cstdint>

namespace jxgl {

class IInputStream;
class IMemoryAllocator;

/// The G1LP magic as a little-endian word.
inline constexpr uint32_t kG1LPMagic = 0x47314C50;
/// The oldest G1LP version the loader accepts.
inline constexpr uint32_t kG1LPMinimumVersion = 82;
/// Bytes of the G1LP header.
inline constexpr uint32_t kG1LPHeaderSize = 64;

/// The start of a new 16-byte aligned block (tag {28, 0}) of `reserve` + total size bytes
/// holding the file image from `reserve` on; null when the header is short, not G1LP, older
/// than version 82, names a size below 64, or the stream ends early (nothing stays allocated).
void* LoadG1LPFile(IInputStream& stream, IMemoryAllocator& allocator, uint64_t reserve);

} // namespace jxgl

using jxgl::LoadG1LPFile;
