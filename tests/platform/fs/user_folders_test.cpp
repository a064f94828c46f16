// XDG folder resolution: environment first, then user-dirs.dirs, then the fallbacks.

#include "platform/fs/user_folders.h"

#include "platform/fs/small_file.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

namespace user_folders_test {

namespace {

// Sets or clears an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value != nullptr) {
            setenv(name, value, 1);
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

void WriteUserDirs(const std::string& text) {
    std::ofstream(platform::ConfigHome() / "user-dirs.dirs") << text;
}

TEST(UserFolders, DocumentsComesFromTheEnvironmentFirst) {
    test::TempFolder folder;
    ScopedEnv docs("XDG_DOCUMENTS_DIR", folder.Path().c_str());
    WriteUserDirs("XDG_DOCUMENTS_DIR=\"$HOME/FromFile\"\n");
    EXPECT_EQ(platform::DocumentsFolder(), folder.Path());
}

TEST(UserFolders, DocumentsComesFromUserDirsWithHomeExpanded) {
    ScopedEnv docs("XDG_DOCUMENTS_DIR", nullptr);
    const std::filesystem::path home = test::TestHome();
    struct Case {
        std::string file;
        std::filesystem::path expected;
    };
    const Case cases[] = {
        {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/My Papers\"\n", home / "My Papers"},
        {"XDG_DOCUMENTS_DIR=\"/srv/docs/\"\n", "/srv/docs"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/\"\n", home},
        // Values that are not "$HOME/..." or absolute fall through to $HOME/Documents.
        {"XDG_DOCUMENTS_DIR=\"relative/docs\"\n", home / "Documents"},
        {"XDG_DOCUMENTS_DIR=$HOME/unquoted\n", home / "Documents"},
        {"XDG_DOCUMENTS_DIR=\"$HOMEWORK/x\"\n", home / "Documents"},
    };
    for (const Case& c : cases) {
        WriteUserDirs(c.file);
        EXPECT_EQ(platform::DocumentsFolder(), c.expected) << c.file;
    }
}

TEST(UserFolders, DocumentsFallsBackToHomeDocuments) {
    ScopedEnv docs("XDG_DOCUMENTS_DIR", nullptr);
    std::filesystem::remove(platform::ConfigHome() / "user-dirs.dirs");
    EXPECT_EQ(platform::DocumentsFolder(), test::TestHome() / "Documents");
}

TEST(UserFolders, RelativeOrMissingXdgValuesFallBackToHome) {
    ScopedEnv config("XDG_CONFIG_HOME", "relative/config");
    ScopedEnv data("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(platform::ConfigHome(), test::TestHome() / ".config");
    EXPECT_EQ(platform::DataHome(), test::TestHome() / ".local/share");
    ScopedEnv docs("XDG_DOCUMENTS_DIR", nullptr);
    ScopedEnv home("HOME", nullptr);
    EXPECT_TRUE(platform::ConfigHome().empty());
    EXPECT_TRUE(platform::DocumentsFolder().empty());
}

TEST(SmallFile, ReadRefusesFilesOverTheLimit) {
    test::TempFolder folder;
    const auto file = folder.Path() / "f";
    ASSERT_TRUE(platform::WriteFileAtomically(file, "12345"));
    std::string text;
    EXPECT_EQ(platform::ReadSmallFile(file, text, 5), platform::FileReadStatus::Ok);
    EXPECT_EQ(text, "12345");
    EXPECT_EQ(platform::ReadSmallFile(file, text, 4), platform::FileReadStatus::TooLarge);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(platform::ReadSmallFile(folder.Path() / "none", text, 4), platform::FileReadStatus::Missing);
    EXPECT_EQ(platform::ReadSmallFile(folder.Path(), text, 4), platform::FileReadStatus::Failed);
}

} // namespace

}  // namespace user_folders_test
