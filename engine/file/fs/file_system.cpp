// The engine file system object: layout in the creator's block, mounts and path resolution,
// handle binding and the public operations that queue requests on the device threads.

#include "engine/file/fs/file_system.h"

#include "engine/file/fs/block_cache.h"
#include "engine/file/fs/file_path.h"
#include "platform/base/unicode.h"
#include "platform/fs/file.h"
#include "platform/fs/file_errors.h"
#include "platform/fs/path_map.h"
#include "platform/os/sync/event.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

namespace jxgl {

namespace {

using Guard = std::lock_guard<platform::os::CriticalSection>;

constexpr uint64_t kAlign = 64;
constexpr uint32_t kCacheBlockSize = 32768;
constexpr uint64_t kDeviceStackSize = 131072;
constexpr uint64_t kReservedEntryBytes = 16;

constexpr uint64_t RoundUp(uint64_t value, uint64_t to) { return (value + to - 1) / to * to; }

// kFileOk when `slot` (its lock held) can take a transfer that needs access bit `access`;
// else why not, with `refusal` for a handle opened without that access.
int32_t TransferRefusal(const CFileHandle& slot, uint32_t access, int32_t refusal) {
    if (slot.state == kFileStateIdle) return kFileErrorNotOpen;
    if (slot.state >= kFileStateOpenPending && slot.state <= 7) return kFileErrorBusy;
    if (slot.state == kFileStateFailed) return slot.error;
    if ((slot.flags & access) == 0) return refusal;
    return kFileOk;
}

// A request the device did not take fails the slot with kFileErrorInternal and wakes its
// waiters; answers `taken`.
bool FailUnlessTaken(bool taken, CFileHandle* slot) {
    if (taken) return true;
    Guard handleHold(slot->lock);
    slot->state = kFileStateFailed;
    slot->error = kFileErrorInternal;
    slot->done->Set();
    return false;
}

// Hands `slot` to `device`'s queue, failing it when refused.
bool EnqueueOrFail(CFileDevice* device, CFileHandle* slot) { return FailUnlessTaken(device->Enqueue(slot), slot); }

// Where each part of the file system lies in its block, relative to the 64-aligned start.
struct SLayout {
    uint64_t cacheControl = 0, cacheArea = 0, cacheBytes = 0;
    uint64_t reserved = 0;
    uint64_t entries = 0, slots = 0, mounts = 0, devices = 0;
    uint64_t total = 0;
    int32_t mountTotal = 0;
    int32_t deviceCount = 0;
};

SLayout ComputeLayout(const SFileSystemSettings& settings) {
    SLayout layout;
    const uint64_t handles = settings.handleCount > 0 ? static_cast<uint64_t>(settings.handleCount) : 0;
    layout.mountTotal = std::max(0, settings.mountCount) + ((settings.flags & kFileSystemMountCurrentDrive) ? 1 : 0);
    layout.deviceCount = ((settings.flags & kFileSystemDisc) ? 1 : 0) + ((settings.flags & kFileSystemHdd) ? 1 : 0) +
                         ((settings.flags & kFileSystemNw) ? 1 : 0);
    uint64_t at = RoundUp(sizeof(CFileSystem), kAlign);
    if ((settings.flags & kFileSystemBlockCache) != 0) {
        layout.cacheControl = at;
        at += RoundUp(sizeof(CFileBlockCache), kAlign);
        layout.cacheArea = at;
        layout.cacheBytes = RoundUp(static_cast<uint64_t>(std::max(0, settings.blockCacheBytes)), kAlign);
        at += layout.cacheBytes;
    }
    if ((settings.flags & kFileSystemReservedTable) != 0) {
        layout.reserved = at;
        at += RoundUp(static_cast<uint64_t>(std::max(0, settings.reservedCount)) * kReservedEntryBytes, kAlign) + kAlign;
    }
    layout.entries = at;
    at += handles * RoundUp(sizeof(CFileEntry), kAlign);
    layout.slots = at;
    at += handles * RoundUp(sizeof(CFileHandle), kAlign);
    layout.mounts = at;
    at += static_cast<uint64_t>(layout.mountTotal) * RoundUp(sizeof(CFileMount), kAlign);
    layout.devices = at;
    at += static_cast<uint64_t>(layout.deviceCount) * RoundUp(sizeof(CFileDevice), kAlign);
    layout.total = at;
    return layout;
}

template <typename T>
T* RecordAt(uint8_t* base, uint64_t offset, int32_t index) {
    return reinterpret_cast<T*>(base + offset + static_cast<uint64_t>(index) * RoundUp(sizeof(T), kAlign));
}

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }
bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsNameUnit(char16_t c) { return IsAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'_'; }
char16_t FoldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

// Copies a NUL-terminated text into a buffer of `capacity` units; false when it does not fit.
bool CopyText(const char16_t* text, char16_t* out, int32_t capacity) {
    const int32_t length = PathLength(text);
    if (length >= capacity) return false;
    std::memcpy(out, text, sizeof(char16_t) * static_cast<size_t>(length + 1));
    return true;
}

bool AppendText(char16_t* out, int32_t capacity, const char16_t* text, char16_t from = 0, char16_t to = 0) {
    int32_t length = PathLength(out);
    for (const char16_t* p = text; *p != 0; ++p) {
        if (length + 1 >= capacity) return false;
        out[length++] = (from != 0 && *p == from) ? to : *p;
    }
    out[length] = 0;
    return true;
}

bool IsNetworkPath(const char16_t* path) { return path[0] == u'\\' && path[1] == u'\\'; }

} // namespace

// ---- creation and teardown ----

uint64_t CFileSystem::GetWorkMemorySize(const SFileSystemSettings& settings) {
    return ComputeLayout(settings).total + 256 + kAlign;
}

int32_t CFileSystem::Create(CFileSystem** out, const SFileSystemSettings* settings, void* memory, uint64_t size) {
    if (out == nullptr || memory == nullptr || settings == nullptr) return kFileErrorInvalidArgument;
    *out = nullptr;
    if (size < GetWorkMemorySize(*settings)) return kFileErrorInvalidArgument;
    const uintptr_t start = reinterpret_cast<uintptr_t>(memory);
    auto* base = reinterpret_cast<uint8_t*>(RoundUp(start, kAlign));
    auto* fileSystem = new (base) CFileSystem();
    fileSystem->m_callerMemory = memory;
    const uint64_t usable = size - (reinterpret_cast<uintptr_t>(base) - start);
    const int32_t result = fileSystem->Initialize(*settings, base, usable);
    if (result != kFileOk) {
        fileSystem->~CFileSystem();
        return result;
    }
    *out = fileSystem;
    return kFileOk;
}

