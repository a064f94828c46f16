// The game's file reader (file_reader.h).

#include "engine/file/game/file_reader.h"

#include "engine/core/services/core_services.h"
#include "engine/file/fs/file_system.h"
#include "engine/file/game/back_read_queue.h"
#include "engine/file/game/game_services.h"
#include "platform/base/log.h"
#include "platform/os/system/time.h"

#include <cstring>
#include <string>

namespace {

jxgl::CFileSystem* ReaderFileSystem() {
    jxgl::CCoreServices* services = jxgl::EngineServices();
    return services != nullptr ? services->GetFileSystem() : nullptr;
}

// Pause between tries of a failing ReadAt, and how often the failure is logged again.
constexpr uint32_t kReadRetryPauseMs = 5;
constexpr uint32_t kReadRetryLogEvery = 200;

} // namespace

CFileReader::~CFileReader() { Close(); }

void CFileReader::SetPath(const char* path) {
    Close();
    std::memset(m_path, 0, sizeof m_path);
    if (path != nullptr) std::strncpy(m_path, path, kPathCapacity - 1);
}

bool CFileReader::OpenFile() {
    jxgl::CFileSystem* fs = ReaderFileSystem();
    if (IsOpen()) {
        // A reader kept open by an earlier read: a length of 0 still means the whole file.
        const uint64_t size = fs != nullptr ? fs->GetFileSize(m_handle) : 0;
        if (m_length == 0 || m_length > size) m_length = size;
        return true;
    }
    if (fs == nullptr) {
        m_lastOpenError = jxgl::kFileErrorNotInitialized;
        return false;
    }
    uint64_t handle = 0;
    m_lastOpenError = fs->OpenFile(m_path, jxgl::kFileOpenRead, 2, &handle, 0, false);
    if (m_lastOpenError != 0) {
        m_handle = kNotOpen;
        return false;
    }
    jxgl::SFileInfo info;
    if (fs->GetFileInfo(handle, &info) != 0) {
        fs->CloseFile(&handle, false);
        m_handle = kNotOpen;
        return false;
    }
    m_handle = handle;
    ++m_openCount;
    if (m_length == 0 || m_length > info.size) m_length = info.size;
    m_position = 0;
    return true;
}

bool CFileReader::Open() {
    if (IsOpen()) return OpenFile();
    SGameServices& services = GameServices();
    // Battle-time gate: pending UI layout requests reach the file system first.
    while (services.battleRunning.load(std::memory_order_acquire) && services.layoutRequestsPending != nullptr &&
           services.layoutRequestsPending()) {
        platform::os::Sleep(1);
    }
    return OpenFile();
}

bool CFileReader::Read() {
    jxgl::CFileSystem* fs = ReaderFileSystem();
    if (!IsOpen() || fs == nullptr) return false;
    uint64_t position = 0;
    if (fs->SeekFile(m_handle, static_cast<int64_t>(m_offset), 0, &position, false) != 0) return false;
    m_position = position;
    uint64_t got = 0;
    const int32_t rc = fs->ReadFile(m_handle, m_buffer, m_length, &got, false);
    m_position += got;
    return rc == 0 && got == m_length;
}

void CFileReader::Close() {
    if (IsOpen()) {
        if (jxgl::CFileSystem* fs = ReaderFileSystem()) fs->CloseFile(&m_handle, false);
        m_handle = kNotOpen;
    }
    m_position = 0;
}

uint64_t CFileReader::GetFileSize() {
    jxgl::CFileSystem* fs = ReaderFileSystem();
    if (fs == nullptr) return 0;
    jxgl::SFileInfo info;
    return fs->GetPathInfo(m_path, &info) == 0 ? info.size : 0;
}

bool CFileReader::CannotSucceed() {
    if (m_path[0] == '\0') return true;
    if (!IsOpen()) return m_lastOpenError == jxgl::kFileErrorNotFound || m_lastOpenError == jxgl::kFileErrorBadPath;
    jxgl::CFileSystem* fs = ReaderFileSystem();
    const uint64_t size = fs != nullptr ? fs->GetFileSize(m_handle) : 0;
    return m_offset > size || m_length > size - m_offset;
}

bool CFileReader::ReadAt(void* buffer, uint64_t offset, uint64_t length) {
    m_buffer = buffer;
    m_offset = offset;
    SGameServices& services = GameServices();
    for (uint32_t attempt = 0;; ++attempt) {
        if (IsBackReadAborted()) return false;
        m_length = length;
        if (Open() && Read()) return true;
        if (CannotSucceed()) {
            platform::Log(platform::LogLevel::Warning, "file: \"" + std::string(m_path) + "\": " +
                                                           std::to_string(length) + " bytes at " +
                                                           std::to_string(offset) + " cannot be read");
            Close();
            return false;
        }
        Close();
        if (services.quitRequested.load(std::memory_order_acquire)) return false;
        if (attempt % kReadRetryLogEvery == 0) {
            platform::Log(platform::LogLevel::Warning,
                          "file: reading \"" + std::string(m_path) + "\" failed; trying again");
        }
        platform::os::Sleep(kReadRetryPauseMs);
    }
}

bool CFileReader::ReadAtOnce(void* buffer, uint64_t offset, uint64_t length) {
    m_buffer = buffer;
    m_offset = offset;
    m_length = length;
    const bool ok = Open() && Read();
    Close();
    return ok;
}

bool CDX11DlcReader::Open() {
    if (ReaderFileSystem() == nullptr) return false;
    return OpenFile();
}

bool CDX11DlcReader::ReadAt(void* buffer, uint64_t offset, uint64_t length) {
    if (buffer == nullptr) return false;
    return ReadAtOnce(buffer, offset, length);
}
