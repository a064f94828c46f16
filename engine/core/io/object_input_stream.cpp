// The object system's input streams: file, buffered file, cached file, CRC, limited,
// property value and load streams.

#include "engine/core/io/object_input_stream.h"

#include "engine/core/base/crc32.h"
#include "engine/core/io/object_input_stream_files.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace quon {

// ---- CVirtualFileInputStream ----

CVirtualFileInputStream::~CVirtualFileInputStream() { CloseFileOnly(); }

std::uint64_t CVirtualFileInputStream::OpenFile(IObjectFiles* files, const char* path, std::uint32_t access,
                                                std::int32_t share, const char* const* fallbackRoots) {
    Close();
    if (files == nullptr || path == nullptr) return 0;
    std::uint64_t handle = 0;
    if (files->OpenFile(path, access | 1u, share, &handle) != 0 || handle == 0) {
        handle = 0;
        if (fallbackRoots == nullptr || files->OpenFileFallback(path, access | 1u, share, fallbackRoots, &handle) != 0)
            return 0;
    }
    m_files = files;
    m_handle = handle;
    m_position = 0;
    return handle;
}

std::uint64_t CVirtualFileInputStream::OpenRange(IObjectFiles* files, std::uint64_t file, std::uint64_t offset,
                                                 std::uint64_t size, std::uint32_t access, std::int32_t device) {
    Close();
    if (files == nullptr) return 0;
    std::uint64_t handle = 0;
    if (files->OpenFileRange(file, offset, size, access | 1u, device, &handle) != 0 || handle == 0) return 0;
    m_files = files;
    m_handle = handle;
    m_position = offset;
    return handle;
}

void CVirtualFileInputStream::CloseFileOnly() {
    if (m_files != nullptr && m_handle != 0) m_files->CloseFile(&m_handle);
    m_handle = 0;
    m_files = nullptr;
    m_position = 0;
}

void CVirtualFileInputStream::Close() { CloseFileOnly(); }

std::uint64_t CVirtualFileInputStream::Skip(std::uint64_t count) {
    if (m_handle == 0 || count == 0) return 0;
    std::uint64_t before = 0;
    if (m_files->SeekFile(m_handle, 0, 1, &before) != 0) return 0;
    std::uint64_t after = 0;
    const std::int64_t step = count > std::uint64_t(INT64_MAX) ? INT64_MAX : std::int64_t(count);
    if (m_files->SeekFile(m_handle, step, 1, &after) != 0 || after < before) return 0;
    m_position += after - before;
    return after - before;
}

bool CVirtualFileInputStream::ReadByte(std::uint8_t& out) { return CVirtualFileInputStream::ReadBytes(&out, 0, 1) == 1; }

std::uint64_t CVirtualFileInputStream::ReadBytes(void* buffer, std::uint64_t offset, std::uint64_t length) {
    if (m_handle == 0 || buffer == nullptr || length == 0) return 0;
    std::uint64_t got = 0;
    if (m_files->ReadFile(m_handle, static_cast<std::uint8_t*>(buffer) + offset, length, &got) != 0) return 0;
    got = std::min(got, length);
    m_position += got;
    return got;
}

// ---- CBufferedVirtualFileInputStream ----

std::uint64_t CBufferedVirtualFileInputStream::Refill() {
    m_refillPosition = GetPosition();
    const std::uint64_t got = CVirtualFileInputStream::ReadBytes(m_buffer, 0, kBufferSize);
    m_buffered = got;
    m_lastRefill = got;
    m_readPosition = 0;
    ++m_refills;
    return got;
}

std::uint64_t CBufferedVirtualFileInputStream::ReadBytes(void* buffer, std::uint64_t offset, std::uint64_t length) {
    if (length == 0 || buffer == nullptr) return 0;
    auto* out = static_cast<std::uint8_t*>(buffer) + offset;
    const std::uint64_t held = m_buffered - m_readPosition;
    if (held >= length) {
        std::memcpy(out, m_buffer + m_readPosition, length);
        m_readPosition += length;
        return length;
    }
    std::memcpy(out, m_buffer + m_readPosition, held);
    m_buffered = 0;
    m_readPosition = 0;
    const std::uint64_t rest = length - held;
    if (rest >= kBufferSize) return held + CVirtualFileInputStream::ReadBytes(out, held, rest);
    const std::uint64_t got = Refill();
    if (got == 0) return held;
    const std::uint64_t n = std::min(rest, got);
    std::memcpy(out + held, m_buffer, n);
    m_readPosition = n;
    return held + n;
}