void* CFileSystem::Destroy(CFileSystem* fileSystem) {
    if (fileSystem == nullptr) return nullptr;
    fileSystem->Finalize();
    void* memory = fileSystem->m_callerMemory;
    fileSystem->~CFileSystem();
    return memory;
}

CFileSystem::~CFileSystem() {
    // Records left by a failed initialisation (Finalize handles the initialised case).
    DestroyDevices();
    DestroyRecords();
}

void CFileSystem::DestroyDevices() {
    for (CFileDevice*& device : m_devices) {
        if (device == nullptr) continue;
        device->Stop();
        device->~CFileDevice();
        device = nullptr;
    }
}

void CFileSystem::DestroyRecords() {
    for (int32_t i = 0; i < m_slotCount; ++i) m_slots[i].~CFileHandle();
    for (int32_t i = 0; i < m_entryCount; ++i) m_entries[i].~CFileEntry();
    for (int32_t i = 0; i < m_mountCount; ++i) m_mounts[i].~CFileMount();
    m_slotCount = m_entryCount = m_mountCount = 0;
    if (m_blockCache != nullptr) {
        m_blockCache->Reset();
        m_blockCache->~CFileBlockCache();
        m_blockCache = nullptr;
    }
}

int32_t CFileSystem::Initialize(const SFileSystemSettings& settings, uint8_t* memory, uint64_t size) {
    const SLayout layout = ComputeLayout(settings);
    if (settings.handleCount <= 0 || layout.mountTotal <= 0 || layout.deviceCount == 0 ||
        settings.threadPriority < -2 || settings.threadPriority > 2 || memory == nullptr || size < layout.total) {
        return kFileErrorInvalidArgument;
    }
    Guard hold(m_lock);
    if (CCoreServices* services = EngineServices(); services != nullptr && services->GetFileSystem() != nullptr) {
        return kFileErrorServicesOwnOne;
    }
    if (m_initialized) return kFileErrorAlreadyInitialized;
    m_utf8 = (settings.flags & kFileSystemUtf8) != 0;

    if ((settings.flags & kFileSystemBlockCache) != 0) {
        auto* cache = new (memory + layout.cacheControl) CFileBlockCache();
        if (cache->Initialize(memory + layout.cacheArea, layout.cacheBytes, kCacheBlockSize)) {
            m_blockCache = cache;
        } else {
            cache->~CFileBlockCache();  // too small for two blocks: run without a cache
        }
    }
    m_entries = RecordAt<CFileEntry>(memory, layout.entries, 0);
    for (int32_t i = 0; i < settings.handleCount; ++i) {
        new (RecordAt<CFileEntry>(memory, layout.entries, i)) CFileEntry();
        m_entryCount = i + 1;
    }
    m_slots = RecordAt<CFileHandle>(memory, layout.slots, 0);
    for (int32_t i = 0; i < settings.handleCount; ++i) {
        CFileHandle* slot = new (RecordAt<CFileHandle>(memory, layout.slots, i)) CFileHandle();
        m_slotCount = i + 1;
        slot->done = platform::os::Event::Create(platform::os::EventReset::Manual, false);
        if (slot->done == nullptr) return kFileErrorInternal;  // the destructor undoes the rest
    }
    m_mounts = RecordAt<CFileMount>(memory, layout.mounts, 0);
    CFileMount** freeTail = &m_freeMounts;
    for (int32_t i = 0; i < layout.mountTotal; ++i) {
        CFileMount* mount = new (RecordAt<CFileMount>(memory, layout.mounts, i)) CFileMount();
        m_mountCount = i + 1;
        mount->number = i;
        mount->prev = (freeTail == &m_freeMounts) ? nullptr : m_mounts + (i - 1);
        *freeTail = mount;
        freeTail = &mount->next;
    }
    int32_t deviceIndex = 0;
    for (int32_t number = 0; number < kFileDeviceCount; ++number) {
        if ((settings.flags & (1u << number)) == 0) continue;
        auto* device = new (RecordAt<CFileDevice>(memory, layout.devices, deviceIndex++)) CFileDevice(this, number);
        m_devices[number] = device;
        const int32_t result = device->Start(settings.threadPriority, kDeviceStackSize);
        if (result != kFileOk) return result;  // the destructor stops and destroys the devices
    }
    m_slashStyle = (settings.flags & kFileSystemSlashStyle) != 0;
    m_osPaths = (settings.flags & kFileSystemOsPaths) != 0;
    m_initialized = true;

    if ((settings.flags & kFileSystemMountCurrentDrive) != 0) {
        const std::u16string current = platform::fs::GetCurrentDirectory();
        if (!current.empty() && current.size() <= platform::fs::kMaxPath && current.size() >= 2 &&
            IsAsciiLetter(current[0]) && current[1] == u':') {
            const char16_t drive[3] = {current[0], u':', 0};
            if (m_slashStyle) {
                const char16_t name[3] = {u'/', current[0], 0};
                std::u16string whole = std::u16string(u"/") + current[0] + current.substr(2);
                if (Mount(drive, name) == kFileOk) SetCurrentDirectory(whole.c_str());
            } else {
                if (Mount(drive, drive) == kFileOk) SetCurrentDirectory(current.c_str());
            }
        }
    }
    return kFileOk;
}

int32_t CFileSystem::Finalize() {
    std::unique_lock<platform::os::CriticalSection> hold(m_lock);
    if (!m_initialized) return kFileErrorNotInitialized;
    m_initialized = false;
    // Requests still in flight end first (their callers should have waited; a wait here keeps
    // the device threads from touching records that are about to go).
    for (int32_t i = 0; i < m_slotCount; ++i) {
        CFileHandle* slot = &m_slots[i];
        for (;;) {
            int32_t state;
            {
                Guard handleHold(slot->lock);
                state = slot->state;
            }
            if (state < kFileStateOpenPending || state > kFileStateWritePending) break;
            hold.unlock();
            slot->done->Wait(platform::os::INFINITE);
            hold.lock();
        }
    }
    for (int32_t i = 0; i < m_slotCount; ++i) {
        CFileHandle* slot = &m_slots[i];
        bool bound;
        {
            Guard handleHold(slot->lock);
            bound = slot->id != 0;
        }
        if (!bound) continue;
        bool last;
        {
            Guard entryHold(slot->entry->lock);
            last = slot->entry->users == 1;
        }
        if (last) CFileDevice::CloseEntryFile(*slot->entry);
        ReleaseSlot(slot);
    }
    m_freeMounts = m_usedMounts = nullptr;
    m_currentMount = nullptr;
    hold.unlock();
    DestroyDevices();
    hold.lock();
    DestroyRecords();
    return kFileOk;
}

