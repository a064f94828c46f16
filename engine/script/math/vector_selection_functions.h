#pragma once
// Vector array tests, selection and copying of the script math library: the all/any tests,
// clamping, copies with strides, swaps, gathers and scatters through integer arrays,
// selection by a boolean array, components as loose values and the largest or smallest
// component.

#include "engine/script/math/math_host_call.h"

#include <span>

namespace quon::script_math {

/// The bodies of this family with their full names.
std::span<const SMathHostFunction> VectorSelectionHostFunctions();

/// Pushes one result per element: a negative count is returned as it is (the virtual
/// machine then fails the call); an operand that did not resolve pushes `count` defaults.
uint16_t PerElementResults(CMathCall& call, int32_t count, bool operandsOk, uint32_t valueTag);

} // namespace quon::script_math
