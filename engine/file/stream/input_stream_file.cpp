// Input stream over an engine file-system handle (see input_stream_file.h).

#include "engine/file/stream/input_stream_file.h"

#include "engine/core/services/core_services.h"
#include "engine/file/fs/file_system.h"

namespace jxgl {

namespace {

CFileSystem* ChooseFileSystem(CFileSystem* given) {
    if (given != nullptr) return given;
    CCoreServices* services = EngineServices();
    return services != nullptr ? services->GetFileSystem() : nullptr;
}

template <typename Char>
bool OpenWith(CFileInputStream& stream, const Char* path, uint32_t flags, int32_t priority,
              uint64_t userValue, CFileSystem* fileSystem, uint64_t& handle, CFileSystem*& owner) {
    stream.Close();
    CFileSystem* fs = ChooseFileSystem(fileSystem);
    if (fs == nullptr || path == nullptr) return false;
    uint64_t id = 0;
    if (fs->OpenFile(path, flags | kFileOpenRead, priority, &id, userValue, false) != kFileOk || id == 0) {
        return false;
    }
    handle = id;
    owner = fs;
    return true;
}

}  // namespace

CFileInputStream::~CFileInputStream() { Close(); }

void CFileInputStream::Close() {
    if (m_handle != 0 && m_fileSystem != nullptr) m_fileSystem->CloseFile(&m_handle, false);
    m_handle = 0;
    m_fileSystem = nullptr;
}

uint64_t CFileInputStream::Skip(uint64_t count) {
    if (m_handle == 0) return 0;
    const uint64_t before = m_fileSystem->GetFilePosition(m_handle);
    // SeekFile takes a signed offset; a larger skip cannot pass the end anyway.
    const int64_t step = count > uint64_t(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(count);
    uint64_t after = 0;
    if (m_fileSystem->SeekFile(m_handle, step, 1, &after, false) != kFileOk || after < before) return 0;
    return after - before;
}

bool CFileInputStream::ReadByte(uint8_t& out) { return ReadBytes(&out, 0, 1) == 1; }

uint64_t CFileInputStream::ReadBytes(void* buffer, uint64_t offset, uint64_t length) {
    if (m_handle == 0 || buffer == nullptr) return 0;
    uint64_t got = 0;
    if (m_fileSystem->ReadFile(m_handle, static_cast<uint8_t*>(buffer) + offset, length, &got, false) !=
        kFileOk) {
        return 0;
    }
    return got;
}

bool OpenFileInputStream(CFileInputStream& stream, const char16_t* path, uint32_t flags, int32_t priority,
                         uint64_t userValue, CFileSystem* fileSystem) {
    return OpenWith(stream, path, flags, priority, userValue, fileSystem, stream.m_handle, stream.m_fileSystem);
}

bool OpenFileInputStream(CFileInputStream& stream, const char* path, uint32_t flags, int32_t priority,
                         uint64_t userValue, CFileSystem* fileSystem) {
    return OpenWith(stream, path, flags, priority, userValue, fileSystem, stream.m_handle, stream.m_fileSystem);
}

uint64_t GetFileInputStreamSize(const CFileInputStream& stream) {
    return stream.GetHandle() != 0 ? stream.GetFileSystem()->GetFileSize(stream.GetHandle()) : 0;
}

uint64_t GetFileInputStreamPosition(const CFileInputStream& stream) {
    return stream.GetHandle() != 0 ? stream.GetFileSystem()->GetFilePosition(stream.GetHandle()) : 0;
}

} // namespace jxgl
