// The engine start-up and shutdown chain on the data builder's start-up data, run the way the
// program runs it (the process entry with the real pool on headless backends): the order of
// the start and stop steps, a run of engine frames ended by the close protocol with every held
// reference given back, the close request of a missing sound library, and a missing wave-2
// database that fails its step with every thread stopped. Also the fixed tables of the start-up.

#include "app/application/startup.h"

#include "app/shell/app_globals.h"
#include "app/application/application.h"
#include "app/systems/engine_setup.h"
#include "app/systems/game_systems.h"
#include "app/application/process_entry.h"
#include "app/shell/window_proc.h"
#include "engine/gfx/device/lifetime/device_params.h"
#include "platform/fs/memory_settings_store.h"
#include "platform/os/system/system_info.h"
#include "platform/platform.h"
#include "platform/store/headless_store.h"
#include "platform/window/window_headless.h"
#include "tests/app/demo_data_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace startup_test {

std::vector<std::string> g_steps;
void RecordStep(const char* step) { g_steps.emplace_back(step); }

/// A headless platform for one run of the process entry.
struct SHeadlessRun {
    platform::Platform platform;
    platform::HeadlessWindowSystem* windows = nullptr;

    SHeadlessRun() {
        auto ws = std::make_unique<platform::HeadlessWindowSystem>();
        windows = ws.get();
        platform.headless = true;
        platform.window = std::move(ws);
        platform.store = std::make_unique<platform::HeadlessStore>();
        platform.registry = std::make_unique<platform::MemorySettingsStore>();
        g_appClosing = 0;
        g_systemPause = 0;
    }
    /// The process entry with the real sizes; the game closes after `frames` engine frames.
    /// A run the start-up lets through exits 0, one it stops exits 1.
    SProcessEntryResult Run(uint32_t frames) {
        SProcessEntryConfig config;
        config.frameLimit = frames;
        SProcessEntryResult result;
        exitCode = WinMain(platform, config, "", result);
        EXPECT_EQ(exitCode, result.end == EProcessEnd::InitializeFailed ? 1 : 0) << result.howItEnded;
        return result;
    }
    int exitCode = -1;
};

/// Index of a recorded step, or the step count when it is missing.
size_t StepIndex(const std::string& step) {
    return static_cast<size_t>(std::find(g_steps.begin(), g_steps.end(), step) - g_steps.begin());
}

class StartupChain : public ::testing::Test {
protected:
    void SetUp() override {
        g_steps.clear();
        SetEngineSetupTrace(&RecordStep);
        SetGameSystemsTrace(&RecordStep);
        // A thread started and joined first: a runtime's own helper thread, started with the
        // first thread of the process (the thread sanitizer's), is then counted on both sides.
        std::thread([] {}).join();
        threadsBefore = platform::os::GetProcessThreadCount();
    }
    void TearDown() override {
        SetEngineSetupTrace(nullptr);
        SetGameSystemsTrace(nullptr);
    }
    /// Nothing of the run is left: references, preloads, analyzer, texture, system, threads.
    void ExpectNothingLeft() {
        const CVantorApplication& app = g_application;
        EXPECT_TRUE(app.HoldsNoObjects());
        EXPECT_EQ(app.system, nullptr);
        EXPECT_EQ(app.preloadedResources, nullptr);
        EXPECT_EQ(app.preloadedCount, 0u);
        EXPECT_EQ(app.packageAnalyzer, nullptr);
        EXPECT_EQ(app.tinyUavTexture, nullptr);
        EXPECT_EQ(g_tinyUavTexture, nullptr);
        EXPECT_EQ(app.databaseSystem, nullptr);
        EXPECT_EQ(app.engineArena, nullptr);
        EXPECT_EQ(app.databaseChain, nullptr);
        EXPECT_EQ(platform::os::GetProcessThreadCount(), threadsBefore) << "every thread of the run stopped";
    }

    uint32_t threadsBefore = 0;
};

TEST_F(StartupChain, RunsEngineFramesOnBuilderDataAndShutsDownInReverse) {
    test::DemoDataFolder data;
    SHeadlessRun run;
    const SProcessEntryResult result = run.Run(5);

    ASSERT_EQ(result.end, EProcessEnd::Ran) << result.howItEnded;
    EXPECT_EQ(g_application.runEnd, ERunEnd::WindowClosed) << "the frame limit closes through the close protocol";
    // Closed at frame 5, then the eleven closing frames before the final request.
    EXPECT_GE(result.framesRun, 16u);
    const SStartupReport& report = g_application.startupReport;
    EXPECT_EQ(report.failedStep, EStartupStep::None);
    EXPECT_EQ(report.typeRegistrations, 1412u);
    EXPECT_EQ(report.packagesOpened, 8u);
    EXPECT_EQ(report.databasesLoaded, 36u) << "35 wave files and the scene database";
    EXPECT_EQ(report.wavesLoaded, 3u);
    // The data hold the shared object, six cameras, pair A, the list's four, pair B, the 18
    // common objects and the environment object (no views, call objects or main view).
    EXPECT_EQ(report.objectsResolved, 1u + 6u + 2u + 4u + 2u + 18u + 1u);
    EXPECT_GT(g_application.viewCallbacks.load(), 0u) << "the graph's view callback ran";

    // Start: the engine, then the global systems, the start-up data, then the late systems.
    ASSERT_LT(StepIndex("+system"), g_steps.size());
    ASSERT_LT(StepIndex("+archive"), g_steps.size());
    ASSERT_LT(StepIndex("+camera tuning"), g_steps.size());
    EXPECT_LT(StepIndex("+system"), StepIndex("+archive"));
    EXPECT_LT(StepIndex("+archive"), StepIndex("+camera tuning"));
    // Stop: the late systems, the global systems, then the engine with the system first.
    ASSERT_LT(StepIndex("-camera tuning"), g_steps.size());
    EXPECT_LT(StepIndex("+camera tuning"), StepIndex("-camera tuning"));
    EXPECT_LT(StepIndex("-camera tuning"), StepIndex("-archive"));
    EXPECT_LT(StepIndex("-archive"), StepIndex("-system"));
    EXPECT_EQ(StepIndex("-system") + 1, StepIndex("-sound scene")) << "the engine's teardown ends the run";
    ExpectNothingLeft();
}

