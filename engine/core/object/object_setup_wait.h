#pragma once
// Waiting on a plain thread for an object's stepwise set-up (the resource loaders of the
// game flow create their objects and then block here until each is ready), and the
// referencing and polling that objects holding other objects share.
//
//   quon::CObjectRecord* record = system.CreateObject(nullptr, type, &values, 0);
//   quon::WaitForObjectSetup(&system, record);      // polls, yielding between polls
//
// A scheduler task must not block its worker this way; it polls ProceedSetup once per turn.

#include <cstdint>

namespace quon {

class CQuonSystem;
class CTaskContext;
struct CObjectRecord;

/// Polls CObjectRecord::ProceedSetup (no task context) until the object is ready, yielding
/// the thread (Sleep(0)) between polls. A failed set-up counts as ready. Nothing for null.
void WaitForObjectSetup(CQuonSystem* system, CObjectRecord* record);

/// Takes one reference and one user on the object named `nameHash` (null when none).
/// `*withoutInstance` (optional) tells whether it was found without an instance.
CObjectRecord* AcquireNamedObject(CTaskContext* context, CQuonSystem* system, std::uint32_t nameHash,
                                  bool* withoutInstance = nullptr);
/// Gives back what AcquireNamedObject took (through the handle chain when the record has one).
void ReleaseNamedObject(CObjectRecord* record, CTaskContext* context, CQuonSystem* system);
/// Advances `record`'s set-up once: 0 not finished, 1 ready with an instance, -1 ready
/// without one. A null record counts as ready.
int PollObjectSetup(CObjectRecord* record, CTaskContext* context, CQuonSystem* system);

} // namespace quon
