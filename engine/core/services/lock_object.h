#pragma once
// CLockObject: a reference-counted critical section that several records can share. Users
// enter and leave the section directly; a record that owns no lock object enters the core
// services' global lock instead.
//
//   CLockObject* lock = jxgl::CreateLockObject(services);   // count 1
//   lock->Enter(); ...; lock->Leave();
//   lock->Release();                                         // the last release frees it

#include "engine/core/services/resource_base.h"
#include "platform/os/sync/critical_section.h"

namespace jxgl {

class CCoreServices;

/// A COsObject holding one critical section. Made only by CreateLockObject.
class CLockObject final : public COsObject {
public:
    /// The section itself, for std::lock_guard and the like.
    platform::os::CriticalSection& GetCriticalSection() { return m_criticalSection; }
    /// Enters the section (recursively for the owner).
    void Enter() { m_criticalSection.Enter(); }
    /// Enters without waiting; false when another thread owns the section.
    bool TryEnter() { return m_criticalSection.TryEnter(); }
    /// Leaves one entry.
    void Leave() { m_criticalSection.Leave(); }

    /// Hands the object back to the core services (CCoreServices::FreeLockObject).
    void OnFinalRelease() override;

private:
    friend CLockObject* CreateLockObject(CCoreServices* services);
    friend class CCoreServices;
    CLockObject() = default;
    ~CLockObject() override = default;

    platform::os::CriticalSection m_criticalSection;
};

/// A new lock object with count 1, allocated from the services' allocator; null when the
/// services are missing or the allocation fails.
CLockObject* CreateLockObject(CCoreServices* services);

} // namespace jxgl

using jxgl::CLockObject;
using jxgl::CreateLockObject;
