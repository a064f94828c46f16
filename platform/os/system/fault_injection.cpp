// Injected creation failures: one atomic counter per object kind.

#include "platform/os/system/fault_injection.h"

#include <atomic>

namespace platform::os {

namespace fault_injection {

constexpr int kKindCount = static_cast<int>(OsObjectKind::Timer) + 1;
std::atomic<int> g_failures[kKindCount];

} // namespace fault_injection

using namespace fault_injection;

void InjectCreationFailures(OsObjectKind kind, int count) {
    g_failures[static_cast<int>(kind)].store(count < 0 ? 0 : count);
}

bool ConsumeInjectedCreationFailure(OsObjectKind kind) {
    std::atomic<int>& left = g_failures[static_cast<int>(kind)];
    for (int value = left.load(); value > 0;) {
        if (left.compare_exchange_weak(value, value - 1)) return true;
    }
    return false;
}

} // namespace platform::os
