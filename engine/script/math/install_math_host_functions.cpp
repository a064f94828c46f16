// Installation of the math host-function bodies (see install_math_host_functions.h).

#include "engine/script/math/install_math_host_functions.h"

#include "engine/core/base/debug_print.h"
#include "engine/script/host/host_function_table.h"
#include "engine/script/math/fcurve_functions.h"
#include "engine/script/math/float_array_functions.h"
#include "engine/script/math/matrix_functions.h"
#include "engine/script/math/projection_functions.h"
#include "engine/script/math/rotation_functions.h"
#include "engine/script/math/scalar_functions.h"
#include "engine/script/math/trace_function.h"
#include "engine/script/math/vector_arithmetic_functions.h"
#include "engine/script/math/vector_geometry_functions.h"
#include "engine/script/math/vector_selection_functions.h"

#include <cstring>

namespace quon::script_math {

std::vector<SMathHostFunction> MathHostFunctions() {
    std::vector<SMathHostFunction> all;
    for (const auto family : {TraceHostFunctions(), ScalarHostFunctions(), VectorArithmeticHostFunctions(), VectorSelectionHostFunctions(),
                              FloatArrayHostFunctions(), VectorGeometryHostFunctions(),
                              MatrixHostFunctions(), RotationHostFunctions(), ProjectionHostFunctions(),
                              FCurveHostFunctions()}) {
        all.insert(all.end(), family.begin(), family.end());
    }
    return all;
}

uint32_t InstallMathHostFunctions() {
    uint32_t installed = 0;
    const std::span<const SHostFunctionRow> rows = HostFunctionTable();
    for (const SMathHostFunction& f : MathHostFunctions()) {
        // Rows are found by name, so a row keeps whatever type path hash the table gives it.
        const SHostFunctionRow* row = nullptr;
        for (const SHostFunctionRow& candidate : rows) {
            if (std::strcmp(candidate.fullName, f.name) == 0) {
                row = &candidate;
                break;
            }
        }
        if (row != nullptr && SetHostFunctionCallback(row->typePathHash, f.body)) {
            ++installed;
        } else {
            jxgl::DebugPrintf("%s: no host-function row takes this body\n", f.name);
        }
    }
    return installed;
}

} // namespace quon::script_math
