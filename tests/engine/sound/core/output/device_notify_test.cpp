#include "engine/sound/core/output/device_notify.h"
#include "platform/audio/audio_engine.h"

#include <gtest/gtest.h>

namespace device_notify_test {

using namespace quon;

struct SListener final : IJxsl2DeviceListener {
    void OnOutputReady() override { ++ready; }
    void OnOutputLost() override { ++lost; }
    int ready = 0;
    int lost = 0;
};

TEST(SoundDeviceNotify, OnlyRenderConsoleChangesRaiseTheFlagAndLostIsSticky) {
    Jxsl2DeviceNotify notify;
    notify.OnDefaultDeviceChanged(1, 0); // capture flow
    notify.OnDefaultDeviceChanged(0, 1); // multimedia role
    notify.OnDefaultDeviceChanged(0, 2); // communications role
    EXPECT_FALSE(notify.IsOutputLost(true));
    auto engine = platform::audio::CreateOfflineAudioEngine({});
    engine->SetDefaultDeviceChangedHook(Jxsl2DeviceNotify::DefaultDeviceChangedHook, &notify);
    engine->SignalDefaultDeviceChanged();
    EXPECT_TRUE(notify.IsOutputLost(true));
    notify.defaultDeviceChanged.store(0);
    EXPECT_TRUE(notify.IsOutputLost(true)) << "sticky until the output is set up again";
    Jxsl2SpeakerAngles angles;
    notify.SetUpDeviceWatch(nullptr, 0, angles);
    EXPECT_FALSE(notify.IsOutputLost(true));
    EXPECT_TRUE(notify.IsOutputLost(false)) << "an engine that does not run is lost output";
}

TEST(SoundDeviceNotify, ListenersAreKeptOnceAndTold) {
    Jxsl2DeviceNotify notify;
    SListener a;
    SListener b;
    EXPECT_FALSE(notify.AddListener(nullptr));
    EXPECT_TRUE(notify.AddListener(&a));
    EXPECT_FALSE(notify.AddListener(&a));
    EXPECT_TRUE(notify.AddListener(&b));
    notify.NotifyReady();
    EXPECT_EQ(a.ready, 1);
    EXPECT_EQ(b.ready, 1);
    EXPECT_TRUE(notify.RemoveListener(&a));
    EXPECT_FALSE(notify.RemoveListener(&a));
    notify.NotifyLost();
    EXPECT_EQ(a.lost, 0);
    EXPECT_EQ(b.lost, 1);
}

TEST(SoundDeviceNotify, TwoPostsBeforeAReadLeaveTheSecondPosted) {
    Jxsl2DeviceNotify notify;
    int first = 1;
    int second = 2;
    notify.PostBusCallback({nullptr, &first});
    notify.PostBusCallback({nullptr, &second});
    EXPECT_EQ(notify.ReadBusCallback().context, &second);
    EXPECT_EQ(notify.ReadBusCallback().context, &second) << "the read puts the record back";
    EXPECT_NE(notify.freeRecord.load(), nullptr);
}

} // namespace device_notify_test
