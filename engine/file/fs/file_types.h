#pragma once
// The records and numbers shared by the engine file system's callers: result codes, open
// flags, settings flags, dates, file information and the callback table of files that the
// application serves itself. Every file-system operation answers 0 or one of the negative
// codes below.
//
//   uint64_t handle = 0;
//   int32_t rc = fs->OpenFile(u"DATA:movie/op.bin", jxgl::kFileOpenRead, jxgl::kFilePriorityDefault,
//                             &handle, 0, false);
//   if (rc == jxgl::kFileErrorNotFound) ...

#include <cstdint>

namespace jxgl {

// ---- result codes ----
inline constexpr int32_t kFileOk = 0;
inline constexpr int32_t kFileErrorInvalidArgument = -1;   ///< also the system's "bad arguments"
inline constexpr int32_t kFileErrorServicesOwnOne = -2;    ///< the core services already own a file system
inline constexpr int32_t kFileErrorAlreadyInitialized = -3;///< already initialised; device already running
inline constexpr int32_t kFileErrorNoMount = -4;           ///< no free mount record
inline constexpr int32_t kFileErrorNoSlot = -5;            ///< no free file entry or handle slot
inline constexpr int32_t kFileErrorBadPath = -6;           ///< the path cannot be resolved
inline constexpr int32_t kFileErrorMountExists = -7;
inline constexpr int32_t kFileErrorBusy = -8;              ///< a request is pending; a device still has work
inline constexpr int32_t kFileErrorNoDevice = -10;         ///< the drive type's device was not created
inline constexpr int32_t kFileErrorNotInitialized = -12;
inline constexpr int32_t kFileErrorInternal = -14;         ///< not queued, or a wait ended in an odd state
inline constexpr int32_t kFileErrorText = -15;             ///< text conversion failed or a path is too long
inline constexpr int32_t kFileErrorBadHandle = -16;        ///< invalid or stale handle
inline constexpr int32_t kFileErrorNoThread = -17;
inline constexpr int32_t kFileErrorNotOpen = -19;
inline constexpr int32_t kFileErrorShortTransfer = -21;
inline constexpr int32_t kFileErrorNotReadable = -22;
inline constexpr int32_t kFileErrorNotWritable = -23;      ///< not opened for writing, or the device cannot write
inline constexpr int32_t kFileErrorNoMoreFiles = -24;
inline constexpr int32_t kFileErrorNotFound = -26;
inline constexpr int32_t kFileErrorOs = -28;               ///< other system errors; the file is not open
inline constexpr int32_t kFileErrorAlreadyExists = -34;

// ---- open flags (OpenFile, OpenCallbackFile, OpenFileRange) ----
inline constexpr uint32_t kFileOpenRead = 0x1;
inline constexpr uint32_t kFileOpenWrite = 0x2;
inline constexpr uint32_t kFileOpenAccessMask = 0x3;
inline constexpr uint32_t kFileOpenCreate = 0x4;        ///< create when writing
inline constexpr uint32_t kFileOpenKeepExisting = 0x8;  ///< with kFileOpenCreate: open or create; without: always a new empty file
inline constexpr uint32_t kFileOpenBlockCache = 0x40;   ///< transfers go through the block read cache
inline constexpr uint32_t kFileOpenOsPath = 0x1000;     ///< the path is a system path; mounts are not consulted
inline constexpr uint32_t kFileOpenNoOsFallback = 0x2000;///< a failed mount resolution is final

// ---- settings flags (SFileSystemSettings::flags) ----
inline constexpr uint32_t kFileSystemDisc = 0x1;
inline constexpr uint32_t kFileSystemHdd = 0x2;
inline constexpr uint32_t kFileSystemNw = 0x4;
inline constexpr uint32_t kFileSystemSlashStyle = 0x10000;
inline constexpr uint32_t kFileSystemMountCurrentDrive = 0x20000;
inline constexpr uint32_t kFileSystemOsPaths = 0x40000;
inline constexpr uint32_t kFileSystemBlockCache = 0x80000;
inline constexpr uint32_t kFileSystemReservedTable = 0x100000;
inline constexpr uint32_t kFileSystemUtf8 = 0x200000;

/// Device numbers, also the order the devices are created in.
inline constexpr int32_t kFileDeviceDisc = 0;
inline constexpr int32_t kFileDeviceHdd = 1;
inline constexpr int32_t kFileDeviceNw = 2;
inline constexpr int32_t kFileDeviceCount = 3;

/// Request priorities: 0..7, 7 served first.
inline constexpr int32_t kFilePriorityCount = 8;
inline constexpr int32_t kFilePriorityDefault = 2;

/// Media codes of SFileInfo::media.
inline constexpr int32_t kFileMediaUnknown = 0;   ///< also what network files report
inline constexpr int32_t kFileMediaRemovable = 1;
inline constexpr int32_t kFileMediaFixed = 2;
inline constexpr int32_t kFileMediaNetwork = 3;
inline constexpr int32_t kFileMediaOptical = 4;

/// Path texts: UTF-16 units of a path buffer, and of a mount name.
inline constexpr int32_t kFilePathCapacity = 1024;
inline constexpr int32_t kFileMountNameCapacity = 256;

/// A local calendar date of a file, to the second (8 bytes).
struct SFileDate {
    uint16_t year = 0;
    uint8_t month = 0;
    uint8_t day = 0;
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t second = 0;
    uint8_t zero = 0;
};
static_assert(sizeof(SFileDate) == 8, "SFileDate is 8 bytes");

/// Information on a file or folder (CFileSystem::GetFileInfo, CFileSystem::GetPathInfo).
struct SFileInfo {
    int32_t kind = 0;            ///< 1 file, 2 folder
    int32_t media = 0;           ///< kFileMedia*: 4 Disc, 2 Hdd, 0 Nw, or a callback file's own code
    uint64_t size = 0;
    SFileDate created;
    SFileDate written;
    SFileDate accessed;
    char path[1024] = {};        ///< narrow, NUL-terminated
};

/// The application's callbacks serving one file (CFileSystem::OpenCallbackFile). Each
/// callback answers 0 on success; any other value fails the request (a positive value is
/// reported as kFileErrorOs so that it cannot read as "bytes left"). Chunk sizes of 0 and
/// bursts below 1 take the device's own.
struct SFileCallbacks {
    int32_t media = 1;               ///< 0, 1, 2: Hdd; 3: Nw; 4: Disc; also the reported media code
    uint64_t firstReadChunk = 0;
    uint64_t nextReadChunk = 0;
    uint64_t firstWriteChunk = 0;
    uint64_t nextWriteChunk = 0;
    int32_t readBurst = 0;
    int32_t writeBurst = 0;
    int32_t (*open)(const char* path, uint32_t openFlags, uint64_t* file, uint64_t user) = nullptr;
    void (*close)(uint64_t file, uint64_t user) = nullptr;
    int32_t (*read)(uint64_t file, void* buffer, uint64_t size, uint64_t* bytesRead, uint64_t user) = nullptr;
    int32_t (*write)(uint64_t file, const void* buffer, uint64_t size, uint64_t* bytesWritten, uint64_t user) = nullptr;
    /// mode is always 0 (from the start).
    int32_t (*seek)(uint64_t file, int64_t offset, int32_t mode, uint64_t* newPosition, uint64_t user) = nullptr;
    int32_t (*getSize)(uint64_t file, uint64_t* size, uint64_t user) = nullptr;
    /// Any of the three outputs may be null.
    int32_t (*getDates)(uint64_t file, SFileDate* created, SFileDate* written, SFileDate* accessed,
                        uint64_t user) = nullptr;
    int32_t (*flush)(uint64_t file, uint64_t user) = nullptr;  ///< never called by the file system
};

} // namespace jxgl
