#include "engine/sound/core/api/manager.h"
#include "platform/audio/audio_engine.h"
#include "tools/sound/sound_bank_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

// The device engine lives on the commit thread; SDL keeps a per-thread error buffer that it
// frees only at SDL_Quit, which an audio-only user never calls.
extern "C" const char* __lsan_default_suppressions() { return "leak:libSDL2"; }

namespace manager_test {

using namespace quon;

// Three heaps over one region, as the engine lays them.
struct SHeaps {
    SHeaps() : region(3u << 20) {
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(Jxsl2CreateHeap(region.data() + (static_cast<std::size_t>(i) << 20), 1u << 20, &heaps[i]), 0);
        }
    }
    ~SHeaps() {
        for (IJxsl2Allocator* heap : heaps) {
            Jxsl2AllocatorStatistics s;
            heap->GetStatistics(s);
            EXPECT_EQ(s.usedBlocks, 0u) << "the manager gave every block back";
            EXPECT_EQ(Jxsl2DestroyHeap(heap, nullptr, nullptr), 0);
        }
    }
    Jxsl2HlCreateInfo Info(const std::vector<std::uint8_t>* config, Jxsl2AudioEngineFactory factory = {}) const {
        Jxsl2HlCreateInfo info;
        info.listenerCount = 1;
        info.allocator = heaps[0];
        info.objectAllocator = heaps[1];
        info.configAllocator = heaps[2];
        if (config != nullptr) {
            info.configData = config->data();
            info.configSize = static_cast<std::uint32_t>(config->size());
        }
        info.audioEngineFactory = std::move(factory);
        return info;
    }
    std::vector<std::byte> region;
    IJxsl2Allocator* heaps[3] = {};
};

struct SMonitor final : IJxsl2Monitor {
    void Report(std::uint32_t count, const Pair*) override { reports.push_back(count); }
    void ReportCreate(const void*, std::int32_t result) override { creates.push_back(result); }
    void ReportDestroy(std::int32_t result) override { destroys.push_back(result); }
    void ReportOperation(std::uint32_t slot, std::int32_t result) override { operations.push_back({slot, static_cast<std::uint32_t>(result)}); }
    std::vector<std::uint32_t> reports;
    std::vector<std::int32_t> creates;
    std::vector<std::int32_t> destroys;
    std::vector<Pair> operations;
};

// The offline engine the test pumps; the factory hands out the one the test keeps.
struct SOfflineFactory {
    platform::audio::COfflineAudioEngine* engine = nullptr;
    Jxsl2AudioEngineFactory Factory() {
        return [this] {
            auto made = platform::audio::CreateOfflineAudioEngine({});
            engine = made.get();
            return std::unique_ptr<platform::audio::IAudioEngine>(std::move(made));
        };
    }
};

bool WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 2000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

