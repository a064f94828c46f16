// Tests of game/shared/small_routines.cpp: the sound output check over every way the sound
// library can be missing or not ready, and the packing helpers.

#include "game/shared/small_routines.h"

#include "engine/sound/sound_library.h"

#include <gtest/gtest.h>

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

} // namespace small_routines_test