bool CBufferedVirtualFileInputStream::ReadByte(std::uint8_t& out) { return ReadBytes(&out, 0, 1) == 1; }

std::uint64_t CBufferedVirtualFileInputStream::Skip(std::uint64_t count) {
    if (count == 0) return 0;
    const std::uint64_t fromBuffer = std::min(count, m_buffered - m_readPosition);
    m_readPosition += fromBuffer;
    if (fromBuffer == count) return count;
    return fromBuffer + CVirtualFileInputStream::Skip(count - fromBuffer);
}

void CBufferedVirtualFileInputStream::Close() {
    m_buffered = 0;
    m_readPosition = 0;
    CVirtualFileInputStream::Close();
}

// ---- CCachedVirtualFileInputStream ----

std::uint64_t CCachedVirtualFileInputStream::Refill() {
    if (m_window == nullptr) m_window = new (std::nothrow) std::uint8_t[kWindowSize];
    m_windowStart = GetPosition();
    m_readPosition = 0;
    m_windowEnd = 0;
    m_windowBytes = 0;
    if (m_window == nullptr) return 0;
    ++m_fileReads;
    const std::uint64_t got = CVirtualFileInputStream::ReadBytes(m_window, 0, kWindowSize);
    m_windowEnd = got;
    m_windowBytes = got;
    return got;
}

bool CCachedVirtualFileInputStream::ServeFromWindow(std::uint64_t begin, std::uint64_t end) {
    if (m_window == nullptr || begin > end || end > m_windowBytes) return false;
    m_readPosition = begin;
    m_windowEnd = end;
    return true;
}

void CCachedVirtualFileInputStream::EndRange() {
    m_readPosition = 0;
    m_windowEnd = 0;
    CloseFileOnly();
}

void CCachedVirtualFileInputStream::LimitWindow(std::uint64_t end) { m_windowEnd = std::min(end, m_windowBytes); }

std::uint64_t CCachedVirtualFileInputStream::ReadBytes(void* buffer, std::uint64_t offset, std::uint64_t length) {
    if (length == 0 || buffer == nullptr) return 0;
    auto* out = static_cast<std::uint8_t*>(buffer) + offset;
    const std::uint64_t held = m_windowEnd > m_readPosition ? m_windowEnd - m_readPosition : 0;
    if (held >= length) {
        std::memcpy(out, m_window + m_readPosition, length);
        m_readPosition += length;
        return length;
    }
    if (held != 0) std::memcpy(out, m_window + m_readPosition, held);
    m_readPosition = 0;
    m_windowEnd = 0;
    const std::uint64_t rest = length - held;
    if (GetHandle() == 0) return held;
    if (rest >= kWindowSize) {
        ++m_fileReads;
        return held + CVirtualFileInputStream::ReadBytes(out, held, rest);
    }
    const std::uint64_t got = Refill();
    const std::uint64_t n = std::min(rest, got);
    if (n != 0) std::memcpy(out + held, m_window, n);
    m_readPosition = n;
    return held + n;
}

bool CCachedVirtualFileInputStream::ReadByte(std::uint8_t& out) { return ReadBytes(&out, 0, 1) == 1; }

std::uint64_t CCachedVirtualFileInputStream::Skip(std::uint64_t count) {
    const std::uint64_t held = m_windowEnd > m_readPosition ? m_windowEnd - m_readPosition : 0;
    const std::uint64_t fromWindow = std::min(count, held);
    m_readPosition += fromWindow;
    if (fromWindow == count) return count;
    return fromWindow + CVirtualFileInputStream::Skip(count - fromWindow);
}

