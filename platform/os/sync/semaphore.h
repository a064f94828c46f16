#pragma once
// Counting semaphores: each satisfied wait takes one unit, Release gives units back, never
// beyond the maximum set at creation.
//
//   auto slots = platform::os::Semaphore::Create(0, 16);
//   slots->Release(1);                         // producer
//   slots->Wait(platform::os::INFINITE);       // consumer

#include "platform/os/thread/waitable.h"

#include <memory>

namespace platform::os {

/// A waitable counter in 0..maximum.
class Semaphore final : public WaitableObject {
public:
    /// A semaphore holding `initialCount` of at most `maximumCount` units; null when the
    /// counts are invalid (maximum < 1, initial outside 0..maximum) or creation fails.
    static std::unique_ptr<Semaphore> Create(std::int32_t initialCount, std::int32_t maximumCount);

    /// Adds `count` (>= 1) units; refused, with the count unchanged, when it would pass
    /// the maximum. `previousCount`, when given, receives the count before the call.
    bool Release(std::int32_t count = 1, std::int32_t* previousCount = nullptr);
    /// Takes one unit: WAIT_OBJECT_0 or WAIT_TIMEOUT.
    std::uint32_t Wait(std::uint32_t timeoutMs);
    /// Units available right now (for tests and diagnostics).
    std::int32_t Count() const;

private:
    Semaphore(std::int32_t count, std::int32_t maximum) : m_count(count), m_maximum(maximum) {}

    bool IsSignalledLocked(std::uint32_t waiterId) override;
    void AcquireLocked(std::uint32_t waiterId) override;

    std::int32_t m_count; // guarded by the wait lock
    const std::int32_t m_maximum;
};

} // namespace platform::os
