#pragma once
// CActModuleModelBase: the support object through which act modules reach the models of the
// scene. The engine set-up makes one over the first shared allocator, initialises it and hands
// it to the system object; the teardown detaches it before the system goes and then frees it.
//
//   auto* support = quon::impl_jxgl::CActModuleModelBase::Create(servicesAllocator, shared);
//   support->Initialize(0);
//   ...
//   support->Detach();
//   quon::impl_jxgl::CActModuleModelBase::Destroy(support, servicesAllocator);
//
// Main thread only.

#include "engine/core/memory/memory_allocator.h"

#include <cstdint>

namespace quon::impl_jxgl {

/// The act modules' model support (see the file comment).
class CActModuleModelBase {
public:
    /// An object over `shared`, allocated from `allocator` (requester 12393); null on failure.
    static CActModuleModelBase* Create(jxgl::IMemoryAllocator* allocator, jxgl::IMemoryAllocator* shared);
    /// Destroys the object and gives its memory back to `allocator`.
    static void Destroy(CActModuleModelBase*& object, jxgl::IMemoryAllocator* allocator);

    /// Takes the mode byte; the object is then attached.
    void Initialize(uint8_t mode) {
        m_mode = mode;
        m_attached = true;
    }
    /// Lets go of everything the object was attached to.
    void Detach() { m_attached = false; }

    jxgl::IMemoryAllocator* SharedAllocator() const { return m_shared; }
    bool IsAttached() const { return m_attached; }
    uint8_t Mode() const { return m_mode; }

private:
    explicit CActModuleModelBase(jxgl::IMemoryAllocator* shared) : m_shared(shared) {}

    jxgl::IMemoryAllocator* m_shared;
    uint8_t m_mode = 0;
    bool m_attached = false;
};

} // namespace quon::impl_jxgl
