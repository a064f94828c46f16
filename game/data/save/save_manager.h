#pragma once
// CSaveManager: the single object through which the game saves and loads, one request at a
// time. The global systems start-up makes it with its own lock object; the requests, the
// buffers and the hand-over to the storage layer grow here.
//
//   CSaveManager::Create(jxgl::CreateLockObject(services));
//   CSaveManager* saves = GetSaveManager();
//   CSaveManager::Destroy();                  // releases the lock
//
// Main thread only.

#include "game/memory/app_memory_allocator.h"

#include <cstdint>

namespace jxgl {
class CLockObject;
}

/// The save manager (see the file comment).
class CSaveManager : public CMemoryBase<0> {
public:
    /// No request (the request kind's initial value).
    static constexpr int32_t kNoRequest = 11;

    /// Makes the process-wide manager over `lock` (taken over; null: the global lock is used).
    /// False when it cannot be allocated (the lock is released then). Nothing when one exists.
    static bool Create(jxgl::CLockObject* lock);
    /// Frees the manager and releases its lock.
    static void Destroy();

    jxgl::CLockObject* lock = nullptr;
    uint8_t busy = 0;
    uint8_t quick = 0;
    uint8_t succeeded = 1;            ///< the last request succeeded
    uint8_t progressPresent = 0;
    uint8_t firstWritePending = 1;    ///< cleared by the first successful save or load
    int32_t requestKind = kNoRequest;
    int32_t currentSlot = 0;
    int32_t requestSlot = -1;

private:
    CSaveManager() = default;
};

/// The process-wide manager, or null.
CSaveManager* GetSaveManager();
