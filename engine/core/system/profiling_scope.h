#pragma once
// Labelled, coloured profiling scopes of the task-graph work. While the system's task
// profiling flag (configuration bit 28) is set, a scope calls the system's profiling begin
// hook with its colour and label on entry and the end hook with the begin hook's token on
// exit; with the flag clear, or without hooks (the engine installs none), a scope does
// nothing at all. The flag is read once, when the scope opens, so a scope always closes what
// it opened.
//
//   quon::CProfilingScope scope(system, 0xFF00FF00u, "Sync");   // until the end of the block
//
//   static const quon::SProfilingHooks hooks{&BeginRange, &EndRange};
//   system.SetProfilingHooks(&hooks);                            // a profiler's own hooks

#include "engine/core/system/quon_system.h"

#include <cstdint>

namespace quon {

/// The system's profiling hooks: begin (system, colour, label) answers a token that end
/// receives. Either may be none.
struct SProfilingHooks {
    std::uint64_t (*begin)(CQuonSystem* system, std::uint32_t colour, const char* label) = nullptr;
    void (*end)(CQuonSystem* system, std::uint64_t token) = nullptr;
};

/// Whether task-graph work is profiled now (configuration bit 28 of `system`).
inline bool IsTaskProfilingOn(const CQuonSystem* system) {
    return system != nullptr && (system->GetConfigFlags() & kConfigTaskProfiling) != 0;
}

/// One profiling scope, open from construction to destruction.
class CProfilingScope {
public:
    /// Opens the scope when profiling is on; `label` must outlive the begin hook's call.
    CProfilingScope(CQuonSystem* system, std::uint32_t colour, const char* label) {
        if (!IsTaskProfilingOn(system)) return;
        m_system = system;
        const SProfilingHooks* hooks = system->GetProfilingHooks();
        m_token = hooks != nullptr && hooks->begin != nullptr ? hooks->begin(system, colour, label) : 0;
    }
    ~CProfilingScope() {
        if (m_system == nullptr) return;
        const SProfilingHooks* hooks = m_system->GetProfilingHooks();
        if (hooks != nullptr && hooks->end != nullptr) hooks->end(m_system, m_token);
    }
    CProfilingScope(const CProfilingScope&) = delete;
    CProfilingScope& operator=(const CProfilingScope&) = delete;

    /// Whether the scope was opened (profiling was on).
    bool IsOpen() const { return m_system != nullptr; }

private:
    CQuonSystem* m_system = nullptr;  // none: the scope did not open
    std::uint64_t m_token = 0;
};

/// Scope colours of the frame task nodes.
inline constexpr std::uint32_t kProfileColourSync = 0xFF00FF00u;
inline constexpr std::uint32_t kProfileColourCallback = 0xFFFF0000u;  ///< the application's hooks
inline constexpr std::uint32_t kProfileColourStep = 0xFF0000FFu;      ///< the frame's data-driven steps
inline constexpr std::uint32_t kProfileColourRegister = 0xFF00FFFFu;  ///< one object's registration

} // namespace quon
