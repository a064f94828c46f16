// The ini-file settings store: round trips, atomic replacement, refusal of bad lines and
// numbers, ASCII-case-insensitive names, and the place of the file.

#include "platform/fs/file_settings_store.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace file_settings_store_test {

namespace {

constexpr std::u16string_view kGraphic = u"Software\\Brightmoor\\IRONVALE SAGA\\Graphic Setting";
constexpr std::u16string_view kSound = u"Software\\Brightmoor\\IRONVALE SAGA\\Sound Setting";

void WriteText(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> FolderEntries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FileSettingsStore, ValuesRoundTripAcrossStoresAndKeys) {
    test::TempFolder folder;
    const auto file = folder.Path() / "registry.ini";
    {
        platform::FileSettingsStore store(file);
        EXPECT_FALSE(store.OpenKey(kGraphic));
        ASSERT_TRUE(store.CreateKey(kGraphic));
        EXPECT_TRUE(store.OpenKey(kGraphic));
        EXPECT_TRUE(store.WriteDword(kGraphic, u"Resolution", 7));
        EXPECT_TRUE(store.WriteDword(kGraphic, u"Vsync", 0xFFFFFFFFu));
        EXPECT_TRUE(store.WriteDword(kSound, u"SoundCh", 1));  // creates its key
        EXPECT_TRUE(store.WriteDword(kGraphic, u"Resolution", 3));  // replaces
    }
    platform::FileSettingsStore reopened(file);
    EXPECT_EQ(reopened.ReadDword(kGraphic, u"Resolution"), 3u);
    EXPECT_EQ(reopened.ReadDword(kGraphic, u"Vsync"), 0xFFFFFFFFu);
    EXPECT_EQ(reopened.ReadDword(kSound, u"SoundCh"), 1u);
    EXPECT_EQ(reopened.ReadDword(kSound, u"Resolution"), std::nullopt);
    EXPECT_EQ(reopened.ReadDword(u"Software\\Other", u"Resolution"), std::nullopt);
    EXPECT_EQ(ReadText(file),
              "[Software\\Brightmoor\\IRONVALE SAGA\\Graphic Setting]\n"
              "Resolution=3\n"
              "Vsync=4294967295\n"
              "\n"
              "[Software\\Brightmoor\\IRONVALE SAGA\\Sound Setting]\n"
              "SoundCh=1\n");
}

TEST(FileSettingsStore, NamesIgnoreAsciiCaseAndKeepTheirSpelling) {
    test::TempFolder folder;
    const auto file = folder.Path() / "registry.ini";
    WriteText(file, "[software\\brightmoor\\ironvale saga\\graphic setting]\nwindowmode=1\n");
    platform::FileSettingsStore store(file);
    EXPECT_TRUE(store.OpenKey(kGraphic));
    EXPECT_EQ(store.ReadDword(kGraphic, u"WindowMode"), 1u);
    EXPECT_EQ(store.ReadDword(kGraphic, u"WINDOWMODE"), 1u);
    ASSERT_TRUE(store.WriteDword(kGraphic, u"WindowMode", 2));
    ASSERT_TRUE(store.CreateKey(kGraphic));  // an existing key is opened, not added twice
    EXPECT_EQ(ReadText(file), "[software\\brightmoor\\ironvale saga\\graphic setting]\nwindowmode=2\n");
}

TEST(FileSettingsStore, UnparsableLinesAndOutOfRangeNumbersReadAsMissingAndSurviveWrites) {
    test::TempFolder folder;
    const auto file = folder.Path() / "registry.ini";
    const std::string original =
        "; written by hand\r\n"
        "stray line outside any key\n"
        "[Software\\Brightmoor\\IRONVALE SAGA\\Graphic Setting]\n"
        "Resolution=4294967296\n"
        "Vsync=-1\n"
        "Setting=0x2\n"
        "Shadow=\n"
        "=5\n"
        "garbage\n"
        "[broken\n"
        "LOD = 007 \n"
        "Fog=99999999999999999999999\n";
    WriteText(file, original);
    platform::FileSettingsStore store(file);
    for (const char16_t* name : {u"Resolution", u"Vsync", u"Setting", u"Shadow", u"garbage", u"Fog"}) {
        EXPECT_EQ(store.ReadDword(kGraphic, name), std::nullopt);
    }
    EXPECT_EQ(store.ReadDword(kGraphic, u"LOD"), 7u);

    ASSERT_TRUE(store.WriteDword(kGraphic, u"Vsync", 1));
    ASSERT_TRUE(store.WriteDword(kGraphic, u"Bloom", 1));
    std::string expected = original;
    expected.replace(expected.find("Vsync=-1"), 8, "Vsync=1");
    expected += "Bloom=1\n";
    EXPECT_EQ(ReadText(file), expected);
}

TEST(FileSettingsStore, WritesReplaceTheFileAtomicallyAndLeaveNoTemporaryFile) {
    test::TempFolder folder;
    const auto settings = folder.Path() / "deep" / "er";
    const auto file = settings / "registry.ini";
    platform::FileSettingsStore store(file);
    ASSERT_TRUE(store.WriteDword(kGraphic, u"Resolution", 5));  // folders made on the way
    const auto permsBefore = std::filesystem::status(file).permissions();
    ASSERT_TRUE(store.WriteDword(kGraphic, u"Resolution", 6));
    EXPECT_EQ(std::filesystem::status(file).permissions(), permsBefore);
    EXPECT_EQ(FolderEntries(settings), std::vector<std::string>{"registry.ini"});
}

TEST(FileSettingsStore, AFileThatCannotBeReadIsNeverOverwritten) {
    test::TempFolder folder;
    // A folder where the file should be: unreadable as a file and impossible to rename over.
    const auto file = folder.Path() / "registry.ini";
    std::filesystem::create_directories(file / "inside");
    platform::FileSettingsStore store(file);
    EXPECT_EQ(store.ReadDword(kGraphic, u"Resolution"), std::nullopt);
    EXPECT_FALSE(store.CreateKey(kGraphic));
    EXPECT_FALSE(store.WriteDword(kGraphic, u"Resolution", 1));
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"registry.ini"});
    EXPECT_TRUE(std::filesystem::is_directory(file / "inside"));
}

