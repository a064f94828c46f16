#pragma once
// Waiting on a plain thread for an object's stepwise set-up: the resource loaders of the
// game flow create their objects and then block here until each is ready.
//
//   quon::CObjectRecord* record = system.CreateObject(nullptr, type, &values, 0);
//   quon::WaitForObjectSetup(&system, record);      // polls, yielding between polls
//
// A scheduler task must not block its worker this way; it polls ProceedSetup once per turn.

namespace quon {

class CQuonSystem;
struct CObjectRecord;

/// Polls CObjectRecord::ProceedSetup (no task context) until the object is ready, yielding
/// the thread (Sleep(0)) between polls. A failed set-up counts as ready. Nothing for null.
void WaitForObjectSetup(CQuonSystem* system, CObjectRecord* record);

} // namespace quon
