// The ActiveHandles container's record test and the installable maker and releaser.

#include "engine/scene/anim/active_handles.h"

#include "engine/core/object/object_record.h"
#include "engine/core/object/type_info.h"

#include <atomic>

namespace quon {

namespace active_handles {

std::atomic<ActiveHandlesMaker> g_maker{nullptr};
std::atomic<ActiveHandleReleaser> g_releaser{nullptr};

} // namespace active_handles

IActiveHandles* AsActiveHandles(const CObjectRecord* record) {
    if (record == nullptr || record->instance == nullptr || record->typeInfo == nullptr ||
        record->typeInfo->GetHash() != kActiveHandlesObjectTypeHash) {
        return nullptr;
    }
    return static_cast<IActiveHandles*>(record->instance);
}

void SetActiveHandlesMaker(ActiveHandlesMaker maker) { active_handles::g_maker.store(maker); }

CObjectRecord* CreateActiveHandles(CTaskContext* context, CQuonSystem* system, const SActiveHandle* table,
                                   std::uint32_t count) {
    const ActiveHandlesMaker maker = active_handles::g_maker.load();
    if (maker == nullptr || table == nullptr || count == 0) return nullptr;
    return maker(context, system, table, count);
}

void SetActiveHandleReleaser(ActiveHandleReleaser releaser) { active_handles::g_releaser.store(releaser); }

void ReleaseActiveHandle(CTaskContext* context, CQuonSystem* system, const SActiveHandle& handle) {
    const ActiveHandleReleaser releaser = active_handles::g_releaser.load();
    if (releaser != nullptr) releaser(context, system, handle);
}

} // namespace quon
