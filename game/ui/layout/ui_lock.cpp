// The UI tables' lock (ui_lock.h).

#include "game/ui/layout/ui_lock.h"

#include "engine/core/services/core_services.h"
#include "engine/core/services/lock_object.h"
#include "platform/base/log.h"

CUILock::CUILock() {
    jxgl::CCoreServices* services = jxgl::EngineServices();
    if (services == nullptr) return;
    m_object = jxgl::CreateLockObject(services);
    if (m_object == nullptr) platform::Log(platform::LogLevel::Warning, "UI lock: no lock object, using the shared lock");
}

CUILock::~CUILock() {
    if (m_object != nullptr) m_object->Release();
}

platform::os::CriticalSection& CUILock::Section() {
    if (m_object != nullptr) return m_object->GetCriticalSection();
    jxgl::CCoreServices* services = jxgl::EngineServices();
    return services != nullptr ? services->GetGlobalLock() : m_own;
}