void InstallFileSystemHooks() {
    static const SFileSystemHooks hooks = [] {
        SFileSystemHooks h;
        h.getWorkMemorySize = [](const SFileSystemSettings& settings) { return CFileSystem::GetWorkMemorySize(settings); };
        h.create = [](CCoreServices&, const SFileSystemSettings& settings, void* memory, uint64_t size,
                      CFileSystem** out) { return CFileSystem::Create(out, &settings, memory, size); };
        h.destroy = [](CFileSystem* fileSystem) { return CFileSystem::Destroy(fileSystem); };
        return h;
    }();
    SetFileSystemHooks(&hooks);
}

// ---- text ----

bool CFileSystem::NarrowToWide(const char* text, char16_t* out, int32_t capacity) const {
    if (text == nullptr || out == nullptr || capacity < 1) return false;
    // A text too long for the buffer in any code page is refused before it is converted, so a
    // caller's text never sizes an allocation.
    const size_t limit = static_cast<size_t>(capacity) * 4;
    const size_t length = strnlen(text, limit + 1);
    if (length > limit) return false;
    const std::string_view narrow(text, length);
    std::u16string wide;
    if (m_utf8) {
        wide = platform::ToUtf16(narrow);
        if (platform::ToUtf8(wide) != narrow) return false;  // malformed UTF-8
    } else {
        for (char c : narrow) wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    }
    if (wide.size() >= static_cast<size_t>(capacity)) return false;
    std::memcpy(out, wide.c_str(), sizeof(char16_t) * (wide.size() + 1));
    return true;
}

bool CFileSystem::WideToNarrow(const char16_t* text, char* out, int32_t capacity) const {
    if (text == nullptr || out == nullptr || capacity < 1) return false;
    const std::u16string_view wide(text, static_cast<size_t>(PathLength(text)));
    std::string narrow;
    if (m_utf8) {
        narrow = platform::ToUtf8(wide);
        if (platform::ToUtf16(narrow) != wide) return false;  // an unpaired surrogate
    } else {
        for (char16_t c : wide) {
            if (c > 0xFF) return false;
            narrow.push_back(static_cast<char>(c));
        }
    }
    if (narrow.size() >= static_cast<size_t>(capacity)) return false;
    std::memcpy(out, narrow.c_str(), narrow.size() + 1);
    return true;
}

// ---- records ----

CFileDevice* CFileSystem::GetDevice(int32_t number) const {
    return (number >= 0 && number < kFileDeviceCount) ? m_devices[number] : nullptr;
}

CFileHandle* CFileSystem::LookUpHandle(uint64_t id) const {
    if (id < 64) return nullptr;
    const uint64_t index = (id >> 6) - 1;
    if (index >= static_cast<uint64_t>(m_slotCount)) return nullptr;
    CFileHandle* slot = &m_slots[index];
    Guard handleHold(slot->lock);
    return slot->id == id ? slot : nullptr;
}

uint64_t CFileSystem::NextId(const CFileHandle* slot) {
    // (slot index + 1) above a 5-bit serial of the binding: never 0, always at least 64.
    const uint64_t index = static_cast<uint64_t>(slot - m_slots);
    ++m_serial;
    return ((index + 1) << 6) | (m_serial & 31u);
}

CFileEntry* CFileSystem::TakeEntry() {
    for (int32_t i = 0; i < m_entryCount; ++i) {
        CFileEntry* entry = &m_entries[i];
        Guard entryHold(entry->lock);
        if (entry->users == 0 && entry->kind == kFileEntryFree) {
            entry->users = 1;  // reserved; filled by the caller
            return entry;
        }
    }
    return nullptr;
}

CFileHandle* CFileSystem::TakeSlot() {
    for (int32_t i = 0; i < m_slotCount; ++i) {
        CFileHandle* slot = &m_slots[i];
        Guard handleHold(slot->lock);
        if (slot->id == 0) return slot;
    }
    return nullptr;
}

bool CFileSystem::TakeEntryAndSlot(CFileEntry** entry, CFileHandle** slot) {
    *entry = TakeEntry();
    *slot = *entry != nullptr ? TakeSlot() : nullptr;
    if (*slot != nullptr) return true;
    if (*entry != nullptr) {
        // Give the taken entry back: no handle will use it.
        Guard entryHold((*entry)->lock);
        (*entry)->users = 0;
    }
    return false;
}

void CFileSystem::BindSlot(CFileHandle* slot, CFileMount* mount, CFileEntry* entry, uint32_t flags, int32_t priority,
                           int32_t kind) {
    Guard handleHold(slot->lock);
    slot->flags = flags;
    slot->priority = priority;
    slot->kind = kind;
    slot->entry = entry;
    slot->mount = mount;
    slot->base = slot->size = slot->position = 0;
    slot->range = false;
    slot->buffer = nullptr;
    slot->remaining = slot->requestOffset = 0;
    slot->useBlockCache = false;
    slot->error = 0;
    slot->state = kFileStateIdle;
    slot->id = NextId(slot);
    slot->done->Set();
    Guard mountHold(mount->lock);
    slot->mountPrev = nullptr;
    slot->mountNext = mount->handles;
    if (mount->handles != nullptr) mount->handles->mountPrev = slot;
    mount->handles = slot;
}

void CFileSystem::ReleaseSlot(CFileHandle* slot) {
    Guard handleHold(slot->lock);
    if (CFileMount* mount = slot->mount; mount != nullptr) {
        Guard mountHold(mount->lock);
        if (slot->mountPrev != nullptr) {
            slot->mountPrev->mountNext = slot->mountNext;
        } else if (mount->handles == slot) {
            mount->handles = slot->mountNext;
        }
        if (slot->mountNext != nullptr) slot->mountNext->mountPrev = slot->mountPrev;
    }
    if (CFileEntry* entry = slot->entry; entry != nullptr) {
        Guard entryHold(entry->lock);
        if (--entry->users <= 0) {
            entry->users = 0;
            entry->kind = kFileEntryFree;
            entry->osFile = -1;
            entry->flags = 0;
            entry->path[0] = 0;
            entry->size = 0;
            entry->callbackPosition = 0;
            entry->callbackFile = 0;
            entry->mount = nullptr;
        }
    }
    slot->mountPrev = slot->mountNext = nullptr;
    slot->id = 0;
    slot->kind = kFileHandleNone;
    slot->state = kFileStateIdle;
    slot->priority = kFilePriorityDefault;
    slot->error = 0;
    slot->entry = nullptr;
    slot->mount = nullptr;
    slot->range = false;
    slot->buffer = nullptr;
    slot->remaining = 0;
    slot->done->Set();
}