TEST(FileSettingsStore, AFailedReplaceLeavesNoTemporaryFile) {
    test::TempFolder folder;
    const auto file = folder.Path() / "registry.ini";
    platform::FileSettingsStore store(file);
    ASSERT_TRUE(store.WriteDword(kGraphic, u"Resolution", 1));
    // Swap the file for a non-empty folder between calls: the next rename must fail.
    std::filesystem::remove(file);
    std::filesystem::create_directories(file / "x");
    EXPECT_FALSE(store.WriteDword(kGraphic, u"Resolution", 2));
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"registry.ini"});
}

TEST(FileSettingsStore, NamesTheFileCannotHoldAreRefused) {
    test::TempFolder folder;
    const auto file = folder.Path() / "registry.ini";
    platform::FileSettingsStore store(file);
    EXPECT_FALSE(store.CreateKey(u"Software\\X\nY"));
    EXPECT_FALSE(store.CreateKey(u""));
    for (const char16_t* name : {u"a=b", u"[x", u";x", u" padded", u"two\nlines", u""}) {
        EXPECT_FALSE(store.WriteDword(kGraphic, name, 1));
    }
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(store.WriteDword(kGraphic, u"Résolution", 3));  // non-ASCII names are fine
    EXPECT_EQ(store.ReadDword(kGraphic, u"Résolution"), 3u);
}

TEST(FileSettingsStore, DefaultPathIsUnderTheConfigFolderAndAnEmptyPathStoresNothing) {
    EXPECT_EQ(platform::FileSettingsStore::DefaultPath(),
              test::TestHome() / ".config" / "Brightmoor" / "IRONVALE SAGA" / "registry.ini");
    platform::FileSettingsStore nowhere{std::filesystem::path{}};
    EXPECT_FALSE(nowhere.CreateKey(kGraphic));
    EXPECT_FALSE(nowhere.WriteDword(kGraphic, u"Vsync", 1));
    EXPECT_EQ(nowhere.ReadDword(kGraphic, u"Vsync"), std::nullopt);
}

} // namespace

}  // namespace file_settings_store_test
