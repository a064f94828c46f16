#pragma once
// Reading a body whose length a file's header declares, into one block from an engine
// allocator, without trusting the length: the block starts small and doubles only as the
// stream keeps delivering, so a forged length costs at most about twice the bytes really
// there before the short read is found. The finished block holds `head` bytes the caller
// fills, the body, then `tail` bytes.
//
//   uint8_t* block = jxgl::ReadIntoGrowingBlock(stream, allocator, tag, 48, bodyBytes, 32);
//   if (block == nullptr) return nullptr;          // short stream or no memory; nothing kept
//   std::memcpy(block, header, 48);                // the body lies at block + 48

#include "engine/core/memory/alloc_tag.h"

#include <cstdint>

namespace jxgl {

class IInputStream;
class IMemoryAllocator;

/// Bytes of the first block a growing read asks for (besides head and tail).
inline constexpr uint64_t kGrowingReadFirstStep = uint64_t{64} << 10;

/// Reads exactly `length` bytes into a 16-aligned block of `head + length + tail` bytes, the
/// body at `head`; null on a short stream, an overflowing size or no memory (every block
/// returned then). The head and tail are left for the caller.
uint8_t* ReadIntoGrowingBlock(IInputStream* stream, IMemoryAllocator* allocator, const SAllocTag& tag, uint64_t head,
                              uint64_t length, uint64_t tail);

} // namespace jxgl