int32_t CFileSystem::WaitLocked(CFileHandle* slot) {
    m_lock.Leave();
    slot->done->Wait(platform::os::INFINITE);
    m_lock.Enter();
    return Outcome(slot);
}

int32_t CFileSystem::Outcome(CFileHandle* slot) {
    Guard handleHold(slot->lock);
    if (slot->state == kFileStateReady) return kFileOk;
    if (slot->state == kFileStateFailed) return slot->error;
    return kFileErrorInternal;
}

void CFileSystem::CacheKey(const CFileEntry& entry, char16_t* out) const {
    out[0] = 0;
    if (entry.mount == nullptr || !CopyText(entry.mount->root, out, kFilePathCapacity) ||
        !AppendText(out, kFilePathCapacity, entry.path)) {
        out[0] = 0;
    }
}

// ---- mounts and paths ----

CFileMount* CFileSystem::FindMount(const char16_t* name, int32_t length, bool ignoreCase) const {
    for (CFileMount* mount = m_usedMounts; mount != nullptr; mount = mount->next) {
        if (PathLength(mount->name) != length) continue;
        bool same = true;
        for (int32_t i = 0; i < length && same; ++i) {
            same = ignoreCase ? FoldAscii(mount->name[i]) == FoldAscii(name[i]) : mount->name[i] == name[i];
        }
        if (same) return mount;
    }
    return nullptr;
}

CFileDevice* CFileSystem::DeviceForDriveRoot(const char16_t* path, int32_t* error) const {
    // The drive part as the platform reads it: a letter ("C:") or a word ("DATA:").
    const std::u16string_view drive = platform::fs::DrivePart(std::u16string_view(path, PathLength(path)));
    if (drive.empty()) {
        *error = kFileErrorBadPath;
        return nullptr;
    }
    const std::u16string root = std::u16string(drive) + u'\\';
    CFileDevice* device = nullptr;
    switch (platform::fs::GetDriveType(root)) {
    case platform::fs::DRIVE_CDROM: device = m_devices[kFileDeviceDisc]; break;
    case platform::fs::DRIVE_FIXED:
    case platform::fs::DRIVE_REMOVABLE:
    case platform::fs::DRIVE_RAMDISK: device = m_devices[kFileDeviceHdd]; break;
    case platform::fs::DRIVE_REMOTE: device = m_devices[kFileDeviceNw]; break;
    default: *error = kFileErrorBadPath; return nullptr;
    }
    if (device == nullptr) *error = kFileErrorNoDevice;
    return device;
}

int32_t CFileSystem::Mount(const char16_t* osPath, const char16_t* name) {
    Guard hold(m_lock);
    if (!m_initialized) return kFileErrorNotInitialized;
    if (osPath == nullptr || name == nullptr) return kFileErrorInvalidArgument;
    if (osPath[0] == 0 || osPath[1] != u':') return kFileErrorBadPath;
    const int32_t nameLength = PathLength(name);
    if (nameLength <= 1 || nameLength >= kFileMountNameCapacity) return kFileErrorInvalidArgument;
    if (PathLength(osPath) >= kFilePathCapacity) return kFileErrorText;
    if (!m_slashStyle) {
        for (int32_t i = 0; i < nameLength; ++i) {
            if (!IsNameUnit(name[i]) && !(name[i] == u':' && i == nameLength - 1)) return kFileErrorInvalidArgument;
        }
        if (FindMount(name, nameLength, true) != nullptr) return kFileErrorMountExists;
    } else {
        if (name[0] != u'/') return kFileErrorInvalidArgument;
        for (int32_t i = 1; i < nameLength; ++i) {
            if (IsNameUnit(name[i])) continue;
            if (name[i] == u'/' && i != nameLength - 1 && name[i - 1] != u'/') continue;
            return kFileErrorInvalidArgument;
        }
        if (FindMount(name, nameLength, false) != nullptr) return kFileErrorMountExists;
    }
    int32_t error = kFileOk;
    CFileDevice* device = DeviceForDriveRoot(osPath, &error);
    if (device == nullptr) return error;
    CFileMount* mount = m_freeMounts;
    if (mount == nullptr) return kFileErrorNoMount;
    m_freeMounts = mount->next;
    if (m_freeMounts != nullptr) m_freeMounts->prev = nullptr;
    Guard mountHold(mount->lock);
    CopyText(name, mount->name, kFileMountNameCapacity);
    CopyText(osPath, mount->root, kFilePathCapacity);
    mount->currentDirectory[0] = 0;
    mount->device = device;
    mount->handles = nullptr;
    mount->prev = nullptr;
    mount->next = m_usedMounts;
    if (m_usedMounts != nullptr) m_usedMounts->prev = mount;
    m_usedMounts = mount;
    if (!m_slashStyle && m_currentMount == nullptr) m_currentMount = mount;
    return kFileOk;
}

int32_t CFileSystem::Mount(const char* osPath, const char* name) {
    char16_t wideRoot[kFilePathCapacity];
    char16_t wideName[kFilePathCapacity];
    if (osPath == nullptr || name == nullptr) return kFileErrorInvalidArgument;
    if (!NarrowToWide(osPath, wideRoot, kFilePathCapacity) || !NarrowToWide(name, wideName, kFilePathCapacity)) {
        return kFileErrorText;
    }
    return Mount(wideRoot, wideName);
}

