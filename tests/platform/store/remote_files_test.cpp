// The store's remote files: names that stay inside the store's folder, calls completed and
// delivered by RunCallbacks (handlers set late, cancelled, of the wrong kind), failures, the
// size limit, and the local store's folder.

#include "platform/store/headless_store.h"
#include "platform/store/local_store.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace remote_files_test {

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

TEST(RemoteFiles, OnlyPlainNamesAreAccepted) {
    struct Case {
        std::string name;
        bool plain;
    };
    for (const Case& c : {Case{"save.dat", true}, Case{"SLOT_01-b.bin", true}, Case{std::string(255, 'a'), true},
                          Case{"", false}, Case{std::string(256, 'a'), false}, Case{".hidden", false},
                          Case{"..", false}, Case{"../save.dat", false}, Case{"dir/save.dat", false},
                          Case{"dir\\save.dat", false}, Case{"C:save", false}, Case{"a b", false},
                          Case{std::string("a\0b", 3), false}}) {
        EXPECT_EQ(platform::IsRemoteFileName(c.name), c.plain) << c.name;
    }
    platform::HeadlessStore store;
    ASSERT_TRUE(store.Init());
    EXPECT_EQ(store.WriteRemoteFile("../escape", Bytes("x")), 0u);
    EXPECT_EQ(store.ReadRemoteFile("/etc/passwd"), 0u);
    EXPECT_EQ(store.PendingRemoteCalls(), 0u);
}

TEST(RemoteFiles, CallsCompleteAtTheNextRunCallbacksAndReachTheirHandlers) {
    platform::HeadlessStore store;
    ASSERT_TRUE(store.Init());
    std::vector<platform::RemoteFileResult> seen;
    auto keep = [&](const platform::RemoteFileResult& r) { seen.push_back(r); };

    const platform::CallId write = store.WriteRemoteFile("save.dat", Bytes("image"));
    ASSERT_NE(write, 0u);
    store.SetCallResult(write, platform::kRemoteFileWriteCallback, keep);
    EXPECT_TRUE(seen.empty()) << "nothing is delivered before RunCallbacks";
    store.RunCallbacks();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].ok);
    EXPECT_EQ(seen[0].call, write);
    EXPECT_EQ(seen[0].callbackId, platform::kRemoteFileWriteCallback);
    EXPECT_EQ(store.RemoteFiles().Files().at("save.dat"), Bytes("image"));

    // A read whose handler is set only after the work was done still gets its result.
    const platform::CallId read = store.ReadRemoteFile("save.dat");
    store.RunCallbacks();
    EXPECT_EQ(seen.size(), 1u);
    store.SetCallResult(read, platform::kRemoteFileReadCallback, keep);
    store.RunCallbacks();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[1].ok);
    EXPECT_EQ(seen[1].bytes, Bytes("image"));

    // A missing file, a handler expecting the other kind, a failing backing: failures.
    const platform::CallId missing = store.ReadRemoteFile("none.dat");
    store.SetCallResult(missing, platform::kRemoteFileReadCallback, keep);
    const platform::CallId crossed = store.ReadRemoteFile("save.dat");
    store.SetCallResult(crossed, platform::kRemoteFileWriteCallback, keep);
    store.RemoteFiles().SetWriteFailure(true);
    const platform::CallId refused = store.WriteRemoteFile("save.dat", Bytes("other"));
    store.SetCallResult(refused, platform::kRemoteFileWriteCallback, keep);
    store.RunCallbacks();
    ASSERT_EQ(seen.size(), 5u);
    for (size_t i = 2; i < 5; ++i) {
        EXPECT_FALSE(seen[i].ok) << i;
        EXPECT_TRUE(seen[i].bytes.empty()) << i;
    }
    EXPECT_EQ(store.RemoteFiles().Files().at("save.dat"), Bytes("image"));
    EXPECT_EQ(store.PendingRemoteCalls(), 0u);
}

TEST(RemoteFiles, CancelledCallsAndStoppedStoresDeliverNothing) {
    platform::HeadlessStore store;
    ASSERT_TRUE(store.Init());
    int delivered = 0;
    const platform::CallId call = store.WriteRemoteFile("a.dat", Bytes("1"));
    store.SetCallResult(call, platform::kRemoteFileWriteCallback, [&](const auto&) { ++delivered; });
    store.CancelCallResult(call);
    store.SetCallResult(call, platform::kRemoteFileWriteCallback, [&](const auto&) { ++delivered; });  // unknown now
    store.RunCallbacks();
    EXPECT_EQ(delivered, 0);
    EXPECT_TRUE(store.RemoteFiles().Files().empty()) << "a call cancelled before the work does no work";

    const platform::CallId later = store.WriteRemoteFile("b.dat", Bytes("2"));
    store.SetCallResult(later, platform::kRemoteFileWriteCallback, [&](const auto&) { ++delivered; });
    store.Shutdown();
    store.RunCallbacks();
    EXPECT_EQ(delivered, 0);
    ASSERT_TRUE(store.Init());
    store.RunCallbacks();
    EXPECT_EQ(delivered, 1);
}

TEST(RemoteFiles, AFileAboveTheLimitIsRefusedBeforeItsBytesAreTouched) {
    platform::HeadlessStore store;
    ASSERT_TRUE(store.Init());
    const uint8_t small[16] = {};
    // The span claims more than the limit; only its size may be read.
    EXPECT_EQ(store.WriteRemoteFile("big.dat", std::span<const uint8_t>(small, platform::kMaxRemoteFileBytes + 1)), 0u);
    EXPECT_NE(store.WriteRemoteFile("edge.dat", std::span<const uint8_t>(small, sizeof small)), 0u);
}

TEST(RemoteFiles, TheLocalStoreKeepsThemInItsRemoteFolder) {
    test::TempFolder folder;
    const std::filesystem::path profile = folder.Path() / "store" / "profile.ini";
    std::vector<platform::RemoteFileResult> seen;
    {
        auto store = platform::CreateLocalStore(profile);
        ASSERT_TRUE(store->Init());
        const platform::CallId call = store->WriteRemoteFile("save.dat", Bytes("cloud"));
        store->SetCallResult(call, platform::kRemoteFileWriteCallback, [&](const auto& r) { seen.push_back(r); });
        store->RunCallbacks();
    }
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].ok);
    EXPECT_TRUE(std::filesystem::is_regular_file(folder.Path() / "store" / "remote" / "save.dat"));

    auto again = platform::CreateLocalStore(profile);
    ASSERT_TRUE(again->Init());
    const platform::CallId read = again->ReadRemoteFile("save.dat");
    again->SetCallResult(read, platform::kRemoteFileReadCallback, [&](const auto& r) { seen.push_back(r); });
    again->RunCallbacks();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[1].ok);
    EXPECT_EQ(seen[1].bytes, Bytes("cloud"));
}

} // namespace remote_files_test
