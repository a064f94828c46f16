#include "platform/audio/audio_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

namespace offline_audio_engine_test {

using namespace platform::audio;

struct SCounters {
    int starts = 0;
    int ends = 0;
};

TEST(OfflineAudioEngine, PassesRunOnlyWhenStartedAndCallTheCallbacksAroundEachPass) {
    auto engine = CreateOfflineAudioEngine({});
    SCounters counters;
    engine->SetPassCallbacks({[](void* u) { ++static_cast<SCounters*>(u)->starts; },
                              [](void* u) { ++static_cast<SCounters*>(u)->ends; }, &counters});
    EXPECT_EQ(engine->RenderQuanta(3), 0u);
    EXPECT_EQ(engine->StartEngine(), kAudioOk);
    EXPECT_EQ(engine->RenderQuanta(3), 3u);
    EXPECT_EQ(counters.starts, 3);
    EXPECT_EQ(counters.ends, 3);
    EXPECT_EQ(engine->PassCount(), 3u);
    EXPECT_EQ(engine->FramesPerPass(), 480u);
    engine->StopEngine();
    EXPECT_EQ(engine->RenderQuanta(1), 0u);
}

TEST(OfflineAudioEngine, SubmixChainMixesByStageWithVolumesAndMatrices) {
    auto engine = CreateOfflineAudioEngine({.sampleRate = 48000, .deviceChannels = 2, .keepMix = true});
    IAudioVoice* master = engine->CreateMasteringVoice(2, 48000);
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(engine->CreateMasteringVoice(2, 48000), nullptr) << "one mastering voice per engine";
    IAudioVoice* near = engine->CreateSubmixVoice(2, 48000, 0xFE00);
    IAudioVoice* far = engine->CreateSubmixVoice(1, 48000, 0xFD00);
    ASSERT_NE(near, nullptr);
    ASSERT_NE(far, nullptr);
    IAudioVoice* const toNear[] = {near};
    EXPECT_EQ(far->SetOutputs(toNear), kAudioOk);
    IAudioVoice* const backwards[] = {far};
    EXPECT_EQ(near->SetOutputs(backwards), kAudioInvalidCall) << "an earlier stage would make a cycle";
    IAudioVoice* const toMaster[] = {master};
    EXPECT_EQ(master->SetOutputs(toMaster), kAudioInvalidCall);

    const float leftOnly[] = {1.0f, 0.0f}; // mono -> (left, right)
    EXPECT_EQ(far->SetOutputMatrix(near, 1, 2, leftOnly, 5), kAudioOk);
    EXPECT_EQ(near->SetVolume(0.5f, 5), kAudioOk);
    EXPECT_FLOAT_EQ(near->GetVolume(), 1.0f) << "set 5 waits for its commit";
    EXPECT_EQ(engine->CommitChanges(4), kAudioOk);
    EXPECT_FLOAT_EQ(near->GetVolume(), 1.0f);
    EXPECT_EQ(engine->CommitChanges(5), kAudioOk);
    EXPECT_FLOAT_EQ(near->GetVolume(), 0.5f);

    engine->StartEngine();
    std::vector<float> input(480, 0.8f);
    engine->FeedVoice(far, input);
    ASSERT_EQ(engine->RenderQuanta(2), 2u);
    std::span<const float> mix = engine->Mix();
    ASSERT_EQ(mix.size(), 2u * 480u * 2u);
    EXPECT_FLOAT_EQ(mix[0], 0.4f);
    EXPECT_FLOAT_EQ(mix[1], 0.0f);
    EXPECT_FLOAT_EQ(mix[480 * 2], 0.0f) << "the second pass had no input";
}

TEST(OfflineAudioEngine, DefaultDeviceChangeRaisesTheFlagAndCallsTheHook) {
    auto engine = CreateOfflineAudioEngine({});
    int calls = 0;
    engine->SetDefaultDeviceChangedHook([](void* u) { ++*static_cast<int*>(u); }, &calls);
    EXPECT_FALSE(engine->DefaultDeviceChanged());
    engine->SignalDefaultDeviceChanged();
    EXPECT_TRUE(engine->DefaultDeviceChanged());
    EXPECT_EQ(calls, 1);
    engine->ClearDefaultDeviceChanged();
    EXPECT_FALSE(engine->DefaultDeviceChanged());
    DeviceDetails details;
    EXPECT_EQ(engine->GetDeviceDetails(details), kAudioOk);
    EXPECT_EQ(details.channels, 2u);
    EXPECT_EQ(details.channelMask, 0x3u);
}

TEST(OfflineAudioEngine, WritesTheMixAsAFloatWav) {
    auto engine = CreateOfflineAudioEngine({.keepMix = true});
    IAudioVoice* master = engine->CreateMasteringVoice(2, 48000);
    engine->StartEngine();
    std::vector<float> input(960, 0.25f);
    engine->FeedVoice(master, input);
    engine->RenderQuanta(1);
    const std::string path = ::testing::TempDir() + "/offline_mix.wav";
    ASSERT_TRUE(engine->WriteWav(path));
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 44u + 960u * 4u);
    EXPECT_EQ(std::string(bytes.data(), 4), "RIFF");
    float first = 0.0f;
    std::memcpy(&first, bytes.data() + 44, 4);
    EXPECT_FLOAT_EQ(first, 0.25f);
}

TEST(OfflineAudioEngineThread, PacedEngineRunsPassesOnItsOwnThreadUntilStopped) {
    auto engine = CreateOfflineAudioEngine({.paced = true});
    std::atomic<int> starts{0};
    engine->SetPassCallbacks({[](void* u) { static_cast<std::atomic<int>*>(u)->fetch_add(1); }, nullptr, &starts});
    engine->StartEngine();
    for (int i = 0; i < 500 && starts.load() < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(starts.load(), 3);
    engine->StopEngine();
    const int stopped = starts.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(starts.load(), stopped) << "no callback after StopEngine returned";
}

} // namespace offline_audio_engine_test