void CCachedVirtualFileInputStream::Close() {
    m_readPosition = 0;
    m_windowEnd = 0;
    m_windowBytes = 0;
    m_windowStart = 0;
    delete[] m_window;
    m_window = nullptr;
    CVirtualFileInputStream::Close();
}

// ---- CCrcInputStream ----

bool CCrcInputStream::Init(jxgl::IInputStream* inner, std::uint64_t expectedLength, std::uint32_t* crc) {
    Close();
    m_inner = inner;
    m_expected = expectedLength;
    m_crc = crc;
    m_bytesRead = 0;
    return true;
}

std::uint64_t CCrcInputStream::ReadBytes(void* buffer, std::uint64_t offset, std::uint64_t length) {
    if (m_inner == nullptr || buffer == nullptr) return 0;
    const std::uint64_t got = m_inner->ReadBytes(buffer, offset, length);
    if (m_crc != nullptr && got != 0) {
        *m_crc = jxgl::UpdateCrc32(static_cast<const std::uint8_t*>(buffer) + offset, static_cast<std::size_t>(got), *m_crc);
    }
    m_bytesRead += got;
    return got;
}

bool CCrcInputStream::ReadByte(std::uint8_t& out) { return ReadBytes(&out, 0, 1) == 1; }

std::uint64_t CCrcInputStream::Skip(std::uint64_t count) {
    std::uint8_t scratch[1024];
    std::uint64_t done = 0;
    while (done < count) {
        const std::uint64_t want = std::min<std::uint64_t>(sizeof(scratch), count - done);
        const std::uint64_t got = ReadBytes(scratch, 0, want);
        done += got;
        if (got < want) break;
    }
    return done;
}

void CCrcInputStream::Close() {
    if (m_inner == nullptr) return;
    while (m_bytesRead < m_expected) {
        const std::uint64_t step = std::min<std::uint64_t>(16384, m_expected - m_bytesRead);
        if (Skip(step) == 0) break;  // the inner stream ended early: stop rather than spin
    }
    m_crc = nullptr;
    m_inner->Close();
    m_inner = nullptr;
}

// ---- CLimitedInputStream ----

bool CLimitedInputStream::Init(jxgl::IInputStream* inner, std::uint64_t limit) {
    Close();
    m_inner = inner;
    m_remaining = inner != nullptr ? limit : 0;
    return true;
}

void CLimitedInputStream::Close() {
    if (m_inner != nullptr) m_inner->Close();
    m_inner = nullptr;
    m_remaining = 0;
}

std::uint64_t CLimitedInputStream::Skip(std::uint64_t count) {
    if (m_inner == nullptr) return 0;
    const std::uint64_t got = std::min(m_inner->Skip(std::min(count, m_remaining)), m_remaining);
    m_remaining -= got;
    return got;
}

bool CLimitedInputStream::ReadByte(std::uint8_t& out) { return ReadBytes(&out, 0, 1) == 1; }

std::uint64_t CLimitedInputStream::ReadBytes(void* buffer, std::uint64_t offset, std::uint64_t length) {
    if (m_inner == nullptr || m_remaining == 0) return 0;
    const std::uint64_t got = std::min(m_inner->ReadBytes(buffer, offset, std::min(length, m_remaining)), m_remaining);
    m_remaining -= got;
    return got;
}

// ---- CPropertyValueInputStream ----

CPropertyValueInputStream::CPropertyValueInputStream(const PropertyValue& value) : m_value(&value) {
    m_total = std::uint64_t(TypeCodeCount(value.typeCode)) * GetPropertyElementSize(value.typeCode);
    if (value.data == nullptr) m_total = 0;
}

bool CPropertyValueInputStream::RefillChunk() {
    if (m_value == nullptr || m_position >= m_total) return false;
    const std::uint64_t n = std::min<std::uint64_t>(sizeof(m_chunk), m_total - m_position);
    std::memcpy(m_chunk, static_cast<const std::uint8_t*>(m_value->data) + m_position, n);
    jxgl::OpenMemoryInputStream(m_memory, m_chunk, 0, n);
    return true;
}

