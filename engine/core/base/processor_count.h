#pragma once
// The number of logical processors the process may use; the task scheduler and the job
// queues size their worker sets from it.
//
//   uint32_t workers = jxgl::GetProcessorCount();

#include <cstdint>

namespace jxgl {

/// Logical processors of the machine as the platform reports them; at least 1.
std::uint32_t GetProcessorCount();

} // namespace jxgl
