#pragma once
// The type registration of the application's start-up: the first steps of loading its
// start-up data, run once on the main thread on the freshly made system object.
//
//   if (!RegisterStartupTypeInfos(system, application)) return false;   // start-up fails
//   ... packages, display, preloads, databases ...
//
// In order: the script layer's types are installed into the type catalogue (so the bulk
// registration publishes them, not stand-ins), the registry opens for 2048 types, the
// debug-log user-data type, every catalogued type with the options {1, 0, 1}, the script
// code type, the seven realtime rig functions, and the registry closes. A refused step
// closes the registry and answers false.

namespace quon {
class CQuonSystem;
namespace impl_jxgl {
class IApplication;
}
}

/// Runs the start-up type registration (see the file comment); false when a step refused.
/// `application` is handed on to the one catalogue step that takes it (may be null).
bool RegisterStartupTypeInfos(quon::CQuonSystem* system, quon::impl_jxgl::IApplication* application);