bool CPropertyValueInputStream::ReadByte(std::uint8_t& out) { return ReadBytes(&out, 0, 1) == 1; }

std::uint64_t CPropertyValueInputStream::ReadBytes(void* buffer, std::uint64_t offset, std::uint64_t length) {
    if (buffer == nullptr) return 0;
    std::uint64_t done = m_memory.ReadBytes(buffer, offset, length);
    m_position += done;
    while (done < length && RefillChunk()) {
        const std::uint64_t got = m_memory.ReadBytes(buffer, offset + done, length - done);
        if (got == 0) break;
        done += got;
        m_position += got;
    }
    return done;
}

std::uint64_t CPropertyValueInputStream::Skip(std::uint64_t count) {
    const std::uint64_t n = std::min(count, m_total - std::min(m_total, m_position));
    m_memory.Skip(n);
    m_position += n;  // a skip beyond the loaded chunk leaves it empty: the next read refills here
    return n;
}

void CPropertyValueInputStream::Close() {
    m_value = nullptr;
    m_memory.Close();
    m_total = 0;
    m_position = 0;
}

// ---- helpers ----

std::int32_t IObjectFiles::OpenFileFallback(const char* path, std::uint32_t flags, std::int32_t share,
                                            const char* const* roots, std::uint64_t* handle) {
    if (path == nullptr || roots == nullptr || handle == nullptr) return -1;
    std::int32_t result = -26;
    for (const char* const* root = roots; *root != nullptr; ++root) {
        std::string joined = *root;
        if (!joined.empty() && joined.back() != '/' && joined.back() != '\\') joined += '/';
        joined += path;
        *handle = 0;
        result = OpenFile(joined.c_str(), flags, share, handle);
        if (result == 0 && *handle != 0) return 0;
    }
    *handle = 0;
    return result != 0 ? result : -26;
}

char* ReadStreamString(jxgl::IInputStream& stream, char* buffer, std::size_t maximum) {
    if (buffer == nullptr) return nullptr;
    for (std::size_t i = 0; i < maximum; ++i) {
        std::uint8_t c = 0;
        if (!stream.ReadByte(c)) return nullptr;
        buffer[i] = static_cast<char>(c);
        if (c == 0) return buffer;
    }
    return nullptr;
}

// ---- CResourceLoadStream ----

void CResourceLoadStream::Set(IObjectFiles* files, jxgl::IInputStream* inner, std::uint64_t packageFile,
                              std::uint64_t baseOffset, std::uint64_t size) {
    m_files = files;
    m_inner = inner;
    m_packageFile = packageFile;
    m_baseOffset = baseOffset;
    m_size = size;
}

void CResourceLoadStream::Close() {
    if (m_inner != nullptr) m_inner->Close();
    m_files = nullptr;
    m_inner = nullptr;
    m_packageFile = 0;
    m_baseOffset = 0;
    m_size = 0;
}

std::uint64_t CResourceLoadStream::Skip(std::uint64_t count) { return m_inner != nullptr ? m_inner->Skip(count) : 0; }

bool CResourceLoadStream::ReadByte(std::uint8_t& out) { return m_inner != nullptr && m_inner->ReadByte(out); }

std::uint64_t CResourceLoadStream::ReadBytes(void* buffer, std::uint64_t offset, std::uint64_t length) {
    return m_inner != nullptr ? m_inner->ReadBytes(buffer, offset, length) : 0;
}

std::int32_t CResourceLoadStream::GetFilePath(char* out, std::size_t capacity) {
    if (m_files == nullptr || m_packageFile == 0) return kNoPackageFile;
    return m_files->GetFilePath(m_packageFile, out, capacity);
}

std::int32_t CResourceLoadStream::OpenSubRange(std::uint64_t* out, std::uint32_t access, std::int32_t device,
                                               std::uint64_t offset) {
    if (m_files == nullptr || m_packageFile == 0) return kNoPackageFile;
    if (offset >= m_size) return -1;
    return m_files->OpenFileRange(m_packageFile, m_baseOffset + offset, m_size - offset, access | 1u, device, out);
}

} // namespace quon