int32_t CFileSystem::ResolvePath(const char16_t* path, char16_t separator, CFileMount** mount, char16_t* relative) {
    Guard hold(m_lock);
    if (!m_initialized) return kFileErrorNotInitialized;
    if (path == nullptr || mount == nullptr || relative == nullptr) return kFileErrorInvalidArgument;
    *mount = nullptr;
    relative[0] = 0;
    if (!m_slashStyle) {
        if (IsNetworkPath(path)) return kFileErrorBadPath;
        const char16_t* rest = path;
        CFileMount* found = nullptr;
        int32_t colon = -1;
        for (int32_t i = 0; path[i] != 0; ++i) {
            if (path[i] == u':') {
                colon = i;
                break;
            }
        }
        if (colon >= 0) {
            found = FindMount(path, colon + 1, true);
            if (found == nullptr) return kFileErrorBadPath;
            rest = path + colon + 1;
        } else {
            found = m_currentMount;
            if (found == nullptr) return kFileErrorBadPath;
        }
        const int32_t result = IsSeparator(rest[0])
                                   ? NormalizePath(u"", rest + 1, relative, kFilePathCapacity, separator)
                                   : NormalizePath(found->currentDirectory, rest, relative, kFilePathCapacity, separator);
        if (result != kFileOk) return result;
        *mount = found;
        return kFileOk;
    }
    char16_t full[kFilePathCapacity];
    int32_t result;
    if (path[0] == u'/') {
        result = NormalizePath(u"", path + 1, full, kFilePathCapacity, separator);
    } else {
        char16_t base[kFileMountNameCapacity + kFilePathCapacity] = {};
        if (m_currentMount != nullptr) {
            CopyText(m_currentMount->name, base, kFileMountNameCapacity);
            AppendText(base, kFileMountNameCapacity + kFilePathCapacity, m_currentMount->currentDirectory);
        }
        result = NormalizePath(base, path, full, kFilePathCapacity, separator);
    }
    if (result != kFileOk) return result;
    if (full[0] == 0) return kFileOk;  // the root of the name space: no mount
    for (CFileMount* candidate = m_usedMounts; candidate != nullptr; candidate = candidate->next) {
        const int32_t length = PathLength(candidate->name);
        bool prefix = true;
        for (int32_t i = 0; i < length && prefix; ++i) {
            const char16_t a = candidate->name[i];
            const char16_t b = full[i];
            prefix = a == b || (IsSeparator(a) && IsSeparator(b));
        }
        if (!prefix || (full[length] != 0 && !IsSeparator(full[length]))) continue;
        if (!CopyText(full + length, relative, kFilePathCapacity)) return kFileErrorText;
        *mount = candidate;
        return kFileOk;
    }
    return kFileErrorBadPath;
}

int32_t CFileSystem::SetCurrentDirectory(const char16_t* path) {
    Guard hold(m_lock);
    if (!m_initialized) return kFileErrorNotInitialized;
    CFileMount* mount = nullptr;
    char16_t relative[kFilePathCapacity];
    const int32_t result = ResolvePath(path, u'/', &mount, relative);
    if (result != kFileOk) return result;
    if (mount == nullptr) return kFileErrorBadPath;
    const int32_t length = PathLength(relative);
    if (length > 0 && relative[length - 1] == u'/') relative[length - 1] = 0;
    Guard mountHold(mount->lock);
    CopyText(relative, mount->currentDirectory, kFilePathCapacity);
    m_currentMount = mount;
    return kFileOk;
}

int32_t CFileSystem::SetCurrentDirectory(const char* path) {
    char16_t wide[kFilePathCapacity];
    if (path == nullptr) return kFileErrorInvalidArgument;
    if (!NarrowToWide(path, wide, kFilePathCapacity)) return kFileErrorText;
    return SetCurrentDirectory(wide);
}

int32_t CFileSystem::FillInfoPath(const char16_t* first, const char16_t* second, char16_t from, char16_t to,
                                  SFileInfo* out) const {
    char16_t text[kFilePathCapacity] = {};
    if (!CopyText(first, text, kFilePathCapacity) || !AppendText(text, kFilePathCapacity, second, from, to) ||
        !WideToNarrow(text, out->path, static_cast<int32_t>(sizeof out->path))) {
        out->path[0] = 0;
        return kFileErrorText;
    }
    return kFileOk;
}

int32_t CFileSystem::GetPathInfo(const char16_t* path, SFileInfo* out) {
    Guard hold(m_lock);
    if (!m_initialized) return kFileErrorNotInitialized;
    if (out == nullptr || path == nullptr) return kFileErrorInvalidArgument;
    CFileMount* mount = nullptr;
    char16_t relative[kFilePathCapacity];
    int32_t result = ResolvePath(path, u'\\', &mount, relative);
    if (result != kFileOk) return result;
    if (mount == nullptr) return kFileErrorBadPath;
    char16_t system[kFilePathCapacity] = {};
    if (!CopyText(mount->root, system, kFilePathCapacity) || !AppendText(system, kFilePathCapacity, relative)) {
        return kFileErrorText;
    }
    platform::fs::FindData found;
    const uint32_t error = platform::fs::FindFirstFile(std::u16string_view(system, PathLength(system)), found);
    if (error != 0) return platform::fs::MapOsError(error);
    *out = SFileInfo{};
    out->kind = (found.attributes & platform::fs::FILE_ATTRIBUTE_DIRECTORY) != 0 ? 2 : 1;
    out->size = found.size;
    platform::fs::LocalDateTime local;
    auto toDate = [&](uint64_t fileTime) {
        SFileDate date;
        if (platform::fs::FileTimeToLocal(fileTime, local)) {
            date = SFileDate{local.year, local.month, local.day, local.hour, local.minute, local.second, 0};
        }
        return date;
    };
    out->created = toDate(found.times.created);
    out->written = toDate(found.times.lastWrite);
    out->accessed = toDate(found.times.lastAccess);
    out->media = mount->device->MediaCode();
    return FillInfoPath(mount->name, relative, u'\\', u'/', out);
}

int32_t CFileSystem::GetPathInfo(const char* path, SFileInfo* out) {
    char16_t wide[kFilePathCapacity];
    if (path == nullptr) return kFileErrorInvalidArgument;
    if (!NarrowToWide(path, wide, kFilePathCapacity)) return kFileErrorText;
    return GetPathInfo(wide, out);
}

int32_t CFileSystem::DeleteFile(const char16_t* path) {
    Guard hold(m_lock);
    if (!m_initialized) return kFileErrorNotInitialized;
    if (path == nullptr) return kFileErrorInvalidArgument;
    CFileMount* mount = nullptr;
    char16_t relative[kFilePathCapacity];
    const int32_t result = ResolvePath(path, u'\\', &mount, relative);
    if (result != kFileOk) return result;
    if (mount == nullptr) return kFileErrorBadPath;
    char16_t system[kFilePathCapacity] = {};
    char16_t key[kFilePathCapacity] = {};
    if (!CopyText(mount->root, system, kFilePathCapacity) || !AppendText(system, kFilePathCapacity, relative) ||
        !CopyText(mount->root, key, kFilePathCapacity) || !AppendText(key, kFilePathCapacity, relative, u'\\', u'/')) {
        return kFileErrorText;
    }
    if (m_blockCache != nullptr) m_blockCache->Drop(std::u16string_view(key, PathLength(key)));
    return platform::fs::MapOsError(platform::fs::DeleteFile(std::u16string_view(system, PathLength(system))));
}

int32_t CFileSystem::DeleteFile(const char* path) {
    char16_t wide[kFilePathCapacity];
    if (path == nullptr) return kFileErrorInvalidArgument;
    if (!NarrowToWide(path, wide, kFilePathCapacity)) return kFileErrorText;
    return DeleteFile(wide);
}

// ---- handles ----

