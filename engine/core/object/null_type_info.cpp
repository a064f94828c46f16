// The debug-log writer's user-data type info.

#include "engine/core/object/null_type_info.h"

#include "engine/core/base/debug_print.h"
#include "engine/core/system/quon_system.h"

namespace quon {

bool RegisterDebugLogWriterTypeInfo(CQuonSystem* system) {
    // The writer is read once, when the type info is built; a later writer is not seen.
    static CDebugLogWriterTypeInfo s_type("IDebugLogWriter", "", jxgl::GetDebugLogWriter());
    return RegisterTypeInfo(system, kDebugLogWriterTypeHash, &s_type);
}

} // namespace quon
