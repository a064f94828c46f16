#pragma once
// The file operations the object system's streams, package readers and the split data file
// cache need, as one small interface. CEngineObjectFiles serves them from the engine file
// system; tests and tools can serve them from memory and count what is read.
//
//   jxgl::CFileSystem* fs = services->GetFileSystem();
//   quon::CEngineObjectFiles files(fs);
//   quon::CVirtualFileInputStream stream;
//   stream.OpenFile(&files, "DATA:x.rdb", 0, 2, nullptr);
//
// Every operation answers 0 or a negative result code of the engine file system.

#include <cstddef>
#include <cstdint>

namespace jxgl {
class CFileSystem;
}

namespace quon {

class IObjectFiles {
public:
    virtual ~IObjectFiles() = default;
    /// Opens `path` with `flags` (read bit set by the callers) and the share (priority) value.
    virtual std::int32_t OpenFile(const char* path, std::uint32_t flags, std::int32_t share, std::uint64_t* handle) = 0;
    /// A second attempt below each of the null-terminated fallback roots ("root/path").
    virtual std::int32_t OpenFileFallback(const char* path, std::uint32_t flags, std::int32_t share,
                                          const char* const* roots, std::uint64_t* handle);
    /// A new handle on [offset, offset + size) of an open file.
    virtual std::int32_t OpenFileRange(std::uint64_t file, std::uint64_t offset, std::uint64_t size,
                                       std::uint32_t flags, std::int32_t device, std::uint64_t* out) = 0;
    /// Closes `*handle` and stores 0 there.
    virtual std::int32_t CloseFile(std::uint64_t* handle) = 0;
    /// Reads at the handle's position; the count read goes to `bytes`.
    virtual std::int32_t ReadFile(std::uint64_t handle, void* buffer, std::uint64_t size, std::uint64_t* bytes) = 0;
    /// Moves the position: mode 0 from the start, 1 from the position, 2 from the end (clamped
    /// to the file).
    virtual std::int32_t SeekFile(std::uint64_t handle, std::int64_t offset, std::int32_t mode,
                                  std::uint64_t* newPosition) = 0;
    /// The handle's size (0 for a bad handle).
    virtual std::uint64_t GetFileSize(std::uint64_t handle) = 0;
    /// The full path of the file behind the handle, zero-terminated in `out`.
    virtual std::int32_t GetFilePath(std::uint64_t handle, char* out, std::size_t capacity) = 0;
    /// The device value passed to range opens of this handle.
    virtual std::int32_t GetFileDevice(std::uint64_t handle) = 0;
};

/// IObjectFiles over the engine file system.
class CEngineObjectFiles final : public IObjectFiles {
public:
    explicit CEngineObjectFiles(jxgl::CFileSystem* fileSystem) : m_fileSystem(fileSystem) {}

    std::int32_t OpenFile(const char* path, std::uint32_t flags, std::int32_t share, std::uint64_t* handle) override;
    std::int32_t OpenFileRange(std::uint64_t file, std::uint64_t offset, std::uint64_t size, std::uint32_t flags,
                               std::int32_t device, std::uint64_t* out) override;
    std::int32_t CloseFile(std::uint64_t* handle) override;
    std::int32_t ReadFile(std::uint64_t handle, void* buffer, std::uint64_t size, std::uint64_t* bytes) override;
    std::int32_t SeekFile(std::uint64_t handle, std::int64_t offset, std::int32_t mode,
                          std::uint64_t* newPosition) override;
    std::uint64_t GetFileSize(std::uint64_t handle) override;
    std::int32_t GetFilePath(std::uint64_t handle, char* out, std::size_t capacity) override;
    std::int32_t GetFileDevice(std::uint64_t handle) override;

private:
    jxgl::CFileSystem* m_fileSystem;
};

} // namespace quon
