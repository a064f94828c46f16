#pragma once
// The object system's input streams. Resources and databases reach their loaders as
// jxgl::IInputStream chains: a file stream on the resource's range of its package (or on a
// loose file), optionally a limited stream of the resource's size and a CRC stream over the
// expected length, and the load stream around the innermost one.
//
//   quon::CVirtualFileInputStream file;
//   file.OpenRange(&files, packageHandle, offset, size, 0, device);
//   quon::CLimitedInputStream limited;
//   limited.Init(&file, size);
//   uint32_t crc = 0;
//   quon::CCrcInputStream crcStream;
//   crcStream.Init(&limited, size, &crc);
//   ... read ...
//   crcStream.Close();                    // reads the rest, so crc covers all `size` bytes
//
// Every operation on a closed stream answers 0. Short reads are normal: callers compare the
// count with what they asked for. A stream belongs to one reader at a time; nothing is locked.

#include "engine/core/object/type_info.h"
#include "engine/file/stream/input_stream.h"
#include "engine/file/stream/input_stream_memory.h"

#include <cstddef>
#include <cstdint>

namespace quon {

class IObjectFiles;

/// A stream over an open file (or a range of one) of the object system's file access.
class CVirtualFileInputStream : public jxgl::IInputStream {
public:
    CVirtualFileInputStream() = default;
    ~CVirtualFileInputStream() override;

    /// Closes first, then opens `path` with access | 1 and `share`; when that fails and
    /// `fallbackRoots` is given, tries below those. Answers the handle, or 0.
    std::uint64_t OpenFile(IObjectFiles* files, const char* path, std::uint32_t access, std::int32_t share,
                           const char* const* fallbackRoots);
    /// Closes first, then opens [offset, offset + size) of `file`; the position starts at
    /// `offset`. Answers the handle, or 0.
    std::uint64_t OpenRange(IObjectFiles* files, std::uint64_t file, std::uint64_t offset, std::uint64_t size,
                            std::uint32_t access, std::int32_t device);

    void Close() override;
    /// Seeks forward and adds the distance actually moved to the position.
    std::uint64_t Skip(std::uint64_t count) override;
    bool ReadByte(std::uint8_t& out) override;
    std::uint64_t ReadBytes(void* buffer, std::uint64_t offset, std::uint64_t length) override;

    std::uint64_t GetHandle() const { return m_handle; }
    /// Bytes consumed since the open, plus the range's start offset.
    std::uint64_t GetPosition() const { return m_position; }
    IObjectFiles* GetFiles() const { return m_files; }

protected:
    /// Closes the file only (for streams that keep buffered bytes).
    void CloseFileOnly();

private:
    IObjectFiles* m_files = nullptr;
    std::uint64_t m_handle = 0;
    std::uint64_t m_position = 0;
};

/// A file stream read through a 1024-byte buffer (package records are read with it).
class CBufferedVirtualFileInputStream : public CVirtualFileInputStream {
public:
    static constexpr std::uint32_t kBufferSize = 1024;

    void Close() override;
    std::uint64_t Skip(std::uint64_t count) override;
    bool ReadByte(std::uint8_t& out) override;
    std::uint64_t ReadBytes(void* buffer, std::uint64_t offset, std::uint64_t length) override;
    /// Reads up to 1024 bytes into the buffer; answers the count.
    virtual std::uint64_t Refill();

    /// Number of refills so far (for tests of the direct-read path).
    std::uint64_t GetRefillCount() const { return m_refills; }

private:
    std::uint64_t m_buffered = 0;
    std::uint64_t m_readPosition = 0;
    std::uint64_t m_refillPosition = 0;
    std::uint64_t m_lastRefill = 0;
    std::uint64_t m_refills = 0;
    std::uint8_t m_buffer[kBufferSize] = {};
};

/// A file stream with a 262144-byte window, so that several small resources of one data file
/// are served from one read. The section data analyzer drives its window directly.
class CCachedVirtualFileInputStream : public CVirtualFileInputStream {
public:
    static constexpr std::uint32_t kWindowSize = 262144;

    void Close() override;
    std::uint64_t Skip(std::uint64_t count) override;
    bool ReadByte(std::uint8_t& out) override;
    std::uint64_t ReadBytes(void* buffer, std::uint64_t offset, std::uint64_t length) override;
    /// Window start = the current position; reads up to 262144 bytes into the window. Answers
    /// the bytes now in the window.
    virtual std::uint64_t Refill();

