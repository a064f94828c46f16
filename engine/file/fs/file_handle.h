#pragma once
// The records a file system lays out in its caller's memory block: mounts, file entries (one
// per open file, shared by all its handles) and handle slots. They belong to CFileSystem and
// its devices; other code holds only 64-bit handle ids.
//
// Locks: a handle's fields change under its own lock, an entry's under the entry lock, a
// mount's handle list under the mount lock. Order: file system, then handle, then entry; a
// device's lock is taken alone or before a handle's.

#include "engine/file/fs/file_types.h"
#include "platform/os/sync/critical_section.h"

#include <cstdint>
#include <memory>

namespace platform::os {
class Event;
}

namespace jxgl {

class CFileDevice;
struct CFileHandle;

// Records are 64-byte aligned: they lie in arrays in the block, one cache line apart at least.

/// A mount: a name ("DATA:") bound to a system root path ("C:\game") on one device.
struct alignas(64) CFileMount {
    int32_t number = 0;
    char16_t name[kFileMountNameCapacity] = {};
    char16_t root[kFilePathCapacity] = {};
    char16_t currentDirectory[kFilePathCapacity] = {};  ///< '/'-separated, "" at the root
    CFileDevice* device = nullptr;
    CFileHandle* handles = nullptr;                     ///< head of the handles bound to its files
    platform::os::CriticalSection lock;
    CFileMount* prev = nullptr;
    CFileMount* next = nullptr;
};

/// Kinds of a file entry.
inline constexpr int32_t kFileEntryFree = 0;
inline constexpr int32_t kFileEntryOs = 1;
inline constexpr int32_t kFileEntryCallback = 3;

/// One open file, shared by every handle on it.
struct alignas(64) CFileEntry {
    platform::os::CriticalSection lock;
    int32_t kind = kFileEntryFree;
    uint32_t flags = 0;
    int64_t osFile = -1;                          ///< -1 when not open; 0 marks an open callback file
    char16_t path[kFilePathCapacity] = {};        ///< relative to the mount root, '/'-separated
    SFileDate created;
    SFileDate written;
    SFileDate accessed;
    uint64_t size = 0;
    uint64_t callbackPosition = 0;                ///< where the callbacks' own file stands
    int32_t media = 0;
    SFileCallbacks callbacks;
    uint64_t userValue = 0;
    uint64_t callbackFile = 0;                    ///< the callbacks' own file handle
    CFileMount* mount = nullptr;
    int32_t users = 0;                            ///< handles bound to this entry
};

/// Handle kinds.
inline constexpr int32_t kFileHandleNone = -1;
inline constexpr int32_t kFileHandleOs = 0;
inline constexpr int32_t kFileHandleCallback = 2;

/// Handle states.
inline constexpr int32_t kFileStateIdle = 0;
inline constexpr int32_t kFileStateReady = 1;
inline constexpr int32_t kFileStateOpenPending = 2;
inline constexpr int32_t kFileStateClosePending = 3;
inline constexpr int32_t kFileStateReadPending = 4;
inline constexpr int32_t kFileStateWritePending = 5;
inline constexpr int32_t kFileStateFailed = 8;

/// A handle slot. A slot is free while its id is 0.
struct alignas(64) CFileHandle {
    uint64_t id = 0;
    int32_t kind = kFileHandleNone;
    int32_t state = kFileStateIdle;
    CFileMount* mount = nullptr;
    int32_t priority = kFilePriorityDefault;
    uint32_t flags = 0;
    CFileEntry* entry = nullptr;
    uint64_t base = 0;             ///< offset of the handle's first byte in the file
    uint64_t size = 0;
    uint64_t position = 0;
    bool range = false;            ///< made by OpenFileRange
    uint8_t* buffer = nullptr;     ///< the pending transfer's buffer (read into or written from)
    uint64_t remaining = 0;        ///< bytes of the pending transfer still to move
    uint64_t requestOffset = 0;    ///< file offset of the next byte, relative to base
    bool useBlockCache = false;
    int32_t error = 0;             ///< error of the last failed request
    CFileHandle* queuePrev = nullptr;
    CFileHandle* queueNext = nullptr;
    CFileHandle* mountPrev = nullptr;
    CFileHandle* mountNext = nullptr;
    platform::os::CriticalSection lock;
    std::unique_ptr<platform::os::Event> done;  ///< manual reset; set whenever no request is pending
};

} // namespace jxgl