TEST(SoundLibraryEntry, HeapsAndCreationRecordsAreChecked) {
    std::vector<std::byte> region(4096);
    IJxsl2Allocator* heap = nullptr;
    EXPECT_EQ(Jxsl2CreateHeap(region.data(), 160, &heap), -1);
    EXPECT_EQ(Jxsl2CreateHeap(region.data(), 161, nullptr), -1);
    ASSERT_EQ(Jxsl2CreateHeap(region.data(), 161, &heap), 0);
    void* back = nullptr;
    std::uint32_t size = 0;
    EXPECT_EQ(Jxsl2DestroyHeap(heap, &back, &size), 0);
    EXPECT_EQ(back, region.data());
    EXPECT_EQ(size, 161u);
    back = nullptr;
    EXPECT_EQ(Jxsl2DestroyHeap(heap, &back, nullptr), -1);
    EXPECT_EQ(back, nullptr) << "a refused destroy leaves the out arguments alone";

    SHeaps heaps;
    SMonitor monitor;
    struct SCase {
        const char* what;
        void (*change)(Jxsl2HlCreateInfo&, IJxsl2Allocator* const*);
        std::int32_t result;
    };
    const SCase cases[] = {
        {"no listeners", [](Jxsl2HlCreateInfo& i, IJxsl2Allocator* const*) { i.listenerCount = 0; }, -1},
        {"five listeners", [](Jxsl2HlCreateInfo& i, IJxsl2Allocator* const*) { i.listenerCount = 5; }, -1},
        {"object = main", [](Jxsl2HlCreateInfo& i, IJxsl2Allocator* const* h) { i.objectAllocator = h[0]; }, -1},
        {"no main", [](Jxsl2HlCreateInfo& i, IJxsl2Allocator* const*) { i.allocator = nullptr; }, -1},
        {"object = config", [](Jxsl2HlCreateInfo& i, IJxsl2Allocator* const* h) { i.objectAllocator = h[2]; }, 0},
        {"bad thread priority", [](Jxsl2HlCreateInfo& i, IJxsl2Allocator* const*) { i.updateThreadPriority = 3; }, -1},
    };
    for (const SCase& c : cases) {
        Jxsl2HlCreateInfo info = heaps.Info(nullptr);
        info.monitor = &monitor;
        c.change(info, heaps.heaps);
        Jxsl2HlManager* manager = nullptr;
        EXPECT_EQ(info.CreateManager(&manager), c.result) << c.what;
        EXPECT_EQ(monitor.creates.back(), c.result) << c.what;
        if (manager != nullptr) {
            EXPECT_EQ(Jxsl2DestroyManager(manager), 0);
        }
    }
    Jxsl2HlCreateInfo info = heaps.Info(nullptr);
    EXPECT_EQ(info.CreateManager(nullptr), -1);
    int notAManager = 0;
    EXPECT_EQ(Jxsl2DestroyManager(reinterpret_cast<Jxsl2HlManager*>(&notAManager)), -1);
}

TEST(SoundManagerThread, WithoutConfigurationTheLibraryRunsWithoutOutput) {
    SHeaps heaps;
    SMonitor monitor;
    Jxsl2HlCreateInfo info = heaps.Info(nullptr);
    info.monitor = &monitor;
    Jxsl2HlManager* manager = nullptr;
    ASSERT_EQ(info.CreateManager(&manager), 0);
    EXPECT_EQ(manager->IsReady(), -27);
    EXPECT_TRUE(manager->NoOutput());
    EXPECT_EQ(manager->GetOutputStatus(), 3u);
    EXPECT_EQ(manager->StopOutput(), 0);
    ASSERT_EQ(monitor.operations.size(), 2u);
    EXPECT_EQ(monitor.operations[0].key, 26u) << "IsReady reports to monitor slot 26";
    EXPECT_EQ(monitor.operations[1].key, 27u) << "StopOutput reports to monitor slot 27";
    EXPECT_EQ(Jxsl2DestroyManager(manager), 0);
    EXPECT_EQ(Jxsl2DestroyManager(manager), -1);
    EXPECT_EQ(monitor.destroys.size(), 1u);
}

TEST(SoundManagerThread, BrokenConfigurationsFailUnlessBitSixLetsTheLibraryRunSilent) {
    SHeaps heaps;
    struct SCase {
        const char* name;
        std::int32_t result;
    };
    for (const SCase& c : {SCase{"no-chunk", -52}, SCase{"cycle", -15}, SCase{"17-nodes", -52}, SCase{"short-chunk", -52}}) {
        const auto config = tools::BuildBrokenSoundConfiguration(c.name);
        SOfflineFactory offline;
        Jxsl2HlCreateInfo info = heaps.Info(&config, offline.Factory());
        Jxsl2HlManager* manager = nullptr;
        EXPECT_EQ(info.CreateManager(&manager), c.result) << c.name;
        EXPECT_EQ(manager, nullptr);
        info.flags = 0x40;
        ASSERT_EQ(info.CreateManager(&manager), 0) << c.name;
        EXPECT_EQ(manager->IsReady(), -27) << c.name;
        EXPECT_TRUE(manager->NoOutput());
        EXPECT_EQ(Jxsl2DestroyManager(manager), 0);
    }
}

