// The object system's file access over the engine file system.

#include "engine/core/io/object_input_stream_files.h"

#include "engine/file/fs/file_system.h"
#include "engine/file/fs/file_types.h"

#include <cstring>
#include <memory>

namespace quon {

std::int32_t CEngineObjectFiles::OpenFile(const char* path, std::uint32_t flags, std::int32_t share,
                                          std::uint64_t* handle) {
    if (m_fileSystem == nullptr) return jxgl::kFileErrorNotInitialized;
    if (share < 0 || share >= jxgl::kFilePriorityCount) share = jxgl::kFilePriorityDefault;
    return m_fileSystem->OpenFile(path, flags, share, handle, 0, false);
}

std::int32_t CEngineObjectFiles::OpenFileRange(std::uint64_t file, std::uint64_t offset, std::uint64_t size,
                                               std::uint32_t flags, std::int32_t device, std::uint64_t* out) {
    if (m_fileSystem == nullptr) return jxgl::kFileErrorNotInitialized;
    if (device < 0 || device >= jxgl::kFilePriorityCount) device = jxgl::kFilePriorityDefault;
    // Range handles are read-only.
    return m_fileSystem->OpenFileRange(file, offset, size, flags & ~jxgl::kFileOpenWrite, device, out);
}

std::int32_t CEngineObjectFiles::CloseFile(std::uint64_t* handle) {
    if (m_fileSystem == nullptr) return jxgl::kFileErrorNotInitialized;
    return m_fileSystem->CloseFile(handle, false);
}

std::int32_t CEngineObjectFiles::ReadFile(std::uint64_t handle, void* buffer, std::uint64_t size,
                                          std::uint64_t* bytes) {
    if (m_fileSystem == nullptr) return jxgl::kFileErrorNotInitialized;
    return m_fileSystem->ReadFile(handle, buffer, size, bytes, false);
}

std::int32_t CEngineObjectFiles::SeekFile(std::uint64_t handle, std::int64_t offset, std::int32_t mode,
                                          std::uint64_t* newPosition) {
    if (m_fileSystem == nullptr) return jxgl::kFileErrorNotInitialized;
    return m_fileSystem->SeekFile(handle, offset, mode, newPosition, false);
}

std::uint64_t CEngineObjectFiles::GetFileSize(std::uint64_t handle) {
    return m_fileSystem != nullptr ? m_fileSystem->GetFileSize(handle) : 0;
}

std::int32_t CEngineObjectFiles::GetFilePath(std::uint64_t handle, char* out, std::size_t capacity) {
    if (m_fileSystem == nullptr) return jxgl::kFileErrorNotInitialized;
    if (out == nullptr || capacity == 0) return jxgl::kFileErrorInvalidArgument;
    auto info = std::make_unique<jxgl::SFileInfo>();
    const std::int32_t result = m_fileSystem->GetFileInfo(handle, info.get());
    if (result != 0) return result;
    const std::size_t length = strnlen(info->path, sizeof(info->path));
    if (length >= capacity) return jxgl::kFileErrorText;
    std::memcpy(out, info->path, length + 1);
    return 0;
}

std::int32_t CEngineObjectFiles::GetFileDevice(std::uint64_t handle) {
    return m_fileSystem != nullptr ? m_fileSystem->GetFilePriority(handle) : jxgl::kFilePriorityDefault;
}

} // namespace quon
