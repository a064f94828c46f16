// Logical processor count (see processor_count.h).

#include "engine/core/base/processor_count.h"

#include "platform/os/system/system_info.h"

namespace jxgl {

std::uint32_t GetProcessorCount() {
    const std::uint32_t count = platform::os::GetProcessorCount();
    return count > 0 ? count : 1u;
}

} // namespace jxgl
