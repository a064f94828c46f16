#pragma once
// The start-up install of the script layer's types into the type catalogue. The catalogue
// (engine/core/catalogue) lists every type the start-up registration announces, but
// engine/core cannot reach the script layer above it, so on its own it would register
// stand-ins for the script types. The application calls this once before the registration:
//
//   quon::InstallScriptTypeRegistrationSteps();          // every script row gets its real step
//   system.BeginTypeRegistration(2048);
//   quon::RegisterAllTypeInfos(&system, application, &options);
//
// It covers the script folders (Script, HostFunction, Enum, Struct, Intrinsic, Timeline),
// the parameter objects Param::Frame and Param::Parallel, Map::2D, Timeline::Script, the 19
// enumerations, the 5 composition structs, the 10 intrinsics and the 578 host functions.
// Install on the thread that runs the registration, before it runs.

#include <cstdint>
#include <span>

namespace quon {

struct SScriptTypeStep;

/// Every script type this layer builds with the step that registers it, host functions
/// aside (their table installs itself: InstallHostFunctionRegistrationSteps).
std::span<const SScriptTypeStep> ScriptTypeSteps();

/// Installs the real registration step of every script type (ScriptTypeSteps and the host
/// functions) in its catalogue row, after the native bodies of the script math library;
/// answers how many rows took a step.
std::uint32_t InstallScriptTypeRegistrationSteps();

/// Takes every step InstallScriptTypeRegistrationSteps put in back out (the rows run their
/// defaults again).
void RemoveScriptTypeRegistrationSteps();

} // namespace quon
