// The process entry: lobby arguments, the heaps carved from a (scaled) pool, every early
// exit path, the teardown, and a second program start while the first holds the guard.

#include "app/application/process_entry.h"

#include "engine/online/data_store.h"

#include "app/shell/app_globals.h"
#include "game/memory/app_memory_allocator.h"
#include "app/shell/app_settings.h"
#include "app/application/application.h"
#include "platform/fs/memory_settings_store.h"
#include "platform/os/system/memory_pool.h"
#include "platform/os/system/process.h"
#include "platform/os/system/single_instance.h"
#include "platform/platform.h"
#include "platform/store/headless_store.h"
#include "platform/window/window_headless.h"
#include "tests/app/demo_data_folder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

namespace process_entry_test {

namespace {

using platform::HeadlessStore;
using platform::HeadlessWindowSystem;

constexpr uint64_t kPage = 64 * 1024;
constexpr uint64_t kScaledPool = 16 * 1024 * 1024;
// Heaps 0..8 by this table (heap 4 left out), heap 9 the rest.
constexpr std::array<uint64_t, kAppHeapCount> kScaledHeaps = {
    2 * 1024 * 1024, 1024 * 1024, 3 * kPage, 100000, 0, 5 * kPage, 4 * 1024 * 1024, 80000, kPage, 0,
};

/// A window system whose CreateWindow fails, for the path the game cannot go on from.
class NoWindowSystem final : public HeadlessWindowSystem {
public:
    platform::WindowHandle CreateWindow(uint32_t, std::u16string_view, std::u16string_view,
                                        uint32_t, int32_t, int32_t, int32_t, int32_t) override {
        return nullptr;
    }
};

struct EntryHarness {
    platform::Platform platform;
    HeadlessWindowSystem* windows = nullptr;
    HeadlessStore* store = nullptr;

    explicit EntryHarness(std::unique_ptr<HeadlessWindowSystem> ws = std::make_unique<HeadlessWindowSystem>()) {
        windows = ws.get();
        platform.headless = true;
        platform.window = std::move(ws);
        auto headlessStore = std::make_unique<HeadlessStore>();
        store = headlessStore.get();
        platform.store = std::move(headlessStore);
        platform.registry = std::make_unique<platform::MemorySettingsStore>();
        g_appClosing = 0;
        g_systemPause = 0;
        g_connectLobbyId = 0;
    }

