#pragma once
// RegisterAllTypeInfos: announces every type the object system can create, load or run to
// the system object, once, at start-up, by running the type catalogue's steps in order.
//
//   system.BeginTypeRegistration(2048);
//   quon::RegisterDebugLogWriterTypeInfo(&system);
//   const quon::TypeRegistrationOptions options{1, 0, 1};
//   if (!quon::RegisterAllTypeInfos(&system, application, &options)) { ... give start-up up ... }
//   ... the script code type, the realtime rig functions ...
//   system.CloseTypeRegistration();
//
// 1276 steps register 1403 type infos. The first refused step ends the routine with false;
// nothing is undone. A second call fails at its first step (the root is already
// registered, or the registry is closed) and registers nothing new.

#include "engine/core/catalogue/type_catalogue.h"

namespace quon {

class CQuonSystem;

/// Runs every catalogue step in order; true when all were accepted. `options` may be null
/// (the three option-dependent types then take their defaults); `application` is only
/// handed on to the one step that takes it.
bool RegisterAllTypeInfos(CQuonSystem* system, impl_jxgl::IApplication* application,
                          const TypeRegistrationOptions* options);

} // namespace quon
