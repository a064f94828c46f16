// Registering placeables with a view (see register_placeable_task.h).

#include "engine/scene/frame/registration/register_placeable_task.h"

#include "engine/core/object/object_record.h"
#include "engine/core/object/type_info.h"
#include "engine/core/system/profiling_scope.h"
#include "engine/core/task/task_scheduler.h"
#include "engine/render/frame_view.h"
#include "engine/scene/placeable/placeable.h"

#include <cstdio>
#include <cstring>

namespace quon {

void FormatRegistrationLabel(const CObjectRecord* record, char* out, std::size_t size) {
    if (out == nullptr || size == 0) return;
    const char* typeName = nullptr;
    if (record != nullptr && record->typeInfo != nullptr) record->typeInfo->GetName(&typeName);
    if (typeName == nullptr) typeName = "?";
    // The linked record is named by the record's link property.
    const PropertyDescriptor* link =
        record != nullptr && record->linked != nullptr ? record->FindPropertyByHash(CObjectRecord::kLinkPropertyHash)
                                                       : nullptr;
    const void* linkValue = link != nullptr ? record->GetPropertyAddress(*link) : nullptr;
    if (linkValue != nullptr) {
        std::uint32_t linkHash = 0;
        std::memcpy(&linkHash, linkValue, sizeof(linkHash));
        std::snprintf(out, size, "Reg(%s,%08x)", typeName, static_cast<unsigned>(linkHash));
    } else {
        std::snprintf(out, size, "Reg(%s)", typeName);
    }
}

void RegisterPlaceableForView(CQuonSystem* system, CFrameView* view, CObjectRecord* record, std::uint32_t opaqueMask,
                              std::uint32_t alphaMask, std::uint32_t shadowMask) {
    if (view == nullptr || record == nullptr || record->instance == nullptr) return;
    char label[kRegistrationLabelSize] = "";
    if (IsTaskProfilingOn(system)) FormatRegistrationLabel(record, label, sizeof(label));
    CProfilingScope scope(system, kProfileColourRegister, label);
    InvokeViewHookTimed(&view->placeableContext, view->job, system, record, opaqueMask, alphaMask, shadowMask);
}

CTask* CRegisterPlaceableTask::Execute() {
    RegisterPlaceableForView(m_system, m_view, m_record, m_masks[0], m_masks[1], m_masks[2]);
    return nullptr;
}

void RegisterPlaceablesInParallel(CTask* task, CQuonSystem* system, CFrameView* view, CObjectRecord* const* records,
                                  std::uint32_t count, std::uint32_t opaqueMask, std::uint32_t alphaMask,
                                  std::uint32_t shadowMask) {
    if (records == nullptr || count == 0) return;
    if (task == nullptr || task->worker == nullptr) {
        for (std::uint32_t i = 0; i < count; ++i) {
            RegisterPlaceableForView(system, view, records[i], opaqueMask, alphaMask, shadowMask);
        }
        return;
    }
    // One for each record and one for this task's own wait.
    task->counter.store(count + 1, std::memory_order_release);
    CTaskWorker* worker = task->worker;
    for (std::uint32_t i = count; i-- > 0;) {
        auto* child = NewTaskNode<CRegisterPlaceableTask>({task, &worker->taskPool, kTaskCreateChild}, system, view,
                                                          records[i], opaqueMask, alphaMask, shadowMask);
        if (child != nullptr) {
            PushReadyTask(worker, child);
        } else {
            task->counter.fetch_sub(1, std::memory_order_acq_rel);
            RegisterPlaceableForView(system, view, records[i], opaqueMask, alphaMask, shadowMask);
        }
    }
    CTaskScheduler::WaitCounter(worker, task, false);
}

} // namespace quon
