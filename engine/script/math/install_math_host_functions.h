#pragma once
// Installs the native bodies of the script math library (quon::dbg::Trace and the
// quon::math functions) into the host-function table. Call once at start-up, before the
// host-function type infos are registered.
//
//   quon::script_math::InstallMathHostFunctions();
//   quon::RegisterHostFunctionTable(system);

#include "engine/script/math/math_host_call.h"

#include <cstdint>
#include <vector>

namespace quon::script_math {

/// Installs every math body; answers how many the table took (a body whose row is missing
/// or already built is logged and skipped).
uint32_t InstallMathHostFunctions();

/// Every math body with its full name, in no particular order.
std::vector<SMathHostFunction> MathHostFunctions();

} // namespace quon::script_math
