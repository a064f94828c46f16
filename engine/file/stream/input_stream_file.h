#pragma once
// An input stream over an engine file-system handle. Every operation is a synchronous file
// request, so the caller blocks while the device thread performs it.
//
//   jxgl::CFileInputStream stream;
//   if (!jxgl::OpenFileInputStream(stream, u"DATA:table.bin", 0, 2, 0)) return false;
//   uint64_t size = jxgl::GetFileInputStreamSize(stream);
//   stream.ReadBytes(buffer, 0, size);
//   stream.Close();                                    // also run by destruction
//
// File streams turn every file-system error into 0 bytes (or false); the code is not kept.
// The file system is the one the core services own unless the open names another.

#include "engine/file/stream/input_stream.h"

#include <cstdint>

namespace jxgl {

class CFileSystem;

/// Reads a file through the engine file system.
class CFileInputStream final : public IInputStream {
public:
    CFileInputStream() = default;
    /// Close.
    ~CFileInputStream() override;
    CFileInputStream(const CFileInputStream&) = delete;
    CFileInputStream& operator=(const CFileInputStream&) = delete;

    /// Closes the handle (synchronously) when one is held.
    void Close() override;
    /// Seeks ahead without passing the end; answers how far the position moved (0 on error).
    uint64_t Skip(uint64_t count) override;
    bool ReadByte(uint8_t& out) override;
    /// The bytes the read reported on success, 0 on any error.
    uint64_t ReadBytes(void* buffer, uint64_t offset, uint64_t length) override;

    /// The file-system handle (0 when closed).
    uint64_t GetHandle() const { return m_handle; }
    /// The file system the handle belongs to (null when closed).
    CFileSystem* GetFileSystem() const { return m_fileSystem; }

private:
    friend bool OpenFileInputStream(CFileInputStream&, const char16_t*, uint32_t, int32_t, uint64_t,
                                    CFileSystem*);
    friend bool OpenFileInputStream(CFileInputStream&, const char*, uint32_t, int32_t, uint64_t,
                                    CFileSystem*);

    uint64_t m_handle = 0;
    CFileSystem* m_fileSystem = nullptr;
};

/// Closes the stream, then opens `path` for reading (read access added to `flags`) and waits.
/// False, with the handle 0, when there is no file system or the open fails.
bool OpenFileInputStream(CFileInputStream& stream, const char16_t* path, uint32_t flags, int32_t priority,
                         uint64_t userValue, CFileSystem* fileSystem = nullptr);
/// Narrow-text form, converted with the file system's code page.
bool OpenFileInputStream(CFileInputStream& stream, const char* path, uint32_t flags, int32_t priority,
                         uint64_t userValue, CFileSystem* fileSystem = nullptr);
/// The file's size in bytes (0 when closed).
uint64_t GetFileInputStreamSize(const CFileInputStream& stream);
/// The read position (0 when closed).
uint64_t GetFileInputStreamPosition(const CFileInputStream& stream);

} // namespace jxgl

using jxgl::CFileInputStream;
