#pragma once
// CFileReader: the game's reader of one file through the engine file system. It names the
// file by a narrow path (at most 259 characters; longer paths are cut) and reads a byte range
// into a caller's buffer, either once (ReadAtOnce) or retrying until the read succeeds, the
// background-read queue aborts or the application quits (ReadAt). A successful ReadAt leaves
// the file open, so the archive's data-file readers open their files once.
//
//   CFileReader reader("./LINKDATA0.BIN");
//   if (reader.ReadAt(buffer, offset, length)) ...      // retries transient failures
//   reader.Close();
//
// A read that can never succeed (a missing file, a range reaching past the end of the file)
// fails at once instead of being retried. CDX11DlcReader reads downloadable-content files:
// one attempt, no battle-time gate.

#include <cstdint>

/// Reads byte ranges of one file (see the file comment). One thread uses a reader at a time.
class CFileReader {
public:
    /// Characters of the path buffer, the terminator included.
    static constexpr int kPathCapacity = 260;
    /// The handle value of a reader whose file is not open.
    static constexpr uint64_t kNotOpen = ~uint64_t{0};

    CFileReader() = default;
    /// A reader of `path` (cut to 259 characters).
    explicit CFileReader(const char* path) { SetPath(path); }
    /// Closes the file when open.
    virtual ~CFileReader();
    CFileReader(const CFileReader&) = delete;
    CFileReader& operator=(const CFileReader&) = delete;

    /// Opens the file (when not open) and fixes the read length: the requested length when
    /// non-zero and within the file, else the file's size.
    virtual bool Open();
    /// Reads the length at the offset into the buffer; true only for exactly the length.
    virtual bool Read();
    /// Closes the file; position 0.
    virtual void Close();
    /// The file's size by path; 0 on error.
    virtual uint64_t GetFileSize();
    /// ReadAt(buffer, 0, 0): the whole file.
    virtual bool ReadWhole(void* buffer) { return ReadAt(buffer, 0, 0); }
    /// Reads `length` bytes (0: to the end) at `offset`, retrying failures that may pass until
    /// they succeed or loading is aborted or the application quits.
    virtual bool ReadAt(void* buffer, uint64_t offset, uint64_t length);
    /// ReadAtOnce(buffer, 0, 0).
    virtual bool ReadWholeOnce(void* buffer) { return ReadAtOnce(buffer, 0, 0); }
    /// One attempt: open, read, close in every case.
    virtual bool ReadAtOnce(void* buffer, uint64_t offset, uint64_t length);

    /// Names the file (cut to 259 characters); closes the current one.
    void SetPath(const char* path);
    const char* GetPath() const { return m_path; }
    bool IsOpen() const { return m_handle != kNotOpen; }
    /// The file position after the last read.
    uint64_t GetPosition() const { return m_position; }
    /// Set on the reader handed to the fix-data parser; the packed-item decoder needs it.
    bool IsPackedFile() const { return m_packedFile != 0; }
    void SetPackedFile(bool value) { m_packedFile = value ? 1 : 0; }
    /// How many times the file was opened (for tests of file reuse).
    uint32_t GetOpenCount() const { return m_openCount; }

protected:
    /// Open without the battle-time gate.
    bool OpenFile();
    /// Whether a failed read of the stored range can never succeed (missing file, or a range
    /// past the end of an existing file).
    bool CannotSucceed();

    uint64_t m_offset = 0;
    uint64_t m_length = 0;
    uint64_t m_position = 0;
    uint64_t m_handle = kNotOpen;
    void* m_buffer = nullptr;
    char m_path[kPathCapacity] = {};
    uint8_t m_packedFile = 0;
    uint32_t m_openCount = 0;
    int32_t m_lastOpenError = 0;
};

/// The reader of downloadable-content files: no battle-time gate, no retry.
class CDX11DlcReader final : public CFileReader {
public:
    using CFileReader::CFileReader;
    /// As CFileReader::Open without the gate; false when there is no engine file system.
    bool Open() override;
    /// False for a null buffer; otherwise one attempt, as ReadAtOnce.
    bool ReadAt(void* buffer, uint64_t offset, uint64_t length) override;
};
