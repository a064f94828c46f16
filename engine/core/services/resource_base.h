#pragma once
// The two reference-counted bases of the engine.
//
// jxgl::CResource is the root of resources and GPU objects: its count changes without a lock,
// so a resource is used from one thread at a time or guarded by its owner. COsObject is the
// base of everything that wraps an operating-system object (threads, lock objects, the core
// services themselves); its count changes only under the core services' global lock, so it
// may be handed between threads.
//
//   CLockObject* lock = jxgl::CreateLockObject(services);   // count 1, the creator's
//   lock->AddRef();                                          // for a second owner
//   lock->Release();                                         // each owner releases once
//   lock->Release();                                         // the last one frees it
//
// A subclass frees itself in OnFinalRelease, by handing itself back to the core services;
// its destructor never frees memory.

#include <cstdint>

namespace platform::os {
class CriticalSection;
}

namespace jxgl {

/// Root of engine resources: a virtual table and a signed 32-bit reference count.
class CResource {
public:
    CResource() = default;
    CResource(const CResource&) = delete;
    CResource& operator=(const CResource&) = delete;
    virtual ~CResource() = default;

    /// False for plain resources; objects that wrap OS objects answer true.
    virtual bool IsOsObject() const { return false; }
    /// Drops one reference without locking. When the count was 1, runs OnFinalRelease.
    /// Answers the new count.
    virtual int32_t Release();
    /// Frees the object once its last reference is gone.
    virtual void OnFinalRelease() = 0;

    /// Adds one reference without locking. There is no virtual add-reference: the owner of a
    /// plain resource raises its count directly. OS objects use COsObject::AddRef instead.
    void IncrementRefCount() { ++m_refCount; }
    /// The count as it is now (unlocked read; for a COsObject use COsObject::GetRefCount).
    int32_t PeekRefCount() const { return m_refCount; }

protected:
    int32_t m_refCount = 0;
};

/// Base of every object that wraps an operating-system object. Its count changes only under
/// the core services' global lock; OnFinalRelease runs after that lock is left.
class COsObject : public CResource {
public:
    /// True.
    bool IsOsObject() const override { return true; }
    /// Drops one reference under the global lock; at 0 runs OnFinalRelease outside it.
    /// Answers the new count.
    int32_t Release() override;
    /// Adds one reference under the global lock; answers the new count.
    int32_t AddRef();
    /// Reads the count under the global lock.
    int32_t GetRefCount() const;

    /// The lock every COsObject count changes under: the core services' global lock, or,
    /// while no core services exist, a process-wide stand-in.
    static platform::os::CriticalSection& CountLock();

protected:
    /// Sets the count under the global lock (objects start with one reference).
    void InitRefCount(int32_t count);
};

} // namespace jxgl

// Engine code names the OS-object base without the namespace.
using jxgl::COsObject;
