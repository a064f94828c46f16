// Files over POSIX descriptors: positioned transfers that loop over short system transfers,
// sizes, times (birth time through statx), find-first and delete.

#include "platform/fs/file.h"

#include "platform/base/unicode.h"
#include "platform/fs/file_errors.h"
#include "platform/fs/file_faults.h"
#include "platform/fs/path_map.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::fs {

namespace detail {
std::uint32_t ResolveHostPathForFind(std::u16string_view path, std::string& out);
}

namespace {

constexpr std::uint64_t kUnixEpochFileTime = 116444736000000000ull;
constexpr std::uint64_t kUnitsPerSecond = 10000000ull;
// One system transfer moves at most this much (Linux moves at most about 2 GiB anyway).
constexpr std::uint64_t kMaxSystemTransfer = std::uint64_t{1} << 30;

std::uint64_t FileTimeFrom(std::int64_t seconds, std::uint32_t nanoseconds) {
    const std::int64_t units = static_cast<std::int64_t>(kUnixEpochFileTime) +
                               seconds * static_cast<std::int64_t>(kUnitsPerSecond) + nanoseconds / 100;
    return units < 0 ? 0 : static_cast<std::uint64_t>(units);
}

FileTimes TimesFromStatx(const struct statx& sx) {
    FileTimes times;
    times.lastAccess = FileTimeFrom(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
    times.lastWrite = FileTimeFrom(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
    if ((sx.stx_mask & STATX_BTIME) != 0) {
        times.created = FileTimeFrom(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
    } else {
        times.created = std::min(times.lastWrite, FileTimeFrom(sx.stx_ctime.tv_sec, sx.stx_ctime.tv_nsec));
    }
    return times;
}

std::uint64_t TransferSize(std::uint64_t left) {
    std::uint64_t size = std::min(left, kMaxSystemTransfer);
    const std::uint64_t limit = detail::TransferLimit();
    if (limit != 0) size = std::min(size, limit);
    return size;
}

// '*' matches any run, '?' one unit; case is ignored.
bool MatchWildcard(std::u16string_view pattern, std::u16string_view name) {
    size_t p = 0, n = 0, starP = std::u16string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || FoldNameCase(pattern[p]) == FoldNameCase(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (starP != std::u16string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    return p == pattern.size();
}

std::uint32_t FillFindData(const std::string& host, std::u16string name, FindData& out) {
    struct statx sx {};
    if (::statx(AT_FDCWD, host.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
        return ErrorFromErrno(errno);
    }
    const bool folder = S_ISDIR(sx.stx_mode);
    out.attributes = folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    out.size = folder ? 0 : sx.stx_size;
    out.times = TimesFromStatx(sx);
    out.name = std::move(name);
    return ERROR_SUCCESS;
}

} // namespace

std::uint32_t OpenFile(std::u16string_view path, std::uint32_t access, FileCreation creation, OsFile& out) {
    out = kInvalidOsFile;
    int flags = O_CLOEXEC;
    switch (access & (kAccessRead | kAccessWrite)) {
    case kAccessRead: flags |= O_RDONLY; break;
    case kAccessWrite: flags |= O_WRONLY; break;
    case kAccessRead | kAccessWrite: flags |= O_RDWR; break;
    default: return ERROR_BAD_ARGUMENTS;
    }
    if (creation == FileCreation::OpenAlways) flags |= O_CREAT;
    if (creation == FileCreation::CreateAlways) flags |= O_CREAT | O_TRUNC;
    if ((flags & O_CREAT) != 0 && (access & kAccessWrite) == 0) return ERROR_BAD_ARGUMENTS;
    std::string host;
    if (const std::uint32_t error = ResolveHostPath(path, host); error != ERROR_SUCCESS) return error;
    detail::RunBeforeOpenHook(host);
    int fd = -1;
    do {
        fd = ::open(host.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return ErrorFromErrno(errno);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return ERROR_ACCESS_DENIED;
    }
    out = fd;
    return ERROR_SUCCESS;
}

void CloseFile(OsFile file) {
    if (file < 0) return;
    ::close(static_cast<int>(file));
}

std::uint32_t ReadFileAt(OsFile file, std::uint64_t offset, void* buffer, std::uint64_t size, std::uint64_t& done) {
    done = 0;
    if (file < 0) return ERROR_INVALID_HANDLE;
    if (buffer == nullptr && size != 0) return ERROR_BAD_ARGUMENTS;
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    detail::RunBeforeReadHook();
    while (done < size) {
        if (const std::uint32_t injected = detail::ConsumeReadFailure(); injected != 0) return injected;
        const ssize_t n = ::pread(static_cast<int>(file), bytes + done, TransferSize(size - done),
                                  static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return ErrorFromErrno(errno);
        }
        if (n == 0) break;  // the end of the file
        done += static_cast<std::uint64_t>(n);
    }
    return ERROR_SUCCESS;
}

std::uint32_t WriteFileAt(OsFile file, std::uint64_t offset, const void* buffer, std::uint64_t size,
                          std::uint64_t& done) {
    done = 0;
    if (file < 0) return ERROR_INVALID_HANDLE;
    if (buffer == nullptr && size != 0) return ERROR_BAD_ARGUMENTS;
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    while (done < size) {
        if (const std::uint32_t injected = detail::ConsumeWriteFailure(); injected != 0) return injected;
        const ssize_t n = ::pwrite(static_cast<int>(file), bytes + done, TransferSize(size - done),
                                   static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return ErrorFromErrno(errno);
        }
        if (n == 0) return ERROR_WRITE_FAULT;
        done += static_cast<std::uint64_t>(n);
    }
    return ERROR_SUCCESS;
}

std::uint32_t GetFileSize(OsFile file, std::uint64_t& size) {
    size = 0;
    if (file < 0) return ERROR_INVALID_HANDLE;
    struct stat info {};
    if (::fstat(static_cast<int>(file), &info) != 0) return ErrorFromErrno(errno);
    size = static_cast<std::uint64_t>(info.st_size);
    return ERROR_SUCCESS;
}

std::uint32_t GetFileTimes(OsFile file, FileTimes& times) {
    times = {};
    if (file < 0) return ERROR_INVALID_HANDLE;
    struct statx sx {};
    if (::statx(static_cast<int>(file), "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
        return ErrorFromErrno(errno);
    }
    times = TimesFromStatx(sx);
    return ERROR_SUCCESS;
}

bool FileTimeToLocal(std::uint64_t fileTime, LocalDateTime& out) {
    const std::int64_t seconds = static_cast<std::int64_t>(fileTime / kUnitsPerSecond) -
                                 static_cast<std::int64_t>(kUnixEpochFileTime / kUnitsPerSecond);
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local {};
    if (::localtime_r(&t, &local) == nullptr) return false;
    const int year = local.tm_year + 1900;
    if (year < 1601 || year > 30827) return false;
    out.year = static_cast<std::uint16_t>(year);
    out.month = static_cast<std::uint8_t>(local.tm_mon + 1);
    out.day = static_cast<std::uint8_t>(local.tm_mday);
    out.hour = static_cast<std::uint8_t>(local.tm_hour);
    out.minute = static_cast<std::uint8_t>(local.tm_min);
    out.second = static_cast<std::uint8_t>(std::min(local.tm_sec, 59));
    return true;
}

std::uint32_t FindFirstFile(std::u16string_view path, FindData& out) {
    out = {};
    std::u16string full;
    if (const std::uint32_t error = GetFullPathName(path, full); error != ERROR_SUCCESS) return error;
    const size_t cut = full.find_last_of(u'\\');
    const std::u16string pattern = cut == std::u16string::npos ? full : full.substr(cut + 1);
    if (pattern.empty()) return ERROR_FILE_NOT_FOUND;  // a drive root is not an entry
    const bool wildcard = pattern.find_first_of(u"*?") != std::u16string::npos;
    if (!wildcard) {
        std::string host;
        if (const std::uint32_t error = ResolveHostPath(full, host); error != ERROR_SUCCESS) return error;
        const size_t slash = host.find_last_of('/');
        return FillFindData(host, ToUtf16(host.substr(slash + 1)), out);
    }
    std::string folder;
    const std::u16string parent = full.substr(0, cut + 1);  // keeps "C:\" for the root
    if (const std::uint32_t error = detail::ResolveHostPathForFind(parent, folder); error != ERROR_SUCCESS) {
        return error;
    }
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno);
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (MatchWildcard(pattern, ToUtf16(name))) names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string host = folder.back() == '/' ? folder + name : folder + "/" + name;
        if (FillFindData(host, ToUtf16(name), out) == ERROR_SUCCESS) return ERROR_SUCCESS;  // skip vanished ones
    }
    return ERROR_FILE_NOT_FOUND;
}

std::uint32_t DeleteFile(std::u16string_view path) {
    std::string host;
    if (const std::uint32_t error = ResolveHostPath(path, host); error != ERROR_SUCCESS) return error;
    struct stat info {};
    if (::lstat(host.c_str(), &info) != 0) return ErrorFromErrno(errno);
    if (S_ISDIR(info.st_mode)) return ERROR_ACCESS_DENIED;
    if (::unlink(host.c_str()) != 0) return ErrorFromErrno(errno);
    return ERROR_SUCCESS;
}

} // namespace platform::fs
