#pragma once
// Holds a spin-lock word for one scope: takes it on construction, gives it back on
// destruction. The lock's memory ordering is that of AcquireSpinLock / ReleaseSpinLock
// (a full barrier each way).
//
//   jxgl::CSpinLockScope lock(m_lock);
//   ... a few instructions of work ...

#include "engine/core/services/engine_primitives.h"

#include <atomic>
#include <cstdint>

namespace jxgl {

/// Takes `word` for the lifetime of the object.
class CSpinLockScope {
public:
    explicit CSpinLockScope(std::atomic<std::uint32_t>& word) : m_word(word) { AcquireSpinLock(m_word); }
    ~CSpinLockScope() { ReleaseSpinLock(m_word); }
    CSpinLockScope(const CSpinLockScope&) = delete;
    CSpinLockScope& operator=(const CSpinLockScope&) = delete;

private:
    std::atomic<std::uint32_t>& m_word;
};

} // namespace jxgl
