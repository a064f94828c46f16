#pragma once
// CUILock: the lock of a UI table that a background-loading thread may change beside the UI
// thread (the resource list, the object cache). Its section is a lock object from the engine's
// lock factory; when the engine cannot make one, the engine's shared lock; with no engine at
// all (tools, tests), a section of its own. Recursive, like every engine section.
//
//   CUILock lock;                                   // takes the lock object now
//   std::lock_guard<CUILock> guard(lock);

#include "platform/os/sync/critical_section.h"

namespace jxgl {
class CLockObject;
}

class CUILock {
public:
    CUILock();
    ~CUILock();
    CUILock(const CUILock&) = delete;
    CUILock& operator=(const CUILock&) = delete;

    /// The section the table changes under (see the file comment).
    platform::os::CriticalSection& Section();
    /// True when the lock object was made.
    bool HasLockObject() const { return m_object != nullptr; }

    void lock() { Section().Enter(); }
    bool try_lock() { return Section().TryEnter(); }
    void unlock() { Section().Leave(); }

private:
    jxgl::CLockObject* m_object = nullptr;
    platform::os::CriticalSection m_own;
};
