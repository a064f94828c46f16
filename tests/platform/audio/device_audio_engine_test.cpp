#include "platform/audio/audio_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace device_audio_engine_test {

using namespace platform::audio;

// The device engine on SDL's dummy driver: real passes, no sound hardware.
TEST(DeviceAudioEngineThread, RunsPassesOnTheDummyDriver) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string why;
    auto engine = CreateDeviceAudioEngine(&why);
    if (!engine) GTEST_SKIP() << "no audio engine: " << why;
    EXPECT_STREQ(engine->BackendName(), "FAudio");
    std::atomic<int> starts{0};
    engine->SetPassCallbacks({[](void* u) { static_cast<std::atomic<int>*>(u)->fetch_add(1); }, nullptr, &starts});
    IAudioVoice* master = engine->CreateMasteringVoice(2, 48000);
    ASSERT_NE(master, nullptr);
    IAudioVoice* bus = engine->CreateSubmixVoice(2, 48000, 0xFE00);
    ASSERT_NE(bus, nullptr);
    IAudioVoice* const toMaster[] = {master};
    EXPECT_EQ(bus->SetOutputs(toMaster), kAudioOk);
    EXPECT_EQ(bus->SetVolume(0.25f, 3), kAudioOk);
    EXPECT_EQ(engine->CommitChanges(3), kAudioOk);
    DeviceDetails details;
    EXPECT_EQ(engine->GetDeviceDetails(details), kAudioOk);
    ASSERT_EQ(engine->StartEngine(), kAudioOk);
    for (int i = 0; i < 400 && starts.load() < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(starts.load(), 3);
    EXPECT_FLOAT_EQ(bus->GetVolume(), 0.25f) << "the committed set applies by the next pass";
    engine->StopEngine();
    EXPECT_FALSE(engine->IsRunning());
}

} // namespace device_audio_engine_test