int32_t CFileSystem::IssueOpen(CFileHandle* slot, CFileEntry* entry, CFileDevice* device, bool checkAccess,
                               uint64_t* handle, bool async) {
    (void)entry;
    if (checkAccess) {
        const uint32_t access = slot->flags & kFileOpenAccessMask;
        int32_t refusal = kFileOk;
        if (access == 0) refusal = kFileErrorInvalidArgument;
        else if ((access & kFileOpenWrite) != 0 && !device->CanWrite()) refusal = kFileErrorNotWritable;
        if (refusal != kFileOk) {
            ReleaseSlot(slot);
            return refusal;
        }
    }
    uint64_t id;
    {
        Guard handleHold(slot->lock);
        slot->state = kFileStateOpenPending;
        slot->done->Reset();
        id = slot->id;
    }
    if (!device->Enqueue(slot)) {
        ReleaseSlot(slot);
        return kFileErrorInternal;
    }
    if (async) {
        *handle = id;
        return kFileOk;
    }
    const int32_t result = WaitLocked(slot);
    if (result != kFileOk) {
        ReleaseSlot(slot);
        return result == kFileErrorInternal ? kFileErrorInternal : result;
    }
    *handle = id;
    return kFileOk;
}

int32_t CFileSystem::OpenFile(const char16_t* path, uint32_t flags, int32_t priority, uint64_t* handle,
                              uint64_t userValue, bool async) {
    (void)userValue;
    Guard hold(m_lock);
    if (!m_initialized) return kFileErrorNotInitialized;
    if (path == nullptr || handle == nullptr || priority < 0 || priority >= kFilePriorityCount) {
        return kFileErrorInvalidArgument;
    }
    CFileMount* mount = nullptr;
    char16_t relative[kFilePathCapacity] = {};
    if ((flags & kFileOpenOsPath) == 0) {
        const int32_t result = ResolvePath(path, u'/', &mount, relative);
        if ((result != kFileOk || mount == nullptr) && (flags & kFileOpenNoOsFallback) != 0) {
            return result != kFileOk ? result : kFileErrorBadPath;
        }
    }
    if (mount == nullptr) {
        if (!m_osPaths && (flags & kFileOpenOsPath) == 0) return kFileErrorBadPath;
        if (PathLength(path) >= kFilePathCapacity) return kFileErrorText;
        CFileDevice* device = nullptr;
        std::u16string system;
        if (IsNetworkPath(path)) {
            device = m_devices[kFileDeviceNw];
            system.assign(path);
        } else {
            if (platform::fs::GetFullPathName(std::u16string_view(path, PathLength(path)), system) != 0) {
                return kFileErrorBadPath;
            }
            int32_t error = kFileOk;
            device = DeviceForDriveRoot(system.c_str(), &error);
            if (device == nullptr) return kFileErrorBadPath;
        }
        if (device == nullptr) return kFileErrorBadPath;
        std::replace(system.begin(), system.end(), u'\\', u'/');
        if (system.size() >= static_cast<size_t>(kFilePathCapacity)) return kFileErrorText;
        std::memcpy(relative, system.c_str(), sizeof(char16_t) * (system.size() + 1));
        mount = &device->AnonymousMount();
    }
    CFileDevice* device = mount->device;
    CFileEntry* entry = nullptr;
    CFileHandle* slot = nullptr;
    if (!TakeEntryAndSlot(&entry, &slot)) return kFileErrorNoSlot;
    {
        Guard entryHold(entry->lock);
        entry->kind = kFileEntryOs;
        entry->flags = flags;
        entry->osFile = -1;
        CopyText(relative, entry->path, kFilePathCapacity);
        entry->media = device->MediaCode();
        entry->mount = mount;
        entry->users = 1;
    }
    BindSlot(slot, mount, entry, flags, priority, kFileHandleOs);
    return IssueOpen(slot, entry, device, true, handle, async);
}

int32_t CFileSystem::OpenFile(const char* path, uint32_t flags, int32_t priority, uint64_t* handle,
                              uint64_t userValue, bool async) {
    char16_t wide[kFilePathCapacity];
    if (path == nullptr) return kFileErrorInvalidArgument;
    if (!NarrowToWide(path, wide, kFilePathCapacity)) return kFileErrorText;
    return OpenFile(wide, flags, priority, handle, userValue, async);
}

int32_t CFileSystem::OpenCallbackFile(const char16_t* path, uint32_t flags, int32_t priority,
                                      const SFileCallbacks* callbacks, uint64_t userValue, uint64_t* handle,
                                      bool async) {
    Guard hold(m_lock);
    if (!m_initialized) return kFileErrorNotInitialized;
    if (path == nullptr || callbacks == nullptr || handle == nullptr || priority < 0 ||
        priority >= kFilePriorityCount) {
        return kFileErrorInvalidArgument;
    }
    // The device thread calls these without checking: a table missing one is refused here.
    if (callbacks->open == nullptr || callbacks->close == nullptr || callbacks->read == nullptr ||
        callbacks->seek == nullptr || callbacks->getSize == nullptr || callbacks->getDates == nullptr) {
        return kFileErrorInvalidArgument;
    }
    CFileDevice* device = nullptr;
    switch (callbacks->media) {
    case 0:
    case 1:
    case 2: device = m_devices[kFileDeviceHdd]; break;
    case 3: device = m_devices[kFileDeviceNw]; break;
    case 4: device = m_devices[kFileDeviceDisc]; break;
    default: return kFileErrorInvalidArgument;
    }
    if (device == nullptr) return kFileErrorInvalidArgument;
    if (PathLength(path) >= kFilePathCapacity) return kFileErrorText;
    CFileEntry* entry = nullptr;
    CFileHandle* slot = nullptr;
    if (!TakeEntryAndSlot(&entry, &slot)) return kFileErrorNoSlot;
    CFileMount* mount = &device->AnonymousMount();
    {
        Guard entryHold(entry->lock);
        entry->kind = kFileEntryCallback;
        entry->flags = flags;
        entry->osFile = -1;
        CopyText(path, entry->path, kFilePathCapacity);
        entry->media = callbacks->media;
        entry->callbacks = *callbacks;
        entry->userValue = userValue;
        entry->callbackFile = 0;
        entry->callbackPosition = 0;
        entry->mount = mount;
        entry->users = 1;
    }
    BindSlot(slot, mount, entry, flags, priority, kFileHandleCallback);
    return IssueOpen(slot, entry, device, false, handle, async);
}

