#pragma once
// Small operations used all over the engine: the spin-lock word, allocation through the core
// services' allocator, the shared do-nothing and constant bodies that classes install as
// virtual operations, and the two colour-space conversions.
//
//   void* table = jxgl::ServicesRealloc(nullptr, 256);   // tagged as the object system's
//   jxgl::ServicesFree(table);
//
//   std::atomic<uint32_t> lock{0};            // or jxgl::InitLockWord(lock)
//   jxgl::AcquireSpinLock(lock);
//   ... a few instructions of work ...
//   jxgl::ReleaseSpinLock(lock);
//
//   jxgl::S_FLOAT_VECTOR4 hsv;
//   jxgl::RgbToHsv(&hsv, &colour);            // hue as a fraction of a turn
//
// Spin-lock word: 0 free, 1 held. Every operation on it is a sequentially consistent
// compare-exchange (a full barrier), so work done under the lock is visible to the next
// holder and no reordering crosses the lock in either direction.

#include "engine/core/memory/alloc_tag.h"

#include <atomic>
#include <cstdint>

namespace jxgl {

struct S_FLOAT_VECTOR4;

/// Clears a spin-lock word (free).
void InitLockWord(std::atomic<std::uint32_t>& word);

/// Takes the spin lock: 0 -> 1, retrying until it succeeds. A waiting thread yields at the
/// 4096th, 8192nd and 12288th try and from the 16384th try on sleeps 1 ms every 4096 tries.
/// Returns 0.
std::uint32_t AcquireSpinLock(std::atomic<std::uint32_t>& word);

/// One attempt at 0 -> 1; true when it took the lock. A held word is left as it is.
bool TryAcquireSpinLock(std::atomic<std::uint32_t>& word);

/// Gives the lock back: one compare-exchange 1 -> 0. Returns the value the word had; a word
/// that was not 1 is left unchanged.
std::uint32_t ReleaseSpinLock(std::atomic<std::uint32_t>& word);

/// The tag of ServicesRealloc: the object system (requester 12393).
inline constexpr SAllocTag kServicesObjectTag{12393, 0, nullptr};

/// Reallocate of the core services' allocator with the object system's tag; a null
/// `address` allocates. Null when the block cannot be had (the old one is kept) or no core
/// services exist.
void* ServicesRealloc(void* address, std::uint64_t size);

/// Free of the core services' allocator; nothing for null (or without core services).
void ServicesFree(void* address);

/// The shared empty body of virtual operations that do nothing.
void DoNothingSlot();
/// The shared body of operations that answer 0 (or no object).
std::uint64_t ReturnZero();
/// The shared body of operations that answer true.
bool ReturnTrue();
/// The shared body of operations that answer false.
bool ReturnFalse();

/// Hue (fraction of a turn), saturation, value in `in` to red, green, blue in `out`; alpha
/// (w) copied. `out` may be `in`. Returns `out`.
S_FLOAT_VECTOR4* HsvToRgb(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* in);

/// Red, green, blue in `in` to hue (fraction of a turn, 0 for greys), saturation, value in
/// `out`; alpha (w) copied. `out` may be `in`. Returns `out`.
S_FLOAT_VECTOR4* RgbToHsv(S_FLOAT_VECTOR4* out, const S_FLOAT_VECTOR4* in);

} // namespace jxgl
