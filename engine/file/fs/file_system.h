#pragma once
// CFileSystem: the engine's only gateway to files. Files are named by mount-relative paths
// ("DATA:movie/op.bin", or "/d/movie/op.bin" in the slash style) or by system paths
// ("C:\game\x.bin", allowed by settings or by kFileOpenOsPath), and are reached through 64-bit
// handle ids. Every open, read, write and close is a request carried out by one of up to
// three device threads (CFileDevice); a caller either waits for it (synchronous) or returns
// at once and learns the outcome from its next call on the handle (asynchronous).
//
// The object lives in a block its creator supplies and never allocates afterwards:
//
//   jxgl::SFileSystemSettings settings;                   // engine/core/services/core_services.h
//   settings.flags = jxgl::kFileSystemHdd | jxgl::kFileSystemOsPaths;
//   settings.handleCount = 8;
//   settings.mountCount = 2;
//   std::vector<uint8_t> block(jxgl::CFileSystem::GetWorkMemorySize(settings));
//   jxgl::CFileSystem* fs = nullptr;
//   if (jxgl::CFileSystem::Create(&fs, &settings, block.data(), block.size()) != 0) return;
//   fs->Mount(u"C:\\game", u"DATA:");
//   uint64_t h = 0;
//   fs->OpenFile(u"DATA:x.bin", jxgl::kFileOpenRead, 2, &h, 0, false);
//   fs->ReadFile(h, buffer, size, &got, false);
//   fs->CloseFile(&h, false);
//   jxgl::CFileSystem::Destroy(fs);                       // answers block.data()
//
// Handle ids carry a 5-bit serial of their slot's binding, so an id of a closed slot is
// refused (kFileErrorBadHandle) even when the slot was bound again; 0 never names a handle.
// Narrow-text overloads take UTF-8 (settings bit 21) or Latin-1 (the host's stand-in for the
// ANSI code page) and fail with kFileErrorText when a text cannot be converted.
//
// Every operation takes the file-system lock; a synchronous call waits for its request with
// the lock released.

#include "engine/core/services/core_services.h"
#include "engine/file/fs/file_device.h"
#include "engine/file/fs/file_handle.h"
#include "engine/file/fs/file_types.h"
#include "platform/os/sync/critical_section.h"

#include <cstdint>

namespace jxgl {

class CFileBlockCache;

class CFileSystem {
public:
    /// Bytes the creator must supply for `settings` (records, devices, caches, 256 bytes for
    /// the object and 64 for alignment).
    static uint64_t GetWorkMemorySize(const SFileSystemSettings& settings);
    /// Builds a file system in `memory` and initialises it: 0 and the object in `out`, or an
    /// error and `out` left null (-1 for a null pointer or a block below GetWorkMemorySize).
    static int32_t Create(CFileSystem** out, const SFileSystemSettings* settings, void* memory, uint64_t size);
    /// Finalises the file system and answers the memory its creator gave (null for null).
    static void* Destroy(CFileSystem* fileSystem);

    /// Stops everything: closes every handle, clears the mounts, stops the devices, resets the
    /// cache. -12 when not initialised.
    int32_t Finalize();
    /// Whether the file system is initialised.
    bool IsInitialized() const { return m_initialized; }

    // ---- mounts and paths ----
    /// Mounts the drive path `osPath` ("C:\game": a letter and a colon first) under `name`.
    int32_t Mount(const char16_t* osPath, const char16_t* name);
    int32_t Mount(const char* osPath, const char* name);
    /// Makes the path's mount current, with the path as its current directory.
    int32_t SetCurrentDirectory(const char16_t* path);
    int32_t SetCurrentDirectory(const char* path);
    /// Information on a file or folder by path.
    int32_t GetPathInfo(const char16_t* path, SFileInfo* out);
    int32_t GetPathInfo(const char* path, SFileInfo* out);
    /// Deletes a file (its cached blocks first).
    int32_t DeleteFile(const char16_t* path);
    int32_t DeleteFile(const char* path);
    /// Resolves a mount path: the mount (null for the slash style's bare root) and the path
    /// relative to its root in `relative` (kFilePathCapacity units), with `separator` '/' or '\\'.
    int32_t ResolvePath(const char16_t* path, char16_t separator, CFileMount** mount, char16_t* relative);

