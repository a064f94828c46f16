// Whole-file reads and atomic replacement on POSIX files.

#include "platform/fs/small_file.h"

#include "platform/fs/file_faults.h"

#include "platform/base/log.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

void LogFileProblem(const char* what, const std::filesystem::path& file, int error) {
    Log(LogLevel::Warning, std::string("fs: ") + what + " \"" + file.string() + "\": " + std::strerror(error));
}

void LogTooLarge(const std::filesystem::path& file, size_t maxBytes) {
    Log(LogLevel::Warning,
        "fs: \"" + file.string() + "\" is larger than " + std::to_string(maxBytes) + " bytes; ignored");
}

bool WriteAll(int fd, std::string_view bytes) {
    // Tests make the write fail half-way (file_faults.h): the first half lands, then an error.
    if (fs::detail::ConsumeWriteFailure() != 0) {
        (void)!::write(fd, bytes.data(), bytes.size() / 2);
        errno = EIO;
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Makes the rename itself durable; a failure here does not undo the replacement.
void SyncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

FileReadStatus ReadSmallFile(const std::filesystem::path& file, std::string& out, size_t maxBytes) {
    out.clear();
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return FileReadStatus::Missing;
        LogFileProblem("cannot open", file, errno);
        return FileReadStatus::Failed;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        Log(LogLevel::Warning, "fs: \"" + file.string() + "\" is not a readable file");
        ::close(fd);
        return FileReadStatus::Failed;
    }
    if (static_cast<unsigned long long>(info.st_size) > maxBytes) {
        LogTooLarge(file, maxBytes);
        ::close(fd);
        return FileReadStatus::TooLarge;
    }
    // Read up to one byte past the limit so a file that grew since fstat is still refused.
    out.resize(maxBytes + 1);
    size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            LogFileProblem("cannot read", file, errno);
            ::close(fd);
            out.clear();
            return FileReadStatus::Failed;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    if (done > maxBytes) {
        out.clear();
        LogTooLarge(file, maxBytes);
        return FileReadStatus::TooLarge;
    }
    out.resize(done);
    return FileReadStatus::Ok;
}

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes) {
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        LogFileProblem("cannot create the folder of", file, ec.value());
        return false;
    }

    std::string tempName = (folder / (file.filename().string() + ".tmp-XXXXXX")).string();
    const int fd = ::mkostemp(tempName.data(), O_CLOEXEC);
    if (fd < 0) {
        LogFileProblem("cannot create a temporary file for", file, errno);
        return false;
    }
    // A replaced file keeps its permission bits; a new one stays private to the user (0600).
    struct stat old {};
    if (::stat(file.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);

    bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    int error = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(tempName.c_str(), file.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        LogFileProblem("cannot replace", file, error);
        ::unlink(tempName.c_str());
        return false;
    }
    SyncFolder(folder);
    return true;
}

} // namespace platform
