// Single-instance guard over flock(2). The lock is tied to the open file description,
// which is close-on-exec so a program the game starts cannot keep it alive after the game
// ends. The holder removes the file when it lets go, while still holding the lock; so that
// a process that opened the file just before the removal cannot then lock a file nobody else
// can see, a lock counts only when the path still names the locked file.

#include "platform/os/system/single_instance.h"

#include "platform/base/log.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::os {

namespace single_instance {

bool IsAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

// The fallback folder lives in a shared temporary folder, so it must be ours alone: a
// folder (not a link) owned by this user that nobody else can write into.
std::string PrivateTempFolder() {
    const char* temp = std::getenv("TMPDIR");
    std::string folder = IsAbsolute(temp) ? temp : "/tmp";
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    folder += "/ironvale-" + std::to_string(getuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        Log(LogLevel::Error, "single instance: cannot make " + folder + ": " + std::strerror(errno));
        return {};
    }
    struct stat info {};
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() ||
        (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        Log(LogLevel::Error, "single instance: " + folder + " is not a private folder of this user");
        return {};
    }
    return folder;
}

} // namespace single_instance

using namespace single_instance;

SingleInstanceGuard::~SingleInstanceGuard() { Release(); }

std::string SingleInstanceGuard::LockFilePath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // A relative value is invalid by the XDG rules and is ignored like an unset one.
    std::string folder = IsAbsolute(runtime) ? runtime : PrivateTempFolder();
    if (folder.empty()) return {};
    if (folder.back() != '/') folder += '/';
    return folder + kSingleInstanceLockName;
}

SingleInstanceGuard::Result SingleInstanceGuard::Acquire() {
    if (m_fd >= 0) return Result::Acquired;
    const std::string path = LockFilePath();
    if (path.empty()) return Result::Failed;
    // A few rounds: each lost one means another holder removed the file between our open and
    // our lock, which a fresh open settles.
    for (int round = 0; round < 8; ++round) {
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            Log(LogLevel::Error, "single instance: cannot open " + path + ": " + std::strerror(errno));
            return Result::Failed;
        }
        int result;
        do {
            result = flock(fd, LOCK_EX | LOCK_NB);
        } while (result != 0 && errno == EINTR);
        if (result != 0) {
            const int error = errno;
            close(fd);
            if (error == EWOULDBLOCK) return Result::AlreadyHeld;
            Log(LogLevel::Error, "single instance: cannot lock " + path + ": " + std::strerror(error));
            return Result::Failed;
        }
        struct stat locked {};
        struct stat named {};
        if (fstat(fd, &locked) == 0 && lstat(path.c_str(), &named) == 0 && locked.st_dev == named.st_dev &&
            locked.st_ino == named.st_ino) {
            m_fd = fd;
            m_path = path;
            return Result::Acquired;
        }
        close(fd);
    }
    Log(LogLevel::Error, "single instance: " + path + " keeps being replaced");
    return Result::Failed;
}

void SingleInstanceGuard::Release() {
    if (m_fd < 0) return;
    // Removed while still locked: whoever opens the name afterwards makes a new file.
    if (!m_path.empty()) unlink(m_path.c_str());
    close(m_fd);
    m_fd = -1;
    m_path.clear();
}

} // namespace platform::os
