// Injected creation failures: exactly the next N creations of a kind fail, others are untouched.

#include "platform/os/system/fault_injection.h"

#include "platform/os/sync/event.h"
#include "platform/os/sync/mutex.h"
#include "platform/os/sync/semaphore.h"
#include "platform/os/sync/waitable_timer.h"
#include "platform/os/thread/thread.h"

#include <gtest/gtest.h>

namespace fault_injection_test {

namespace {

using namespace platform::os;

bool MakeOne(OsObjectKind kind) {
    switch (kind) {
    case OsObjectKind::Thread: {
        ThreadDef def;
        def.entry = [] { return 0u; };
        return Thread::Create(std::move(def)) != nullptr;
    }
    case OsObjectKind::Event: return Event::Create(EventReset::Auto, false) != nullptr;
    case OsObjectKind::Semaphore: return Semaphore::Create(0, 1) != nullptr;
    case OsObjectKind::Mutex: return Mutex::Create(false) != nullptr;
    case OsObjectKind::Timer: return WaitableTimer::Create(EventReset::Auto) != nullptr;
    }
    return false;
}

TEST(FaultInjectionTest, NextCreationsOfOneKindFailThenRecover) {
    const OsObjectKind kinds[] = {OsObjectKind::Thread, OsObjectKind::Event, OsObjectKind::Semaphore,
                                  OsObjectKind::Mutex, OsObjectKind::Timer};
    for (OsObjectKind kind : kinds) {
        InjectCreationFailures(kind, 2);
        for (OsObjectKind other : kinds) {
            if (other != kind) {
                EXPECT_TRUE(MakeOne(other));
            }
        }
        EXPECT_FALSE(MakeOne(kind));
        EXPECT_FALSE(MakeOne(kind));
        EXPECT_TRUE(MakeOne(kind));
    }
    InjectCreationFailures(OsObjectKind::Event, 5);
    InjectCreationFailures(OsObjectKind::Event, 0);
    EXPECT_TRUE(MakeOne(OsObjectKind::Event));
}

} // namespace

}  // namespace fault_injection_test
