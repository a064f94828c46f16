#pragma once
// The script environment: made once with the system object, it holds the 15 built-in
// callables every script can reach through callable indices 0..14. Slot 0 stays empty;
// slot 1 yields, slots 8 and 14 check a boolean, the rest ignore their arguments.
//
//   zor::CEnvironment* env = zor::CEnvironment::Create(allocator);
//   ...                                  // programs, instances and evaluators use it
//   env->Destroy();

#include "engine/script/vm/script_value.h"

#include <cstdint>

namespace zor {

/// Number of built-in callable slots.
inline constexpr uint32_t kBuiltinSlotCount = 15;

class CEnvironment {
public:
    /// Allocates the environment and installs the built-ins; null when allocation fails.
    static CEnvironment* Create(jxgl::IMemoryAllocator* allocator);
    void Destroy();

    /// Ignores indices of 15 and above.
    void SetBuiltin(uint32_t index, HostFunction callback);
    /// False for indices above 14; the slot may be empty (null).
    bool GetBuiltin(uint32_t index, HostFunction* out) const;
    /// The whole table (15 entries).
    const HostFunction* GetBuiltins() const { return m_builtins; }
    jxgl::IMemoryAllocator* GetAllocator() const { return m_allocator; }

    /// Discards its arguments and requests a stop with status 1 (yield).
    static uint16_t BuiltinYield(CHostCallContext* context);
    /// Discards its arguments; no results.
    static uint16_t BuiltinIgnore(CHostCallContext* context);
    /// One Boolean argument: false requests a stop with status 2. Any other argument list
    /// answers 0xFFFF, which faults the call.
    static uint16_t BuiltinCheck(CHostCallContext* context);

private:
    CEnvironment() = default;
    ~CEnvironment() = default;
    void InstallBuiltins();

    jxgl::IMemoryAllocator* m_allocator = nullptr;
    HostFunction m_builtins[kBuiltinSlotCount] = {};
};

}  // namespace zor