    /// Serves [begin, end) of the window (window-relative) without touching the file; false
    /// when the range is not inside the bytes read.
    bool ServeFromWindow(std::uint64_t begin, std::uint64_t end);
    /// Empties the read range (the window's bytes and start stay) and closes the file range.
    void EndRange();
    /// Sets the end of the valid bytes (window-relative, at most the bytes read).
    void LimitWindow(std::uint64_t end);
    std::uint64_t GetWindowStart() const { return m_windowStart; }
    std::uint64_t GetWindowBytes() const { return m_windowBytes; }
    /// The window's bytes (null before the first refill); valid until the next refill.
    const std::uint8_t* GetWindow() const { return m_window; }
    /// File reads made so far (for tests).
    std::uint64_t GetFileReadCount() const { return m_fileReads; }

private:
    std::uint64_t m_windowEnd = 0;
    std::uint64_t m_readPosition = 0;
    std::uint64_t m_windowStart = 0;
    std::uint64_t m_windowBytes = 0;
    std::uint64_t m_fileReads = 0;
    std::uint8_t* m_window = nullptr;  // allocated on first use
};

/// A stream that folds everything read through it into the caller's CRC-32 word.
class CCrcInputStream final : public jxgl::IInputStream {
public:
    ~CCrcInputStream() override { Close(); }
    /// Closes first, then wraps `inner` for `expectedLength` bytes. Answers true.
    bool Init(jxgl::IInputStream* inner, std::uint64_t expectedLength, std::uint32_t* crc);
    /// Reads the rest of the expected length through itself (so the CRC covers it all; stops
    /// when the inner stream gives nothing more), then closes the inner stream.
    void Close() override;
    std::uint64_t Skip(std::uint64_t count) override;
    bool ReadByte(std::uint8_t& out) override;
    std::uint64_t ReadBytes(void* buffer, std::uint64_t offset, std::uint64_t length) override;
    std::uint64_t GetBytesRead() const { return m_bytesRead; }

private:
    jxgl::IInputStream* m_inner = nullptr;
    std::uint32_t* m_crc = nullptr;
    std::uint64_t m_expected = 0;
    std::uint64_t m_bytesRead = 0;
};

/// A stream limited to a number of bytes of its inner stream.
class CLimitedInputStream final : public jxgl::IInputStream {
public:
    bool Init(jxgl::IInputStream* inner, std::uint64_t limit);
    void Close() override;
    std::uint64_t Skip(std::uint64_t count) override;
    bool ReadByte(std::uint8_t& out) override;
    std::uint64_t ReadBytes(void* buffer, std::uint64_t offset, std::uint64_t length) override;
    std::uint64_t GetRemaining() const { return m_remaining; }

private:
    jxgl::IInputStream* m_inner = nullptr;
    std::uint64_t m_remaining = 0;
};

/// A stream over the data of a property value (byte-array values), served in 64-byte chunks.
class CPropertyValueInputStream final : public jxgl::IInputStream {
public:
    explicit CPropertyValueInputStream(const PropertyValue& value);
    void Close() override;
    std::uint64_t Skip(std::uint64_t count) override;
    bool ReadByte(std::uint8_t& out) override;
    std::uint64_t ReadBytes(void* buffer, std::uint64_t offset, std::uint64_t length) override;

private:
    bool RefillChunk();

    jxgl::CMemoryInputStream m_memory;
    const PropertyValue* m_value = nullptr;
    std::uint64_t m_position = 0;
    std::uint64_t m_total = 0;
    std::uint8_t m_chunk[64] = {};
};

/// Reads bytes one at a time into `buffer` up to and including a zero byte; answers the
/// buffer, or null on a failed read or when `maximum` bytes pass without a zero.
char* ReadStreamString(jxgl::IInputStream& stream, char* buffer, std::size_t maximum);

/// The stream a resource loader receives: forwards to its inner stream and knows where the
/// resource lies in its package file, so streaming loaders can open their own range on it.
class CResourceLoadStream final : public jxgl::IInputStream {
public:
    /// Result code of file queries without a package file.
    static constexpr std::int32_t kNoPackageFile = -14;

    void Set(IObjectFiles* files, jxgl::IInputStream* inner, std::uint64_t packageFile, std::uint64_t baseOffset,
             std::uint64_t size);
    void Close() override;
    std::uint64_t Skip(std::uint64_t count) override;
    bool ReadByte(std::uint8_t& out) override;
    std::uint64_t ReadBytes(void* buffer, std::uint64_t offset, std::uint64_t length) override;

    /// The package file's path into `out`; -14 without a package file.
    std::int32_t GetFilePath(char* out, std::size_t capacity);
    /// The resource's size.
    std::uint64_t GetSize() const { return m_size; }
    /// A handle on the resource's bytes from `offset` on: -14 without a package file, -1 when
    /// `offset` is not below the size.
    std::int32_t OpenSubRange(std::uint64_t* out, std::uint32_t access, std::int32_t device, std::uint64_t offset);

private:
    IObjectFiles* m_files = nullptr;
    jxgl::IInputStream* m_inner = nullptr;
    std::uint64_t m_packageFile = 0;
    std::uint64_t m_baseOffset = 0;
    std::uint64_t m_size = 0;
};

} // namespace quon
