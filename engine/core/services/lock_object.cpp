// Lock objects: made from and returned to the core services' allocator.

#include "engine/core/services/lock_object.h"

#include "engine/core/services/core_services.h"
#include "platform/base/log.h"

#include <new>

namespace jxgl {

CLockObject* CreateLockObject(CCoreServices* services) {
    if (services == nullptr) {
        platform::Log(platform::LogLevel::Warning, "lock object refused: no core services");
        return nullptr;
    }
    void* memory = services->GetAllocator()->AllocateAlignedZeroed(sizeof(CLockObject), alignof(CLockObject),
                                                                  CCoreServices::kAllocTag);
    if (memory == nullptr) return nullptr;
    auto* lock = new (memory) CLockObject();
    lock->InitRefCount(1);
    return lock;
}

void CLockObject::OnFinalRelease() {
    CCoreServices* services = EngineServices();
    if (services == nullptr) {
        // The services went first: nobody is left to take the memory back.
        platform::Log(platform::LogLevel::Error, "lock object released after the core services; memory left");
        this->~CLockObject();
        return;
    }
    services->FreeLockObject(this);
}

void CCoreServices::FreeLockObject(CLockObject* lock) {
    if (lock == nullptr) return;
    lock->~CLockObject();
    m_allocator->Free(lock);
}

} // namespace jxgl
