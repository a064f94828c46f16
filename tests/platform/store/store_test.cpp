// The store backends: the local store's profile, the headless store's controls and the
// shared launch-command-line copy rule.

#include "platform/store/headless_store.h"
#include "platform/store/local_store.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace store_test {

namespace {

void WriteProfile(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

std::string CommandLine(platform::IStore& store, int size = 1024) {
    std::vector<char> buffer(static_cast<size_t>(size) + 1, 'X');
    const int written = store.GetLaunchCommandLine(buffer.data(), size);
    if (written < 1) return "<none>";
    EXPECT_EQ(buffer[static_cast<size_t>(written) - 1], '\0');
    return std::string(buffer.data());
}

TEST(LocalStore, WithoutAProfileStartsInEnglishWithNoCommandLine) {
    EXPECT_EQ(platform::LocalStoreProfilePath(),
              test::TestHome() / ".local/share" / "Brightmoor" / "IRONVALE SAGA" / "store" / "profile.ini");
    auto store = platform::CreateLocalStore();
    ASSERT_TRUE(store->Init());
    EXPECT_STREQ(store->GetCurrentGameLanguage(), "english");
    EXPECT_EQ(CommandLine(*store), "<none>");
    bool called = false;
    store->SetOverlayCallback([&](bool) { called = true; });
    store->RunCallbacks();
    EXPECT_FALSE(called);
    store->Shutdown();
}

TEST(LocalStore, ReadsLanguageAndCommandLineOnceAtInit) {
    const auto profile = platform::LocalStoreProfilePath();
    WriteProfile(profile,
                 "# local profile\r\n"
                 "language = french\r\n"
                 "launch_command_line=+connect_lobby 109775241\n"
                 "unknown=1\n"
                 "no equals sign\n");
    auto store = platform::CreateLocalStore();
    ASSERT_TRUE(store->Init());
    WriteProfile(profile, "language=german\n");  // not seen until the next Init
    EXPECT_STREQ(store->GetCurrentGameLanguage(), "french");
    EXPECT_EQ(CommandLine(*store), "+connect_lobby 109775241");
    ASSERT_TRUE(store->Init());
    EXPECT_STREQ(store->GetCurrentGameLanguage(), "german");
    EXPECT_EQ(CommandLine(*store), "<none>");
}

TEST(LocalStore, AnEmptyLanguageOrAnUnreadableProfileGivesTheDefaults) {
    test::TempFolder folder;
    WriteProfile(folder.Path() / "profile.ini", "language=\nlaunch_command_line=\n");
    auto store = platform::CreateLocalStore(folder.Path() / "profile.ini");
    ASSERT_TRUE(store->Init());
    EXPECT_STREQ(store->GetCurrentGameLanguage(), "english");
    EXPECT_EQ(CommandLine(*store), "<none>");

    auto unreadable = platform::CreateLocalStore(folder.Path());  // a folder, not a file
    ASSERT_TRUE(unreadable->Init());
    EXPECT_STREQ(unreadable->GetCurrentGameLanguage(), "english");
}

TEST(LocalStore, MakesTheUserIdentityOnceAndKeepsIt) {
    test::TempFolder folder;
    const std::filesystem::path profile = folder.Path() / "store" / "profile.ini";
    uint64_t first = 0;
    {
        auto store = platform::CreateLocalStore(profile);
        ASSERT_TRUE(store->Init());
        first = store->GetUserId();
        EXPECT_NE(first, 0u);
    }
    auto again = platform::CreateLocalStore(profile);
    ASSERT_TRUE(again->Init());
    EXPECT_EQ(again->GetUserId(), first) << "kept in the data folder";
    // A damaged file is replaced by a new identity.
    WriteProfile(folder.Path() / "store" / "user_id", "not hex\n");
    const uint64_t replaced = platform::LoadOrCreateLocalUserId(folder.Path() / "store" / "user_id");
    EXPECT_NE(replaced, 0u);
    EXPECT_EQ(platform::LoadOrCreateLocalUserId(folder.Path() / "store" / "user_id"), replaced);
}

TEST(StoreLaunchCommandLine, CopiesWithinTheBufferAndCountsTheTerminator) {
    platform::HeadlessStore store;
    store.SetLaunchCommandLine("+connect_lobby 42");
    EXPECT_EQ(CommandLine(store), "+connect_lobby 42");
    char buffer[8];
    EXPECT_EQ(store.GetLaunchCommandLine(buffer, 8), 8);
    EXPECT_STREQ(buffer, "+connec");
    EXPECT_EQ(store.GetLaunchCommandLine(buffer, 1), 1);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(store.GetLaunchCommandLine(buffer, 0), 0);
    EXPECT_EQ(store.GetLaunchCommandLine(nullptr, 8), 0);
}

TEST(HeadlessStore, ControlsInitLanguageAndCommandLine) {
    platform::HeadlessStore store;
    store.SetInitResult(false);
    EXPECT_FALSE(store.Init());
    EXPECT_FALSE(store.IsStarted());
    store.SetInitResult(true);
    EXPECT_TRUE(store.Init());
    EXPECT_STREQ(store.GetCurrentGameLanguage(), "english");
    store.SetLanguage("brazilian");
    EXPECT_STREQ(store.GetCurrentGameLanguage(), "brazilian");
    EXPECT_EQ(CommandLine(store), "<none>");
}

TEST(HeadlessStore, QueuedOverlayNoticesArriveInOrderAtTheNextRunCallbacksWhileStarted) {
    platform::HeadlessStore store;
    std::vector<bool> seen;
    store.SetOverlayCallback([&](bool shown) { seen.push_back(shown); });
    store.QueueOverlay(true);
    store.RunCallbacks();  // not started: the notice waits
    EXPECT_TRUE(seen.empty());
    ASSERT_TRUE(store.Init());
    store.QueueOverlay(false);
    EXPECT_TRUE(seen.empty());
    store.RunCallbacks();
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    store.RunCallbacks();
    EXPECT_EQ(seen.size(), 2u);
    store.Shutdown();
    store.QueueOverlay(true);
    store.RunCallbacks();
    EXPECT_EQ(seen.size(), 2u);
}

} // namespace

}  // namespace store_test
