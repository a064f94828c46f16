// The single-instance guard against other processes: a second process sees the lock held,
// the lock dies with its holder, programs started by the holder do not inherit it, and the
// fallback folder is used only when it is private.

#include "platform/os/system/single_instance.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace single_instance_test {

namespace {

using platform::os::SingleInstanceGuard;
using Result = SingleInstanceGuard::Result;

// What a fresh guard in a child process answers.
int AcquireInChild() {
    const pid_t child = fork();
    if (child == 0) {
        SingleInstanceGuard guard;
        _exit(static_cast<int>(guard.Acquire()));
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Sets (or, with nullopt, unsets) an environment variable for the scope of one test.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (m_old) {
            setenv(m_name, m_old->c_str(), 1);
        } else {
            unsetenv(m_name);
        }
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(SingleInstanceTest, SecondProcessSeesTheLockHeldUntilReleased) {
    SingleInstanceGuard guard;
    EXPECT_EQ(SingleInstanceGuard::LockFilePath(),
              std::string(std::getenv("XDG_RUNTIME_DIR")) + "/IRONVALE_MUTEX.lock");
    ASSERT_EQ(guard.Acquire(), Result::Acquired);
    EXPECT_EQ(guard.Acquire(), Result::Acquired);
    EXPECT_TRUE(guard.IsHeld());
    SingleInstanceGuard second;
    EXPECT_EQ(second.Acquire(), Result::AlreadyHeld);
    EXPECT_EQ(AcquireInChild(), static_cast<int>(Result::AlreadyHeld));
    guard.Release();
    EXPECT_FALSE(guard.IsHeld());
    EXPECT_EQ(AcquireInChild(), static_cast<int>(Result::Acquired));
}

TEST(SingleInstanceTest, ReleaseRemovesTheLockFileAndTheNextHolderMakesANewOne) {
    const std::string path = SingleInstanceGuard::LockFilePath();
    {
        SingleInstanceGuard guard;
        ASSERT_EQ(guard.Acquire(), Result::Acquired);
        EXPECT_TRUE(std::filesystem::exists(path));
    }
    EXPECT_FALSE(std::filesystem::exists(path)) << "a clean exit leaves no lock file behind";
    // Someone who opened the old file before it went cannot shut out the next holder.
    SingleInstanceGuard first;
    ASSERT_EQ(first.Acquire(), Result::Acquired);
    const int stale = open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(stale, 0);
    first.Release();
    EXPECT_EQ(AcquireInChild(), static_cast<int>(Result::Acquired));
    close(stale);
}

TEST(SingleInstanceTest, LockIsReleasedWhenTheHolderDies) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        SingleInstanceGuard guard;
        const char answer = static_cast<char>(guard.Acquire());
        (void)!write(ready[1], &answer, 1);
        for (;;) pause();
    }
    char answer = -1;
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    close(ready[0]);
    close(ready[1]);
    EXPECT_EQ(answer, static_cast<char>(Result::Acquired));

    SingleInstanceGuard guard;
    EXPECT_EQ(guard.Acquire(), Result::AlreadyHeld);
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(guard.Acquire(), Result::Acquired);
}

TEST(SingleInstanceTest, ProgramsStartedByTheHolderDoNotInheritTheLock) {
    SingleInstanceGuard guard;
    ASSERT_EQ(guard.Acquire(), Result::Acquired);
    // Until exec the child shares the lock like any fork; the close-on-exec pipe reads
    // end-of-file once the new program runs.
    int execed[2];
    ASSERT_EQ(pipe2(execed, O_CLOEXEC), 0);
    const pid_t program = fork();
    if (program == 0) {
        execl("/bin/sleep", "sleep", "10", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(execed[1]);
    char ignored;
    EXPECT_EQ(read(execed[0], &ignored, 1), 0);
    close(execed[0]);
    guard.Release();
    EXPECT_EQ(AcquireInChild(), static_cast<int>(Result::Acquired));
    kill(program, SIGKILL);
    waitpid(program, nullptr, 0);
}

TEST(SingleInstanceTest, FallsBackToAPrivateTempFolderWithoutRuntimeDir) {
    test::TempFolder temp;
    const std::string privateFolder = (temp.Path() / ("ironvale-" + std::to_string(getuid()))).string();
    for (std::optional<std::string> runtime : {std::optional<std::string>{}, std::optional<std::string>{"relative/run"}}) {
        ScopedEnv runtimeDir("XDG_RUNTIME_DIR", runtime);
        ScopedEnv tempDir("TMPDIR", temp.Path().string() + "/");
        EXPECT_EQ(SingleInstanceGuard::LockFilePath(), privateFolder + "/IRONVALE_MUTEX.lock");
        SingleInstanceGuard guard;
        EXPECT_EQ(guard.Acquire(), Result::Acquired);
        struct stat info {};
        ASSERT_EQ(stat(privateFolder.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
}

TEST(SingleInstanceTest, RefusesAFallbackFolderOthersCanWriteOrALink) {
    test::TempFolder temp;
    ScopedEnv runtimeDir("XDG_RUNTIME_DIR", std::nullopt);
    ScopedEnv tempDir("TMPDIR", temp.Path().string());
    const std::filesystem::path folder = temp.Path() / ("ironvale-" + std::to_string(getuid()));

    std::filesystem::create_directory(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::all);
    SingleInstanceGuard guard;
    EXPECT_EQ(guard.Acquire(), Result::Failed);
    EXPECT_EQ(SingleInstanceGuard::LockFilePath(), "");

    std::filesystem::remove(folder);
    std::filesystem::create_directory(temp.Path() / "elsewhere");
    std::filesystem::create_directory_symlink(temp.Path() / "elsewhere", folder);
    EXPECT_EQ(guard.Acquire(), Result::Failed);
}

} // namespace

}  // namespace single_instance_test