int32_t CFileSystem::OpenCallbackFile(const char* path, uint32_t flags, int32_t priority,
                                      const SFileCallbacks* callbacks, uint64_t userValue, uint64_t* handle,
                                      bool async) {
    char16_t wide[kFilePathCapacity];
    if (path == nullptr) return kFileErrorInvalidArgument;
    if (!NarrowToWide(path, wide, kFilePathCapacity)) return kFileErrorText;
    return OpenCallbackFile(wide, flags, priority, callbacks, userValue, handle, async);
}

int32_t CFileSystem::OpenFileRange(uint64_t handle, uint64_t offset, uint64_t size, uint32_t flags, int32_t priority,
                                   uint64_t* out) {
    Guard hold(m_lock);
    if (!m_initialized) return kFileErrorNotInitialized;
    if (out == nullptr || priority < 0 || priority >= kFilePriorityCount) return kFileErrorInvalidArgument;
    CFileHandle* parent = LookUpHandle(handle);
    if (parent == nullptr) return kFileErrorBadHandle;
    CFileEntry* entry;
    CFileMount* mount;
    int32_t kind;
    {
        Guard parentHold(parent->lock);
        if (parent->range) {
            if (size > parent->size || offset > parent->size - size) return kFileErrorInvalidArgument;
            offset += parent->base;
        }
        entry = parent->entry;
        mount = parent->mount;
        kind = parent->kind;
    }
    {
        Guard entryHold(entry->lock);
        const bool open = entry->kind == kFileEntryOs ? entry->osFile != -1
                                                      : (entry->kind == kFileEntryCallback && entry->osFile == 0);
        if (!open) return kFileErrorInvalidArgument;
        if (offset >= entry->size || size > entry->size - offset) return kFileErrorInvalidArgument;
        const uint32_t access = flags & kFileOpenAccessMask;
        if ((access & kFileOpenWrite) != 0) return kFileErrorNotWritable;
        if (access != kFileOpenRead) return kFileErrorInvalidArgument;
        if ((entry->flags & kFileOpenAccessMask) != kFileOpenRead) return kFileErrorNotReadable;
    }
    CFileHandle* slot = TakeSlot();
    if (slot == nullptr) return kFileErrorNoSlot;
    {
        Guard entryHold(entry->lock);
        ++entry->users;
    }
    BindSlot(slot, mount, entry, flags & ~(kFileOpenWrite | kFileOpenCreate | kFileOpenKeepExisting), priority, kind);
    Guard slotHold(slot->lock);
    slot->base = offset;
    slot->size = size;
    slot->position = 0;
    slot->range = true;
    slot->state = kFileStateReady;
    *out = slot->id;
    return kFileOk;
}

int32_t CFileSystem::CloseFile(uint64_t* handle, bool async) {
    Guard hold(m_lock);
    if (!m_initialized) return kFileErrorNotInitialized;
    if (handle == nullptr) return kFileErrorInvalidArgument;
    CFileHandle* slot = LookUpHandle(*handle);
    if (slot == nullptr) return kFileErrorBadHandle;
    int32_t state;
    CFileEntry* entry;
    CFileDevice* device;
    {
        Guard handleHold(slot->lock);
        state = slot->state;
        entry = slot->entry;
        device = slot->mount->device;
    }
    if (state == kFileStateIdle) {
        *handle = 0;
        return kFileOk;
    }
    if (state >= kFileStateOpenPending && state <= 7) return kFileErrorBusy;
    int32_t users;
    {
        Guard entryHold(entry->lock);
        users = entry->users;
    }
    if (users > 1) {
        ReleaseSlot(slot);
        *handle = 0;
        return kFileOk;
    }
    if (!device->CanWrite()) {
        CFileDevice::CloseEntryFile(*entry);
        ReleaseSlot(slot);
        *handle = 0;
        return kFileOk;
    }
    {
        Guard handleHold(slot->lock);
        slot->state = kFileStateClosePending;
        slot->done->Reset();
    }
    if (!EnqueueOrFail(device, slot)) return kFileErrorInternal;
    if (async) return kFileOk;
    m_lock.Leave();
    slot->done->Wait(platform::os::INFINITE);
    m_lock.Enter();
    *handle = 0;
    return kFileOk;
}

int32_t CFileSystem::QueueTransfer(CFileHandle* slot, int32_t state, uint8_t* buffer, uint64_t offset,
                                   uint64_t length, bool async) {
    CFileDevice* device;
    {
        Guard handleHold(slot->lock);
        device = slot->mount->device;
        slot->position = offset;
        if (length == 0) return kFileOk;  // nothing to move: done at once
        slot->buffer = buffer;
        slot->remaining = length;
        slot->requestOffset = offset;
        slot->useBlockCache = (slot->flags & kFileOpenBlockCache) != 0 && m_blockCache != nullptr;
        slot->state = state;
        slot->done->Reset();
    }
    if (async) return EnqueueOrFail(device, slot) ? kFileOk : kFileErrorInternal;
    // A synchronous transfer may run right here when the device is idle; the lock is left
    // around it as around any wait.
    m_lock.Leave();
    const CFileDevice::ERun run = device->RunOrEnqueue(slot);
    m_lock.Enter();
    if (!FailUnlessTaken(run != CFileDevice::ERun::Refused, slot)) return kFileErrorInternal;
    return run == CFileDevice::ERun::Done ? Outcome(slot) : WaitLocked(slot);
}

int32_t CFileSystem::ReadFile(uint64_t handle, void* buffer, uint64_t size, uint64_t* bytes, bool async) {
    Guard hold(m_lock);
    if (!m_initialized) return kFileErrorNotInitialized;
    CFileHandle* slot = LookUpHandle(handle);
    if (slot == nullptr) return kFileErrorBadHandle;
    uint64_t position;
    {
        Guard handleHold(slot->lock);
        position = slot->position;
    }
    m_lock.Leave();
    const int32_t result = ReadFileAt(handle, position, buffer, size, bytes, async);
    m_lock.Enter();
    return result;
}

int32_t CFileSystem::ReadFileAt(uint64_t handle, uint64_t offset, void* buffer, uint64_t size, uint64_t* bytes,
                                bool async) {
    Guard hold(m_lock);
    if (!m_initialized) return kFileErrorNotInitialized;
    CFileHandle* slot = LookUpHandle(handle);
    if (slot == nullptr) return kFileErrorBadHandle;
    uint64_t length;
    {
        Guard handleHold(slot->lock);
        const int32_t refusal = TransferRefusal(*slot, kFileOpenRead, kFileErrorNotReadable);
        if (refusal != kFileOk) return refusal;
        length = offset >= slot->size ? 0 : std::min(size, slot->size - offset);
    }
    if (buffer == nullptr && length != 0) return kFileErrorInvalidArgument;
    if (bytes != nullptr) *bytes = length;
    return QueueTransfer(slot, kFileStateReadPending, static_cast<uint8_t*>(buffer), offset, length, async);
}

