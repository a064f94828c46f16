#pragma once
// The process memory pool: one large block reserved at start-up, from which every heap of
// the game is carved. Pages are reserved, not touched: memory that was never written is
// never committed, and fresh pages read as zero, so callers never zero-fill them.

#include <cstddef>

namespace platform::os {

/// Reserves `bytes` of zeroed, readable and writable memory; null when it cannot.
void* ReserveMemoryPool(size_t bytes);
/// Returns a pool reserved with ReserveMemoryPool (same size). Null is ignored.
void ReleaseMemoryPool(void* base, size_t bytes);
/// Makes the next `count` reservations fail (tests of the failure paths).
void InjectMemoryPoolFailures(int count);

} // namespace platform::os
