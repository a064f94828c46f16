// Test entry point. Before any test runs, HOME and every XDG folder point into a fresh
// folder of this process, so no test can read or write the real user's settings, saves
// or lock files, and test processes can run side by side. The folder is removed at exit.
// A death test's child process, started again with the internal flag, keeps the folder of
// the process that started it (it may die without cleaning up after itself).

#include "platform/os/system/environment.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace test {

namespace {
std::filesystem::path g_home;

void MakeTestHome() {
    g_home = platform::os::MakeTemporaryFolder("ironvale-test");
    if (g_home.empty()) {
        std::fprintf(stderr, "ironvale tests: cannot make a temporary home\n");
        std::exit(2);
    }
    const std::pair<const char*, const char*> folders[] = {
        {"HOME", ""},
        {"XDG_CONFIG_HOME", ".config"},
        {"XDG_DATA_HOME", ".local/share"},
        {"XDG_CACHE_HOME", ".cache"},
        {"XDG_STATE_HOME", ".local/state"},
        {"XDG_RUNTIME_DIR", "run"},
        {"XDG_DOCUMENTS_DIR", "Documents"},
    };
    for (const auto& [name, sub] : folders) {
        std::filesystem::path p = g_home / sub;
        std::filesystem::create_directories(p);
        platform::os::SetEnvironmentVariable(name, p.c_str());
    }
    std::filesystem::permissions(g_home / "run", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
}
} // namespace

const std::filesystem::path& TestHome() { return g_home; }

} // namespace test

int main(int argc, char** argv) {
    bool deathTestChild = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0) deathTestChild = true;
    }
    ::testing::InitGoogleTest(&argc, argv);
    if (!deathTestChild) test::MakeTestHome();
    const int result = RUN_ALL_TESTS();
    if (!test::TestHome().empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(test::TestHome(), ignored);
    }
    return result;
}