    SProcessEntryConfig ScaledConfig() const {
        SProcessEntryConfig config;
        config.poolSize = kScaledPool;
        config.heapSizes = kScaledHeaps.data();
        config.frameLimit = 5;
        return config;
    }
};

TEST(LobbyArguments, CommandLineForms) {
    struct Case {
        const char* commandLine;
        bool found;
        const char* connect;  // expected text at the connect pointer (null: none)
        const char* lobby;
    };
    const Case cases[] = {
        {"+connect_lobby 42", true, nullptr, "42"},
        {"-x +connect 10.0.0.1:27015", true, "10.0.0.1:27015", nullptr},
        {"+connect 1.2.3.4 +connect_lobby 7", true, "1.2.3.4 +connect_lobby 7", "7"},
        {"+connect_lobby ", false, nullptr, nullptr},
        {"+connect ", false, nullptr, nullptr},
        {"", false, nullptr, nullptr},
        {"+connect_lobby42", false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        const char* connect = "untouched";
        const char* lobby = "untouched";
        EXPECT_EQ(ParseLobbyArguments(c.commandLine, &connect, &lobby), c.found);
        if (c.connect == nullptr) EXPECT_EQ(connect, nullptr); else EXPECT_STREQ(connect, c.connect);
        if (c.lobby == nullptr) EXPECT_EQ(lobby, nullptr); else EXPECT_STREQ(lobby, c.lobby);
    }
    const char* connect = "untouched";
    const char* lobby = "untouched";
    EXPECT_FALSE(ParseLobbyArguments(nullptr, &connect, &lobby));
    EXPECT_EQ(connect, nullptr);
    EXPECT_EQ(lobby, nullptr);
}

TEST(LobbyArguments, LobbyIdFromTheCommandLineOrElseTheLaunchCommandLine) {
    struct Case {
        const char* commandLine;
        const char* launch;  // the store's launch command line
        uint64_t expected;
    };
    const Case cases[] = {
        {"+connect_lobby 42", "+connect_lobby 99", 42},              // launch line not consulted
        {"+connect_lobby ", "+connect_lobby 99", 99},                // nothing after it: launch line
        {"+connect 10.0.0.1", "+connect_lobby 99", 0},               // a connect: launch line not consulted
        {"+connect_lobby abc", "", 0},                               // a lobby starting with a letter
        {"", "", 0},                                                 // nothing anywhere
        {"", "game +connect_lobby 18446744073709551615", 18446744073709551615ull},
        {"+connect_lobby 12x", "", 12},                              // the digits up to the first other character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.commandLine) + " | " + c.launch);
        EntryHarness h;
        h.store->SetLaunchCommandLine(c.launch);
        ReadLobbyId(h.platform, c.commandLine);
        EXPECT_EQ(g_connectLobbyId, c.expected);
    }
}

struct HeapSnapshot {
    std::array<int32_t, kAppHeapCount> index{};
    std::array<uint64_t, kAppHeapCount> size{};
    bool allocated = false;
    uint32_t initializeCalls = 0;
    bool answer = true;
    bool dataStore = false;
};

bool LookAtHeaps(void* context) {
    auto* snapshot = static_cast<HeapSnapshot*>(context);
    ++snapshot->initializeCalls;
    snapshot->dataStore = GetDataStore() != nullptr;
    for (int32_t i = 0; i < kAppHeapCount; ++i) {
        snapshot->index[i] = GetAppHeap(i).GetIndex();
        snapshot->size[i] = GetAppHeap(i).GetHeapSize();
    }
    void* block = GetAppHeap(0).Allocate(1000, SAllocTag{kGameRequester, 0, nullptr});
    snapshot->allocated = block != nullptr;
    GetAppHeap(0).Free(block);
    return snapshot->answer;
}

/// Runs the process entry with `config`, its Initialize replaced by LookAtHeaps.
int RunWithSnapshot(EntryHarness& h, SProcessEntryConfig config, HeapSnapshot& snapshot,
                    SProcessEntryResult& result) {
    config.initialize = &LookAtHeaps;
    config.initializeContext = &snapshot;
    return WinMain(h.platform, config, "", result);
}

TEST(ProcessEntry, HeapsAreCarvedByTheTableAndHeapNineTakesTheRest) {
    EntryHarness h;
    HeapSnapshot snapshot;
    SProcessEntryResult result;
    ASSERT_EQ(RunWithSnapshot(h, h.ScaledConfig(), snapshot, result), 0);
    ASSERT_EQ(snapshot.initializeCalls, 1u);
    EXPECT_TRUE(snapshot.allocated);
    EXPECT_TRUE(snapshot.dataStore) << "the remote data store exists while the application runs";
    EXPECT_EQ(GetDataStore(), nullptr) << "and is gone before the store platform shuts down";

    uint64_t pagesTaken = 0;
    uint64_t carved = 0;
    for (int32_t i = 0; i < kAppHeapCount - 1; ++i) {
        SCOPED_TRACE(i);
        if (kScaledHeaps[i] == 0) {
            EXPECT_EQ(snapshot.index[i], kNoAppHeap) << "a heap with no size stays unset";
            continue;
        }
        EXPECT_EQ(snapshot.index[i], i);
        EXPECT_LE(snapshot.size[i], kScaledHeaps[i]);
        EXPECT_GT(snapshot.size[i], kScaledHeaps[i] - 4096) << "only the heap's own header is lost";
        pagesTaken += (kScaledHeaps[i] + kPage - 1) / kPage;
        ++carved;
    }
    // The pool heap hands out whole 64 KiB pages, and a block's header can cost a page of its
    // own: heap 9 gets the rest, less at most one page per block and the pool heap's own.
    EXPECT_EQ(snapshot.index[9], 9);
    const uint64_t rest = kScaledPool - pagesTaken * kPage;
    EXPECT_LE(snapshot.size[9], rest);
    EXPECT_GE(snapshot.size[9], rest - (carved + 3) * kPage);

    // After the teardown every heap is unset and refuses allocations.
    for (int32_t i = 0; i < kAppHeapCount; ++i) {
        EXPECT_EQ(GetAppHeap(i).GetIndex(), kNoAppHeap);
        EXPECT_EQ(GetAppHeap(i).Allocate(16, SAllocTag{kGameRequester, 0, nullptr}), nullptr);
    }
    EXPECT_EQ(GetProcessPool().base, nullptr);
}

TEST(ProcessEntry, TheRealPoolLeavesHeapNineAboutOneAndAHalfMebibytes) {
    EntryHarness h;
    HeapSnapshot snapshot;
    snapshot.answer = false;
    SProcessEntryResult result;
    ASSERT_EQ(RunWithSnapshot(h, SProcessEntryConfig{}, snapshot, result), 1);  // the real sizes
    for (int32_t i = 0; i < kAppHeapCount; ++i) EXPECT_EQ(snapshot.index[i], i);
    EXPECT_GT(snapshot.size[6], kAppHeapSizes[6] - 4096);
    // The table leaves 1576960 bytes (24.06 pages) of the 21600-page pool. The pool heap's
    // granule is a page, so its head array takes the first page, every block's header a page
    // of its own and heaps 3, 5 and 7 round up to whole pages: 13 pages are left, and after
    // heap 9's own header a block of 12 pages.
    EXPECT_LE(snapshot.size[9], 12 * kPage);
    EXPECT_GT(snapshot.size[9], 12 * kPage - 4096);
}

TEST(ProcessEntry, InitializeFalseRunsNoFrameAndTearsDown) {
    EntryHarness h;
    HeapSnapshot snapshot;
    snapshot.answer = false;
    SProcessEntryResult result;
    EXPECT_EQ(RunWithSnapshot(h, h.ScaledConfig(), snapshot, result), 1) << "a failed start-up exits non-zero";
    EXPECT_EQ(result.end, EProcessEnd::InitializeFailed);
    EXPECT_EQ(result.framesRun, 0u);
    EXPECT_EQ(h.windows->WindowCount(), 0u) << "the window is destroyed";
    EXPECT_FALSE(h.windows->FindClass(u"IRONVALE")) << "the class is unregistered";
    EXPECT_FALSE(h.store->IsStarted()) << "the store is shut down";
    EXPECT_EQ(g_appSettings, nullptr);
}

TEST(ProcessEntry, RunEndsThroughTheCloseProtocol) {
    // The real start-up on the builder's data, with the real sizes.
    test::DemoDataFolder data;
    EntryHarness h;
    h.windows->SetCloseAfterFrames(3);
    SProcessEntryConfig config;
    config.frameLimit = 1000;
    SProcessEntryResult result;
    EXPECT_EQ(WinMain(h.platform, config, "+connect_lobby 5", result), 0);
    EXPECT_EQ(result.end, EProcessEnd::Ran);
    EXPECT_EQ(g_connectLobbyId, 5u);
    EXPECT_EQ(g_application.runEnd, ERunEnd::WindowClosed);
    // Closed at rendered frame 3, then more than 10 closing frames before the final request.
    EXPECT_GT(result.framesRun, 13u);
    EXPECT_LT(result.framesRun, 1000u);
    EXPECT_EQ(h.windows->WindowCount(), 0u);
}

TEST(ProcessEntry, EarlyExitsAnswerTheirCodes) {
    {
        SCOPED_TRACE("the store does not start: a silent exit");
        EntryHarness h;
        h.store->SetInitResult(false);
        SProcessEntryResult result;
        EXPECT_EQ(WinMain(h.platform, h.ScaledConfig(), "", result), 0);
        EXPECT_EQ(result.end, EProcessEnd::StoreFailed);
        EXPECT_EQ(h.windows->WindowCount(), 0u);
    }
    {
        SCOPED_TRACE("another instance's window exists: it comes back to the front");
        EntryHarness h;
        ASSERT_TRUE(h.windows->RegisterClass({u"IRONVALE", nullptr, 101}));
        const platform::WindowHandle other =
            h.windows->CreateWindow(0, u"IRONVALE", u"IRONVALE SAGA", kWindowedStyle, 0, 0, 640, 480);
        ASSERT_NE(other, nullptr);
        h.windows->ShowWindow(other, platform::SW_MINIMIZE);
        SProcessEntryResult result;
        EXPECT_EQ(WinMain(h.platform, h.ScaledConfig(), "", result), 0);
        EXPECT_EQ(result.end, EProcessEnd::OtherWindowFound);
        EXPECT_FALSE(h.windows->IsIconic(other));
        EXPECT_EQ(h.windows->ForegroundWindow(), other);
        EXPECT_EQ(h.windows->WindowCount(), 1u) << "no window of its own";
    }
    {
        SCOPED_TRACE("the window cannot be created: an error and exit code 1");
        EntryHarness h(std::make_unique<NoWindowSystem>());
        SProcessEntryResult result;
        testing::internal::CaptureStderr();
        EXPECT_EQ(WinMain(h.platform, h.ScaledConfig(), "", result), 1);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("window could not be created"), std::string::npos);
        EXPECT_EQ(result.end, EProcessEnd::WindowFailed);
        EXPECT_FALSE(h.windows->FindClass(u"IRONVALE"));
        EXPECT_FALSE(h.store->IsStarted());
    }
    {
        SCOPED_TRACE("the pool cannot be reserved: an error and exit code 1");
        EntryHarness h;
        platform::os::InjectMemoryPoolFailures(1);
        SProcessEntryResult result;
        testing::internal::CaptureStderr();
        EXPECT_EQ(WinMain(h.platform, h.ScaledConfig(), "", result), 1);
        platform::os::InjectMemoryPoolFailures(0);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("could not be reserved"), std::string::npos);
        EXPECT_EQ(result.end, EProcessEnd::PoolFailed);
        EXPECT_EQ(h.windows->WindowCount(), 0u);
        for (int32_t i = 0; i < kAppHeapCount; ++i) EXPECT_EQ(GetAppHeap(i).GetIndex(), kNoAppHeap);
    }
}

TEST(ProcessEntry, ASecondProgramExitsAtOnceWhileTheFirstHoldsTheGuard) {
    // This test process stands in for the first instance; the second is the real program.
    platform::os::SingleInstanceGuard first;
    ASSERT_EQ(first.Acquire(), platform::os::SingleInstanceGuard::Result::Acquired);
    platform::os::ProcessResult second;
    ASSERT_TRUE(platform::os::RunProcess({IRONVALE_PROGRAM, "--headless", "--run-report"}, second));
    EXPECT_FALSE(second.timedOut);
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_NE(second.output.find("another instance is running"), std::string::npos) << second.output;
    EXPECT_NE(second.output.find("engine frames:   0"), std::string::npos) << second.output;

    // Once the first lets go, the program starts on the builder's data, runs and ends
    // through the close protocol.
    first.Release();
    test::DemoDataFolder data;
    platform::os::ProcessResult alone;
    ASSERT_TRUE(platform::os::RunProcess(
        {IRONVALE_PROGRAM, "--headless", "--run-report", "--close-after-frames", "5"}, alone));
    EXPECT_EQ(alone.exitCode, 0);
    EXPECT_NE(alone.output.find("the window was closed"), std::string::npos) << alone.output;
}

} // namespace

}  // namespace process_entry_test