TEST(SoundManagerThread, OfflineOutputCountsThreePassesAsFourteenFortyFrames) {
    SHeaps heaps;
    const auto config = tools::BuildSoundConfigurationBank(tools::DefaultSoundConfiguration());
    SOfflineFactory offline;
    Jxsl2HlCreateInfo info = heaps.Info(&config, offline.Factory());
    Jxsl2HlManager* manager = nullptr;
    ASSERT_EQ(info.CreateManager(&manager), 0);
    EXPECT_EQ(manager->IsReady(), 0);
    EXPECT_EQ(manager->SampleRate(), 48000u);
    EXPECT_FALSE(manager->NoOutput());
    EXPECT_STREQ(manager->OutputBackendName(), "offline");
    EXPECT_EQ(manager->categoryCount, 2u);
    EXPECT_EQ(manager->buses[1].categoryMask, 1u);
    EXPECT_EQ(manager->levelRules[0].busMask, 2u);
    EXPECT_EQ(manager->levelRules[0].firstFrames, 24000u);
    ASSERT_NE(offline.engine, nullptr);
    EXPECT_EQ(offline.engine->RenderQuanta(3), 3u);
    EXPECT_TRUE(WaitFor([&] { return manager->FrameCounter() == 1440; })) << manager->FrameCounter();
    EXPECT_TRUE(WaitFor([&] { return manager->CycleCount() >= 1; }));
    EXPECT_EQ(manager->GetOutputStatus(), 0u);
    EXPECT_EQ(manager->IsOutputLost(), 0u);
    offline.engine->SignalDefaultDeviceChanged();
    EXPECT_EQ(manager->IsOutputLost(), 1u);

    // Banks load, are found and go away with the manager.
    const auto definitions = tools::SampleSoundDefinitionPackage();
    Jxsl2Bank* bank = nullptr;
    ASSERT_EQ(manager->LoadBank(definitions.data(), static_cast<std::uint32_t>(definitions.size()), &bank, nullptr), 0);
    EXPECT_NE(manager->FindSound(0x5300), nullptr);
    EXPECT_EQ(manager->RegisterBank(bank), -2);
    EXPECT_EQ(manager->LoadBank(definitions.data(), 0, &bank, nullptr), -1);
    const auto broken = tools::BuildBrokenSoundBank("object-cycle");
    Jxsl2Bank* refused = nullptr;
    EXPECT_EQ(manager->LoadBank(broken.data(), static_cast<std::uint32_t>(broken.size()), &refused, nullptr), -53);
    EXPECT_EQ(refused, nullptr);

    EXPECT_EQ(manager->StopOutput(), 0);
    EXPECT_EQ(manager->IsReady(), -27);
    EXPECT_EQ(manager->StopOutput(), 0) << "a second stop finds no output";
    EXPECT_EQ(Jxsl2DestroyManager(manager), 0);
}

TEST(SoundManagerThread, DeviceOutputRunsOnTheDummyDriver) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SHeaps heaps;
    const auto config = tools::BuildSoundConfigurationBank(tools::DefaultSoundConfiguration());
    std::string why;
    Jxsl2HlCreateInfo info = heaps.Info(&config, [&why] { return platform::audio::CreateDeviceAudioEngine(&why); });
    Jxsl2HlManager* manager = nullptr;
    const std::int32_t created = info.CreateManager(&manager);
    if (created == -24 && !why.empty()) GTEST_SKIP() << "no audio engine: " << why;
    ASSERT_EQ(created, 0);
    EXPECT_STREQ(manager->OutputBackendName(), "FAudio");
    EXPECT_EQ(manager->IsReady(), 0);
    EXPECT_TRUE(WaitFor([&] { return manager->FrameCounter() >= 1440; }));
    EXPECT_EQ(Jxsl2DestroyManager(manager), 0);
}

} // namespace manager_test
