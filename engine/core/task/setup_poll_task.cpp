// A scheduler task that drives one object's set-up (see setup_poll_task.h).

#include "engine/core/task/setup_poll_task.h"

#include "engine/core/object/object_record.h"

namespace quon {

CTask* CSetupPollTask::Execute() {
    if (!m_record->ProceedSetup(nullptr, m_system)) {
        // Run again: mode 1 lowers the own count to 0 and pushes the task once more.
        counter.store(1, std::memory_order_release);
        SetCompletionMode(kTaskCompleteRearm);
        return nullptr;
    }
    SetCompletionMode(kTaskCompleteOneShot);
    // Release: what the set-up wrote is visible to the owner that reads the counter.
    if (m_record->instance != nullptr) {
        m_pending->fetch_sub(1, std::memory_order_acq_rel);
    } else {
        m_pending->exchange(-1, std::memory_order_acq_rel);
    }
    if (m_finished != nullptr) m_finished->fetch_add(1, std::memory_order_acq_rel);
    return nullptr;
}

} // namespace quon
