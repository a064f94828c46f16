// Tests of game/shared/small_routines.cpp: the sound output check over every way the sound
// library can be missing or not ready, the battle mode tests, the lock holder and the packing
// helpers.

#include "game/shared/small_routines.h"

#include "engine/core/services/core_services.h"
#include "engine/core/services/lock_object.h"
#include "engine/core/services/resource_base.h"
#include "engine/sound/sound_library.h"
#include "game/battle/battle_mode_flags.h"
#include "game/memory/app_memory_allocator.h"
#include "tests/engine/core/core_services_fixture.h"

#include <gtest/gtest.h>

#include <thread>

namespace small_routines_test {

/// An output whose running answer and device state the test sets.
class Output final : public quon::ISoundOutput {
public:
    int32_t QueryRunning() override { return running; }
    int32_t QueryDeviceState() override { return state; }
    int32_t running = 0;
    int32_t state = 0;
};

TEST(SmallRoutines, SoundOutputIsUnavailableUnlessEverythingWorks) {
    quon::SSoundSystem* previous = quon::g_soundSystem;
    Output output;
    quon::SSoundSystem system;
    struct Case {
        const char* what;
        bool installed, withOutput;
        int32_t running, state;
        bool unavailable;
    };
    for (const Case& c : {Case{"no sound system", false, false, 0, 0, true}, Case{"no output", true, false, 0, 0, true},
                          Case{"output stopped", true, true, 1, 0, true}, Case{"no device", true, true, 0, 3, true},
                          Case{"device not ready", true, true, 0, 2, true}, Case{"usable", true, true, 0, 0, false}}) {
        output.running = c.running;
        output.state = c.state;
        system.output = c.withOutput ? &output : nullptr;
        quon::g_soundSystem = c.installed ? &system : nullptr;
        EXPECT_EQ(IsSoundOutputUnavailable(), c.unavailable) << c.what;
    }
    quon::g_soundSystem = previous;
    EXPECT_EQ(quon::GetSoundDeviceStatus(nullptr), 3);
}

TEST(SmallRoutines, PackingHelpers) {
    EXPECT_EQ(PackTwoBytes(0x12, 0x34), 0x1234u);
    SShortPairAndPointer record;
    int target = 0;
    EXPECT_EQ(SetShortPairAndPointer(&record, 0x12345, 7, &target), &record);
    EXPECT_EQ(record.a, 0x2345u) << "stored as 16 bits";
    EXPECT_EQ(record.b, 7u);
    EXPECT_EQ(record.pointer, &target);
    NoOperation();
}

TEST(SmallRoutines, BattleModeTestsReadTheRecordsModeWord) {
    ASSERT_EQ(GetBattleModeFlags(), nullptr);
    EXPECT_FALSE(TestBattleModeFlags(~0ull)) << "no record";
    EXPECT_FALSE(IsOnlineBattle());
    test::AlignedBlock heap(std::size_t{1} << 20);
    ASSERT_TRUE(GetAppHeap(3).Initialize(heap.Data(), heap.Size(), 3));
    BattleModeFlags* battle = CreateBattleModeRecord();
    ASSERT_NE(battle, nullptr);
    struct Case {
        uint64_t mode;
        bool online, bit33, twoPlayers;
    };
    for (const Case& c : {Case{0, false, false, false}, Case{kBattleModeOnline, true, false, false},
                          Case{kBattleModeBit33 | kBattleModeTwoPlayers, false, true, true}}) {
        battle->mode = c.mode;
        EXPECT_EQ(IsOnlineBattle(), c.online) << c.mode;
        EXPECT_EQ(IsBattleModeBit33(), c.bit33) << c.mode;
        EXPECT_EQ(TestBattleModeFlags(kBattleModeTwoPlayers), c.twoPlayers) << c.mode;
    }
    DestroyBattleModeRecord();
    GetAppHeap(3).Teardown();
}

TEST(SmallRoutines, TheLockHolderLeavesItsLockOrTheServicesLock) {
    test::ServicesInBlock services;
    const auto othersMayEnter = [](platform::os::CriticalSection& section) {
        bool entered = false;
        std::thread([&] {
            entered = section.TryEnter();
            if (entered) section.Leave();
        }).join();
        return entered;
    };
    SLockHolder holder{jxgl::CreateLockObject(jxgl::EngineServices())};
    ASSERT_NE(holder.lock, nullptr);
    EnterLockHolder(&holder);
    EXPECT_FALSE(othersMayEnter(holder.lock->GetCriticalSection()));
    ReleaseLockHolder(&holder);
    EXPECT_TRUE(othersMayEnter(holder.lock->GetCriticalSection()));
    holder.lock->Release();

    SLockHolder empty;
    EnterLockHolder(&empty);
    EXPECT_FALSE(othersMayEnter(jxgl::COsObject::CountLock()));
    ReleaseLockHolder(&empty);
    EXPECT_TRUE(othersMayEnter(jxgl::COsObject::CountLock()));
}

} // namespace small_routines_test