int32_t CFileSystem::WriteFile(uint64_t handle, const void* buffer, uint64_t size, uint64_t* bytes, bool async) {
    Guard hold(m_lock);
    if (!m_initialized) return kFileErrorNotInitialized;
    CFileHandle* slot = LookUpHandle(handle);
    if (slot == nullptr) return kFileErrorBadHandle;
    uint64_t position;
    {
        Guard handleHold(slot->lock);
        const int32_t refusal = TransferRefusal(*slot, kFileOpenWrite, kFileErrorNotWritable);
        if (refusal != kFileOk) return refusal;
        CFileDevice* device = slot->mount->device;
        if (slot->kind == kFileHandleCallback) {
            // A callback file without a write callback, or on a device with no write chunk
            // and none of its own, could never make progress.
            const SFileCallbacks& calls = slot->entry->callbacks;
            if (calls.write == nullptr || (!device->CanWrite() && calls.firstWriteChunk == 0)) {
                return kFileErrorNotWritable;
            }
        } else if (!device->CanWrite()) {
            return kFileErrorNotWritable;
        }
        position = slot->position;
    }
    if (buffer == nullptr && size != 0) return kFileErrorInvalidArgument;
    if (bytes != nullptr) *bytes = size;
    return QueueTransfer(slot, kFileStateWritePending, static_cast<uint8_t*>(const_cast<void*>(buffer)), position, size,
                         async);
}

int32_t CFileSystem::SeekFile(uint64_t handle, int64_t offset, int32_t mode, uint64_t* newPosition, bool beyondEnd) {
    Guard hold(m_lock);
    if (!m_initialized) return kFileErrorNotInitialized;
    CFileHandle* slot = LookUpHandle(handle);
    if (slot == nullptr) return kFileErrorBadHandle;
    Guard handleHold(slot->lock);
    if (slot->state == kFileStateIdle) return kFileErrorNotOpen;
    if (slot->state >= kFileStateOpenPending && slot->state <= kFileStateWritePending) return kFileErrorBusy;
    if (slot->state == kFileStateFailed) return slot->error;
    __int128 target = offset;
    switch (mode) {
    case 0: break;
    case 1: target += slot->position; break;
    case 2: target += slot->size; break;
    default: return kFileErrorInvalidArgument;
    }
    if (target < 0) target = 0;
    if (target > static_cast<__int128>(slot->size) && !beyondEnd) target = slot->size;
    if (target > static_cast<__int128>(UINT64_MAX)) target = UINT64_MAX;
    slot->position = static_cast<uint64_t>(target);
    if (newPosition != nullptr) *newPosition = slot->position;
    return kFileOk;
}

uint64_t CFileSystem::GetFileSize(uint64_t handle) {
    Guard hold(m_lock);
    if (!m_initialized) return 0;
    CFileHandle* slot = LookUpHandle(handle);
    if (slot == nullptr) return 0;
    Guard handleHold(slot->lock);
    if (slot->state == kFileStateWritePending) return std::max(slot->size, slot->position + slot->remaining);
    return slot->size;
}

uint64_t CFileSystem::GetFilePosition(uint64_t handle) {
    Guard hold(m_lock);
    if (!m_initialized) return 0;
    CFileHandle* slot = LookUpHandle(handle);
    if (slot == nullptr) return 0;
    Guard handleHold(slot->lock);
    if (slot->state == kFileStateReadPending || slot->state == kFileStateWritePending) {
        return slot->position + slot->remaining;
    }
    return slot->position;
}

int32_t CFileSystem::GetFileInfo(uint64_t handle, SFileInfo* out) {
    Guard hold(m_lock);
    if (!m_initialized) return kFileErrorNotInitialized;
    if (out == nullptr) return kFileErrorInvalidArgument;
    CFileHandle* slot = LookUpHandle(handle);
    if (slot == nullptr) return kFileErrorBadHandle;
    Guard handleHold(slot->lock);
    Guard entryHold(slot->entry->lock);
    const CFileEntry& entry = *slot->entry;
    *out = SFileInfo{};
    out->kind = 1;
    out->media = entry.media;
    out->size = slot->size;
    out->created = entry.created;
    out->written = entry.written;
    out->accessed = entry.accessed;
    if (slot->range) return kFileOk;
    if (slot->kind == kFileHandleCallback) return FillInfoPath(u"", entry.path, 0, 0, out);
    return FillInfoPath(slot->mount->name, entry.path, 0, 0, out);
}

int32_t CFileSystem::GetFilePriority(uint64_t handle) {
    Guard hold(m_lock);
    if (!m_initialized) return kFilePriorityDefault;
    CFileHandle* slot = LookUpHandle(handle);
    if (slot == nullptr) return kFilePriorityDefault;
    Guard handleHold(slot->lock);
    return slot->priority;
}

int32_t CFileSystem::SetFilePriority(uint64_t handle, int32_t priority) {
    Guard hold(m_lock);
    if (!m_initialized) return kFileErrorNotInitialized;
    if (priority < 0 || priority >= kFilePriorityCount) return kFileErrorInvalidArgument;
    CFileHandle* slot = LookUpHandle(handle);
    if (slot == nullptr) return kFileErrorBadHandle;
    Guard handleHold(slot->lock);
    if (slot->state == kFileStateIdle) return kFileErrorNotOpen;
    slot->priority = priority;
    return kFileOk;
}

int32_t CFileSystem::WaitFile(uint64_t handle) {
    Guard hold(m_lock);
    if (!m_initialized) return kFileErrorNotInitialized;
    CFileHandle* slot = LookUpHandle(handle);
    if (slot == nullptr) return kFileErrorBadHandle;
    m_lock.Leave();
    slot->done->Wait(platform::os::INFINITE);
    m_lock.Enter();
    Guard handleHold(slot->lock);
    if (slot->id != handle) return kFileOk;  // an asynchronous close finished and freed the slot
    if (slot->state == kFileStateIdle) return kFileErrorNotOpen;
    if (slot->state == kFileStateFailed) return slot->error;
    return slot->state == kFileStateReady ? kFileOk : kFileErrorInternal;
}

bool CFileSystem::IsFileBusy(uint64_t handle) {
    Guard hold(m_lock);
    if (!m_initialized) return false;
    CFileHandle* slot = LookUpHandle(handle);
    if (slot == nullptr) return false;
    Guard handleHold(slot->lock);
    return slot->state >= kFileStateOpenPending && slot->state <= kFileStateWritePending;
}

} // namespace jxgl