    // ---- handles ----
    /// Opens a file: flags are kFileOpen*, priority 0..7; the user value is ignored. The id
    /// goes to `handle` on success, also when asynchronous.
    int32_t OpenFile(const char16_t* path, uint32_t flags, int32_t priority, uint64_t* handle,
                     uint64_t userValue, bool async);
    int32_t OpenFile(const char* path, uint32_t flags, int32_t priority, uint64_t* handle, uint64_t userValue,
                     bool async);
    /// Opens a file served by the application's callbacks; `path` is the application's own name
    /// for it, handed to the open callback unresolved.
    int32_t OpenCallbackFile(const char16_t* path, uint32_t flags, int32_t priority, const SFileCallbacks* callbacks,
                             uint64_t userValue, uint64_t* handle, bool async);
    int32_t OpenCallbackFile(const char* path, uint32_t flags, int32_t priority, const SFileCallbacks* callbacks,
                             uint64_t userValue, uint64_t* handle, bool async);
    /// A new handle on bytes [offset, offset + size) of an open, read-only file (inside the
    /// given handle's own range when that is a range). Ready at once; the file stays open
    /// while any handle on it is open.
    int32_t OpenFileRange(uint64_t handle, uint64_t offset, uint64_t size, uint32_t flags, int32_t priority,
                          uint64_t* out);
    /// Closes the handle `*handle`; 0 is stored there once it is closed (synchronous) or
    /// freed at once. An asynchronous close through the device keeps the id.
    int32_t CloseFile(uint64_t* handle, bool async);
    /// Reads at the position; the length is clamped to the handle's size and stored in
    /// `bytes` (may be null). The position ends after the bytes read.
    int32_t ReadFile(uint64_t handle, void* buffer, uint64_t size, uint64_t* bytes, bool async);
    /// Reads at `offset`, as ReadFile after a seek to it.
    int32_t ReadFileAt(uint64_t handle, uint64_t offset, void* buffer, uint64_t size, uint64_t* bytes, bool async);
    /// Writes at the position.
    int32_t WriteFile(uint64_t handle, const void* buffer, uint64_t size, uint64_t* bytes, bool async);
    /// Moves the position: mode 0 from the start, 1 from the position, 2 from the end. A
    /// negative result becomes 0; past the size becomes the size unless `beyondEnd`.
    int32_t SeekFile(uint64_t handle, int64_t offset, int32_t mode, uint64_t* newPosition, bool beyondEnd);
    /// The handle's size (0 for a bad handle); while a write is pending, the size it will reach.
    uint64_t GetFileSize(uint64_t handle);
    /// The position (0 for a bad handle); while a transfer is pending, where it will end.
    uint64_t GetFilePosition(uint64_t handle);
    /// Information on an open file.
    int32_t GetFileInfo(uint64_t handle, SFileInfo* out);
    /// The priority (2 for a bad handle).
    int32_t GetFilePriority(uint64_t handle);
    /// Sets the priority (0..7); a queued request moves at the device's next turn.
    int32_t SetFilePriority(uint64_t handle, int32_t priority);
    /// Waits for the handle's pending request, if any, and answers its outcome: 0, the stored
    /// error of a failed request, or -16 / -19 for a bad or unopened handle. For asynchronous
    /// callers.
    int32_t WaitFile(uint64_t handle);
    /// Whether a request is pending on the handle (false for a bad handle).
    bool IsFileBusy(uint64_t handle);

    // ---- parts, for tests and the core services ----
    /// The device of number kFileDevice* (null when not created).
    CFileDevice* GetDevice(int32_t number) const;
    /// The block read cache (null when not created).
    CFileBlockCache* GetBlockCache() const { return m_blockCache; }
    /// The current mount (null when none).
    CFileMount* GetCurrentMount() const { return m_currentMount; }
    /// The lock every public operation takes.
    platform::os::CriticalSection& GetLock() { return m_lock; }

    // Text conversion with the file system's code page (true on success; `out` holds
    // `capacity` units / bytes with the terminator).
    bool NarrowToWide(const char* text, char16_t* out, int32_t capacity) const;
    bool WideToNarrow(const char16_t* text, char* out, int32_t capacity) const;

private:
    friend class CFileDevice;

    CFileSystem() = default;
    ~CFileSystem();

    int32_t Initialize(const SFileSystemSettings& settings, uint8_t* memory, uint64_t size);
    CFileHandle* LookUpHandle(uint64_t id) const;  // null for an id below 64 or stale
    uint64_t NextId(const CFileHandle* slot);
    CFileMount* FindMount(const char16_t* name, int32_t length, bool ignoreCase) const;
    CFileDevice* DeviceForDriveRoot(const char16_t* path, int32_t* error) const;
    CFileEntry* TakeEntry();
    CFileHandle* TakeSlot();
    bool TakeEntryAndSlot(CFileEntry** entry, CFileHandle** slot);  // both or neither
    void BindSlot(CFileHandle* slot, CFileMount* mount, CFileEntry* entry, uint32_t flags, int32_t priority,
                  int32_t kind);
    void ReleaseSlot(CFileHandle* slot);  // unlink, drop its entry user, free the slot
    int32_t WaitLocked(CFileHandle* slot);  // leaves the lock around the wait
    int32_t Outcome(CFileHandle* slot);     // the finished request's result
    int32_t IssueOpen(CFileHandle* slot, CFileEntry* entry, CFileDevice* device, bool checkAccess, uint64_t* handle,
                      bool async);
    int32_t QueueTransfer(CFileHandle* slot, int32_t state, uint8_t* buffer, uint64_t offset, uint64_t length,
                          bool async);
    void BuildOsPath(const CFileMount& mount, const char16_t* relative, char16_t* out) const;
    int32_t FillInfoPath(const char16_t* first, const char16_t* second, char16_t from, char16_t to, SFileInfo* out) const;
    void CacheKey(const CFileEntry& entry, char16_t* out) const;
    void DestroyDevices();  // stops each device thread and ends its record
    void DestroyRecords();  // ends the handle, entry and mount records and the block cache

    bool m_initialized = false;
    CFileEntry* m_entries = nullptr;
    int32_t m_entryCount = 0;
    CFileHandle* m_slots = nullptr;
    int32_t m_slotCount = 0;
    CFileMount* m_mounts = nullptr;
    int32_t m_mountCount = 0;
    CFileMount* m_freeMounts = nullptr;
    CFileMount* m_usedMounts = nullptr;
    CFileDevice* m_devices[kFileDeviceCount] = {};
    bool m_slashStyle = false;
    bool m_osPaths = false;
    bool m_utf8 = false;
    CFileMount* m_currentMount = nullptr;
    CFileBlockCache* m_blockCache = nullptr;
    void* m_callerMemory = nullptr;
    uint32_t m_serial = 0;  // changed under m_lock
    platform::os::CriticalSection m_lock;
};

/// Installs the file system's hooks into the core services, so that services made afterwards
/// create their file system from their settings (engine/core/services/core_services.h).
void InstallFileSystemHooks();

} // namespace jxgl