TEST_F(StartupChain, WithoutASoundLibraryTheRunEndsByTheCodeThreeClose) {
    test::DemoDataFolder data({}, false);
    SHeadlessRun run;
    const SProcessEntryResult result = run.Run(0);
    ASSERT_EQ(result.end, EProcessEnd::Ran) << "a missing sound library does not fail the start-up";
    EXPECT_EQ(g_application.runEnd, ERunEnd::NoSoundDevice);
    const auto boxes = run.windows->MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, NoSoundDeviceText(0)) << "the window procedure told the user";
    // The close ends the run within a few close-protocol rounds; how many engine frames fit in
    // them depends on the machine's load, so the bound only tells ending from running on.
    EXPECT_LT(result.framesRun, 1000u);
    ExpectNothingLeft();
}

TEST_F(StartupChain, AMissingWaveTwoDatabaseFailsThatStepWithEveryThreadStopped) {
    test::DemoDataFolder data({.omitDatabase = "Glowfen.quonsingletondb"});
    SHeadlessRun run;
    const SProcessEntryResult result = run.Run(5);
    EXPECT_EQ(result.end, EProcessEnd::InitializeFailed);
    EXPECT_EQ(result.howItEnded, "the start-up failed: the wave 2 databases");
    EXPECT_EQ(result.framesRun, 0u);
    const SStartupReport& report = g_application.startupReport;
    EXPECT_EQ(report.failedStep, EStartupStep::WaveTwo);
    EXPECT_EQ(report.wavesLoaded, 1u) << "wave 1 and the scene database were loaded";
    EXPECT_EQ(report.databasesLoaded, 12u + 1u + 15u) << "the wave-2 files before the missing one";
    // The failed start-up took down what it had made, the engine last.
    ASSERT_FALSE(g_steps.empty());
    EXPECT_LT(StepIndex("-archive"), StepIndex("-system"));
    EXPECT_LT(StepIndex("-system"), g_steps.size());
    ExpectNothingLeft();
}

// Every step of the start-up that can fail on its data (each package, the display, each
// database wave) ends the run with its step named and exit code 1, and the teardown after it
// leaves nothing: no crash (a package after the first missing once freed the analyzer the
// engine's shutdown then built the resource index with), no reference, no thread.
platform::HResult FailingGpuDevice(platform::gpu::IGpuDevice** out) {
    *out = nullptr;
    return platform::E_FAIL;
}

TEST_F(StartupChain, AFailedStepEndsTheRunWithItsNameAndNothingLeft) {
    enum class EDamage { Remove, Truncate, OmitDatabase, NoGpu };
    const struct Case {
        EDamage damage;
        const char* file;
        const char* ended;
    } kCases[] = {
        {EDamage::Remove, "system.rdb", "the resource packages"},
        {EDamage::Remove, "MaterialEditor.rdb", "the resource packages"},
        {EDamage::Remove, "Brindle.rdb", "the resource packages"},
        {EDamage::Truncate, "ScreenLayout.rdb", "the resource packages"},
        {EDamage::NoGpu, "", "the display"},
        {EDamage::OmitDatabase, "VDMCommonResource.vantor.quonsingletondb", "the wave 1 databases"},
        {EDamage::OmitDatabase, "Glowfen.quonsingletondb", "the wave 2 databases"},
        {EDamage::OmitDatabase, "OUGI.effect.custom.quonsingletondb", "the wave 3 databases"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.file[0] != '\0' ? c.file : c.ended);
        tools::StartupDataOptions options;
        if (c.damage == EDamage::OmitDatabase) options.omitDatabase = c.file;
        test::DemoDataFolder data(options);
        const std::filesystem::path file = data.folder / "asset/release" / c.file;
        if (c.damage == EDamage::Remove) {
            ASSERT_TRUE(std::filesystem::remove(file));
        }
        if (c.damage == EDamage::Truncate) std::filesystem::resize_file(file, 0);
        if (c.damage == EDamage::NoGpu) jxgl::SetStartupGpuDeviceFactory(&FailingGpuDevice);
        SHeadlessRun run;
        const SProcessEntryResult result = run.Run(5);
        jxgl::SetStartupGpuDeviceFactory(nullptr);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(result.end, EProcessEnd::InitializeFailed);
        EXPECT_EQ(result.howItEnded, std::string("the start-up failed: ") + c.ended);
        EXPECT_EQ(result.framesRun, 0u);
        ExpectNothingLeft();
    }
}

TEST(StartupTables, RegionVariantsAndRoots) {
    struct Case {
        uint32_t language;
        uint32_t variant;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 0x2C2D91B1u}, Case{3, 0x2C2D91B1u}, Case{6, 0xFF35FC61u},
                          Case{7, 0x2C2D91B1u}, Case{8, 0x2C2D91B1u}}) {
        EXPECT_EQ(RegionVariantFor(c.language), c.variant) << c.language;
    }
    SStartupRoots roots;
    FillStartupRoots(roots);
    for (const auto& buffer : roots.buffers) EXPECT_STREQ(buffer, "./asset/release");
}

} // namespace startup_test
