#pragma once
// Failure injection for the creation of OS objects, so tests can walk the paths where a
// thread or an event cannot be made. Counters are process-wide and thread-safe; each
// creation of the given kind uses up one injected failure.
//
//   platform::os::InjectCreationFailures(platform::os::OsObjectKind::Event, 1);
//   EXPECT_EQ(platform::os::Event::Create(...), nullptr);   // the next one works again

namespace platform::os {

/// The kinds of object whose creation can be made to fail.
enum class OsObjectKind { Thread, Event, Semaphore, Mutex, Timer };

/// Makes the next `count` creations of `kind` fail (0 clears).
void InjectCreationFailures(OsObjectKind kind, int count);

/// Uses up one injected failure of `kind`; true when this creation must fail.
bool ConsumeInjectedCreationFailure(OsObjectKind kind);

} // namespace platform::os
