#include "engine/sound/core/os_layer.h"

#include "platform/os/system/fault_injection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

namespace os_layer_test {

using namespace quon;

std::uint32_t ReturnSeven(void*) { return 7; }

TEST(SoundOsLayerThread, CreationRefusesBadPrioritiesAndStackSizes) {
    struct SCase {
        std::int32_t priority;
        std::uint32_t stack;
        std::int32_t expected;
    };
    const SCase cases[] = {
        {3, 0, -1}, {-3, 0, -1}, {14, 0, -1}, {-14, 0, -1}, {15, 0, 0}, {-15, 0, 0},
        {0, 16383, -1}, {0, 16384, 0}, {0, 0, 0},
    };
    for (const SCase& c : cases) {
        Jxsl2ThreadRecord record;
        EXPECT_EQ(Jxsl2CreateThread(record, ReturnSeven, nullptr, 0, c.priority, c.stack, nullptr), c.expected)
            << "priority " << c.priority << " stack " << c.stack;
        EXPECT_EQ(Jxsl2IsThreadCreated(record), c.expected == 0);
        if (Jxsl2IsThreadCreated(record)) Jxsl2JoinThread(record, nullptr);
    }
}

TEST(SoundOsLayerThread, NamesAreCutAndCleanedAndThreadsJoinForTheirExitCode) {
    struct SCase {
        std::u16string name;
        bool null;
        std::string stored;
    };
    const SCase cases[] = {
        {u"0123456789012345678901234567890123456789", false, "0123456789012345678901234567890"},
        {u"a\tb\u00e9c", false, "a_b_c"},
        {u"", true, "JXSL2_Noname"},
    };
    for (const SCase& c : cases) {
        Jxsl2ThreadRecord record;
        ASSERT_EQ(Jxsl2CreateThread(record, ReturnSeven, nullptr, 1, 0, 0, c.null ? nullptr : c.name.c_str()), 0);
        EXPECT_EQ(std::string(record.name), c.stored);
        EXPECT_EQ(Jxsl2CreateThread(record, ReturnSeven, nullptr, 0, 0, 0, nullptr), -16) << "record already holds a thread";
        EXPECT_EQ(Jxsl2ResumeThread(record), 0);
        std::int32_t code = 0;
        EXPECT_EQ(Jxsl2JoinThread(record, &code), 0);
        EXPECT_EQ(code, 7);
        EXPECT_EQ(record.exitCode, 7);
        EXPECT_EQ(Jxsl2JoinThread(record, &code), -27);
    }
    Jxsl2ThreadRecord never;
    EXPECT_EQ(Jxsl2JoinThread(never, nullptr), -27);
    EXPECT_EQ(Jxsl2ResumeThread(never), -5);
}

TEST(SoundOsLayerThread, AThreadThatCannotBeMadeIsReportedAsAFailure) {
    platform::os::InjectCreationFailures(platform::os::OsObjectKind::Thread, 1);
    Jxsl2ThreadRecord record;
    EXPECT_EQ(Jxsl2CreateThread(record, ReturnSeven, nullptr, 0, 0, 0, u"JXSL2HLUpdate"), -5);
    EXPECT_FALSE(Jxsl2IsThreadCreated(record));
    EXPECT_EQ(Jxsl2JoinThread(record, nullptr), -27);
}

TEST(SoundOsLayer, EventsPollWaitAndClose) {
    Jxsl2EventHandle event = nullptr;
    ASSERT_EQ(Jxsl2CreateEvent(event, false, true, u"MExtSync"), 0);
    EXPECT_EQ(Jxsl2PollEvent(event), -2);
    EXPECT_EQ(Jxsl2WaitEvent(event, 1), -3);
    EXPECT_EQ(Jxsl2SetEvent(event), 0);
    EXPECT_EQ(Jxsl2PollEvent(event), 0);
    EXPECT_EQ(Jxsl2WaitEvent(event, 0), 0) << "time-out 0 waits without limit on a set event";
    EXPECT_EQ(Jxsl2ResetEvent(event), 0);
    EXPECT_EQ(Jxsl2PollEvent(event), -2);
    EXPECT_EQ(Jxsl2CloseHandle(event), 0);
    EXPECT_EQ(event, nullptr);
    EXPECT_EQ(Jxsl2CloseHandle(event), -5);

    platform::os::InjectCreationFailures(platform::os::OsObjectKind::Event, 1);
    Jxsl2EventHandle failed = nullptr;
    EXPECT_EQ(Jxsl2CreateEvent(failed, false, false, nullptr), -5);
    EXPECT_EQ(failed, nullptr);
    EXPECT_EQ(Jxsl2SetEvent(failed), -5);
}

TEST(SoundOsLayer, CriticalSectionLockIsRecursiveAndScopedRecordsReleaseOnlyWhenOwned) {
    Jxsl2CriticalSectionLock lock;
    Jxsl2Lock& asLock = lock;
    EXPECT_EQ(asLock.Lock(), 0);
    EXPECT_EQ(asLock.Lock(), 0);
    Jxsl2ScopedLock notOwned{0, &asLock};
    Jxsl2ScopedLockRelease(notOwned);
    Jxsl2ScopedLock owned{1, &asLock};
    Jxsl2ScopedLockRelease(owned);
    EXPECT_EQ(asLock.Unlock(), 0);
}

} // namespace os_layer_test
