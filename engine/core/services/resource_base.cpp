// Reference counting of the engine's two object bases. COsObject counts change under the
// core services' global lock; the final release always runs after that lock is left, so an
// object may take the lock again (or destroy the services) while it frees itself.

#include "engine/core/services/resource_base.h"

#include "engine/core/services/core_services.h"
#include "platform/os/sync/critical_section.h"

#include <mutex>

namespace jxgl {

int32_t CResource::Release() {
    const int32_t count = --m_refCount;
    if (count == 0) OnFinalRelease();
    return count;
}

platform::os::CriticalSection& COsObject::CountLock() {
    if (CCoreServices* services = EngineServices()) return services->GetGlobalLock();
    // Objects are normally made after the services and released before them; this stand-in
    // keeps a stray count change outside that window locked instead of dereferencing null.
    static platform::os::CriticalSection standIn;
    return standIn;
}

int32_t COsObject::AddRef() {
    std::lock_guard<platform::os::CriticalSection> hold(CountLock());
    return ++m_refCount;
}

int32_t COsObject::Release() {
    int32_t count;
    {
        std::lock_guard<platform::os::CriticalSection> hold(CountLock());
        count = --m_refCount;
    }
    if (count == 0) OnFinalRelease();
    return count;
}

int32_t COsObject::GetRefCount() const {
    std::lock_guard<platform::os::CriticalSection> hold(CountLock());
    return m_refCount;
}

void COsObject::InitRefCount(int32_t count) {
    std::lock_guard<platform::os::CriticalSection> hold(CountLock());
    m_refCount = count;
}

} // namespace jxgl
