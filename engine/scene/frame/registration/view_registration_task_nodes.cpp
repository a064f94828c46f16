// The view registration nodes (see view_registration_task_nodes.h).

#include "engine/scene/frame/registration/view_registration_task_nodes.h"

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "engine/core/system/quon_system.h"
#include "engine/core/system/quon_system_run.h"
#include "engine/core/task/list_container.h"
#include "engine/core/task/render_job.h"
#include "engine/core/task/task_callback_handler.h"
#include "engine/core/task/task_graph.h"
#include "engine/core/task/task_scheduler.h"
#include "engine/render/frame_view.h"
#include "engine/scene/frame/node/parallel_range_task.h"
#include "engine/scene/frame/registration/register_placeable_task.h"
#include "engine/scene/placeable/placeable.h"
#include "engine/script/code/script_parameter.h"

#include <algorithm>

namespace quon {

namespace view_registration_task_nodes {

constexpr SAllocTag kScratchTag{12393, 0, nullptr};
constexpr std::uint32_t kAllMasks = 0xFFFFFFFFu;
// Scratch bytes of sorted registration taken from the worker's stack (256 KiB stacks); larger
// lists take theirs from the system's second allocator.
constexpr std::size_t kStackScratchBytes = 0x4000;

constexpr STaskNodeProperty kBeginRegisterLightProperties[] = {
    {"ViewObjectNameHash", kTaskNodeU32, E_NodeReference},
    {"TargetViewMask", kTaskNodeU32, E_NodeScalar},
    {"LightListContainerObjectNameHash", kTaskNodeU32x16, E_NodeOptionalReferenceSet},
};
constexpr STaskNodeProperty kRegisterLightProperties[] = {
    {"ParallelParamObjectNameHash", kTaskNodeU32, E_NodeReference},
    {"ViewObjectNameHash", kTaskNodeU32, E_NodeReference},
    {"ListContainerObjectNameHash", kTaskNodeU32, E_NodeReference},
    {"TargetViewMask", kTaskNodeU32, E_NodeScalar},
};
constexpr STaskNodeProperty kRegisterPlaceableProperties[] = {
    {"ParallelParamObjectNameHash", kTaskNodeU32, E_NodeReference},
    {"ViewObjectNameHash", kTaskNodeU32, E_NodeReference},
    {"ListContainerObjectNameHash", kTaskNodeU32, E_NodeReference},
    {"OpaqueTargetViewMask", kTaskNodeU32, E_NodeScalar},
    {"AlphaTargetViewMask", kTaskNodeU32, E_NodeScalar},
    {"ShadowTargetViewMask", kTaskNodeU32, E_NodeScalar},
};
constexpr STaskNodeProperty kViewOnlyProperties[] = {
    {"ViewObjectNameHash", kTaskNodeU32, E_NodeReference},
};

std::uint32_t WorkersOf(CTask* task) {
    auto* graphTask = static_cast<CTaskGraphTask*>(task);
    return graphTask != nullptr && graphTask->scheduler != nullptr ? graphTask->scheduler->GetWorkerCount() : 1;
}

CFrameView* ViewOf(const CTaskNodeBase& node, std::uint32_t index) {
    return static_cast<CFrameView*>(node.Instance(index));
}

class CBeginRegisterLightTaskNode final : public CTaskNodeBase {
public:
    explicit CBeginRegisterLightTaskNode(const STaskNodeCreation& creation)
        : CTaskNodeBase(creation), m_mask(creation.ScalarOr<std::uint32_t>(1, kAllMasks)) {}
    void Run(CTaskGraphTask* task) override {
        CFrameView* view = ViewOf(*this, 0);
        if (view == nullptr) return;
        CObjectRecord* lists[kLightListSlots];
        for (std::uint32_t i = 0; i < kLightListSlots; ++i) lists[i] = Reference(1 + i);
        view->BeginLightRegistration(task, SystemFor(task), m_mask, lists, kLightListSlots);
    }

private:
    std::uint32_t m_mask;
};

// What a light walk needs.
struct SLightWalk {
    IListContainer* list = nullptr;
    CFrameView* view = nullptr;
    CQuonSystem* system = nullptr;
    std::uint32_t mask = 0;
};

void RegisterLights(const void* context, std::uint32_t begin, std::uint32_t end, CTask*) {
    const auto* walk = static_cast<const SLightWalk*>(context);
    for (std::uint32_t i = begin; i < end; ++i) {
        CObjectRecord* record = walk->list->AtLocked(i);
        if (record == nullptr || record->instance == nullptr) continue;
        auto* light = static_cast<IViewLight*>(record->instance);
        light->PrepareForView(walk->system, walk->view);
        light->RegisterToView(walk->system, walk->view, walk->mask, kAllMasks);
    }
}

class CRegisterLightByListContainerTaskNode final : public CTaskNodeBase {
public:
    explicit CRegisterLightByListContainerTaskNode(const STaskNodeCreation& creation)
        : CTaskNodeBase(creation), m_mask(creation.ScalarOr<std::uint32_t>(3, kAllMasks)) {}
    void Run(CTaskGraphTask* task) override {
        const auto* parallel = static_cast<const ParallelParam*>(Instance(0));
        auto* list = static_cast<IListContainer*>(Instance(2));
        SLightWalk walk{list, ViewOf(*this, 1), SystemFor(task), m_mask};
        if (parallel == nullptr || list == nullptr || walk.view == nullptr) return;
        const std::uint32_t count = list->Count();
        if (count == 0) return;
        RunParallelRange(task, {&RegisterLights, &walk, parallel->ParallelUnitNum}, count);
    }

private:
    std::uint32_t m_mask;
};

// What a placeable walk needs: the records come from the list or, sorted, from the buckets.
struct SPlaceableWalk {
    IListContainer* list = nullptr;
    CObjectRecord* const* records = nullptr;
    CFrameView* view = nullptr;
    CQuonSystem* system = nullptr;
    std::uint32_t masks[3] = {};
};

void RegisterPlaceables(const void* context, std::uint32_t begin, std::uint32_t end, CTask*) {
    const auto* walk = static_cast<const SPlaceableWalk*>(context);
    for (std::uint32_t i = begin; i < end; ++i) {
        CObjectRecord* record = walk->records != nullptr ? walk->records[i] : walk->list->AtLocked(i);
        RegisterPlaceableForView(walk->system, walk->view, record, walk->masks[0], walk->masks[1], walk->masks[2]);
    }
}

class CRegisterScenePlaceableByListContainerTaskNode final : public CTaskNodeBase {
public:
    explicit CRegisterScenePlaceableByListContainerTaskNode(const STaskNodeCreation& creation)
        : CTaskNodeBase(creation),
          m_masks{creation.ScalarOr<std::uint32_t>(3, kAllMasks), creation.ScalarOr<std::uint32_t>(4, kAllMasks),
                  creation.ScalarOr<std::uint32_t>(5, kAllMasks)} {}

    void Run(CTaskGraphTask* task) override {
        const auto* parallel = static_cast<const ParallelParam*>(Instance(0));
        auto* list = static_cast<IListContainer*>(Instance(2));
        SPlaceableWalk walk;
        walk.list = list;
        walk.view = ViewOf(*this, 1);
        walk.system = SystemFor(task);
        std::copy(m_masks, m_masks + 3, walk.masks);
        if (parallel == nullptr || list == nullptr || walk.view == nullptr) return;
        const std::uint32_t count = list->Count();
        if (count == 0) return;
        SParallelAdjust adjust{parallel->ParallelType, parallel->ParallelUnitNum, WorkersOf(task)};
        CFrameRendererBase* renderer = GetFrameRenderer(walk.system);
        if (ITaskCallbackHandler* handler = renderer != nullptr ? renderer->GetTaskCallbackHandler() : nullptr) {
            handler->AdjustParallelParam(walk.system, &adjust, adjust.mode);
        }
        if (adjust.mode == 1 && RunSorted(task, walk, count, adjust)) return;
        RunParallelRange(task, {&RegisterPlaceables, &walk, adjust.threshold}, count);
    }

private:
    // Sorted mode; false when it fell back to the plain walk (no entry with an instance, or
    // no scratch memory).
    bool RunSorted(CTaskGraphTask* task, SPlaceableWalk walk, std::uint32_t count, const SParallelAdjust& adjust) {
        const std::uint32_t workers = std::min(std::max(adjust.workers, 1u), count);
        // Scratch: sort entries, the dealt order and bucket starts, the record array.
        const std::size_t bytes = sizeof(std::uint64_t) * count + sizeof(std::uint32_t) * (count + workers + 2) +
                                  sizeof(CObjectRecord*) * (count + 1);
        alignas(8) std::uint8_t local[kStackScratchBytes];
        jxgl::IMemoryAllocator* allocator = nullptr;
        void* heap = nullptr;
        std::uint8_t* scratch = local;
        if (bytes > sizeof(local)) {
            allocator = walk.system != nullptr ? walk.system->GetSecondAllocator() : nullptr;
            heap = allocator != nullptr ? allocator->Allocate(bytes, kScratchTag) : nullptr;
            if (heap == nullptr) return false;
            scratch = static_cast<std::uint8_t*>(heap);
        }
        auto* entries = reinterpret_cast<std::uint64_t*>(scratch);
        auto** records = reinterpret_cast<CObjectRecord**>(entries + count);
        auto* order = reinterpret_cast<std::uint32_t*>(records + count + 1);
        std::uint32_t* starts = order + count;
        // Entries {key (low half), index (high half)} of the records with an instance.
        std::uint32_t kept = 0;
        for (std::uint32_t j = 0; j < count; ++j) {
            CObjectRecord* record = walk.list->AtLocked(j);
            if (record == nullptr || record->instance == nullptr) continue;
            const auto key = static_cast<std::uint32_t>(static_cast<IPlaceable*>(record->instance)->GetDrawTime());
            entries[kept++] = (std::uint64_t{j} << 32) | key;
        }
        if (kept != 0) {
            std::sort(entries, entries + kept, [](std::uint64_t x, std::uint64_t y) {
                return static_cast<std::uint32_t>(x) > static_cast<std::uint32_t>(y);
            });
            const std::uint32_t buckets = DealSortedBuckets(kept, workers, order, starts);
            for (std::uint32_t p = 0; p < kept; ++p) {
                records[p] = walk.list->AtLocked(static_cast<std::uint32_t>(entries[order[p]] >> 32));
            }
            walk.records = records;
            RunParallelRangeSet(task, {&RegisterPlaceables, &walk, std::max(adjust.threshold, 2u)}, starts,
                                starts + 1, buckets);
        }
        if (heap != nullptr) allocator->Free(heap);
        return kept != 0;
    }

    std::uint32_t m_masks[3];
};

class CEndRegisterLightTaskNode final : public CTaskNodeBase {
public:
    explicit CEndRegisterLightTaskNode(const STaskNodeCreation& creation) : CTaskNodeBase(creation) {}
    void Run(CTaskGraphTask* task) override {
        if (CFrameView* view = ViewOf(*this, 0)) view->EndLightRegistration(task, SystemFor(task));
    }
};

class CEndRegisterPrimitiveTaskNode final : public CTaskNodeBase {
public:
    explicit CEndRegisterPrimitiveTaskNode(const STaskNodeCreation& creation) : CTaskNodeBase(creation) {}
    void Run(CTaskGraphTask* task) override {
        CFrameView* view = ViewOf(*this, 0);
        CQuonSystem* system = SystemFor(task);
        if (view == nullptr || system == nullptr) return;
        view->EndPrimitiveRegistration(task, system);
        // The view's record makes the render job of the current frame.
        system->MainLoop().HandOver().SetBuildingFrame(task, Reference(0));
    }
};

class CCommitToNextRenderTaskNode final : public CTaskNodeBase {
public:
    explicit CCommitToNextRenderTaskNode(const STaskNodeCreation& creation) : CTaskNodeBase(creation) {}
    void Run(CTaskGraphTask* task) override {
        if (CQuonSystem* system = SystemFor(task)) system->MainLoop().HandOver().SwitchRenderGraph(task, nullptr);
    }
};

} // namespace view_registration_task_nodes


std::uint32_t DealSortedBuckets(std::uint32_t entryCount, std::uint32_t workers, std::uint32_t* order,
                                std::uint32_t* starts) {
    if (entryCount == 0) return 0;
    const std::uint32_t buckets = std::min(entryCount, std::max(workers, 1u));
    const std::uint32_t full = (entryCount + buckets - 1) / buckets;       // V
    const std::uint32_t large = entryCount - buckets * (full - 1);          // buckets holding V
    std::uint32_t start = 0;
    for (std::uint32_t b = 0; b < buckets; ++b) {
        starts[b] = start;
        start += b < large ? full : full - 1;
    }
    starts[buckets] = entryCount;
    for (std::uint32_t k = 0; k < entryCount; ++k) order[starts[k % buckets] + k / buckets] = k;
    return buckets;
}

CTaskNodeTypeInfo* GetBeginRegisterLightTypeInfo() {
    static TTaskNodeTypeInfo<view_registration_task_nodes::CBeginRegisterLightTaskNode> s_type(
        "BeginRegisterLight", kBeginRegisterLightTypeHash, kView3DTaskNodeFolderTypeHash, view_registration_task_nodes::kBeginRegisterLightProperties);
    return &s_type;
}

CTaskNodeTypeInfo* GetRegisterLightByListContainerTypeInfo() {
    static TTaskNodeTypeInfo<view_registration_task_nodes::CRegisterLightByListContainerTaskNode> s_type(
        "RegisterLightByListContainer", kRegisterLightByListContainerTypeHash, kView3DTaskNodeFolderTypeHash,
        view_registration_task_nodes::kRegisterLightProperties);
    return &s_type;
}

CTaskNodeTypeInfo* GetEndRegisterLightAndBeginRegisterPrimitiveTypeInfo() {
    static TTaskNodeTypeInfo<view_registration_task_nodes::CEndRegisterLightTaskNode> s_type(
        "EndRegisterLightAndBeginRegisterPrimitive", kEndRegisterLightAndBeginRegisterPrimitiveTypeHash,
        kView3DTaskNodeFolderTypeHash, view_registration_task_nodes::kViewOnlyProperties);
    return &s_type;
}

CTaskNodeTypeInfo* GetRegisterScenePlaceableByListContainerTypeInfo() {
    static TTaskNodeTypeInfo<view_registration_task_nodes::CRegisterScenePlaceableByListContainerTaskNode> s_type(
        "RegisterScenePlaceableByListContainer", kRegisterScenePlaceableByListContainerTypeHash,
        kView3DTaskNodeFolderTypeHash, view_registration_task_nodes::kRegisterPlaceableProperties);
    return &s_type;
}

CTaskNodeTypeInfo* GetEndRegisterPrimitiveTypeInfo() {
    static TTaskNodeTypeInfo<view_registration_task_nodes::CEndRegisterPrimitiveTaskNode> s_type("EndRegisterPrimitive", kEndRegisterPrimitiveTypeHash,
                                                                  kView3DTaskNodeFolderTypeHash, view_registration_task_nodes::kViewOnlyProperties);
    return &s_type;
}

CTaskNodeTypeInfo* GetCommitToNextRenderTypeInfo() {
    static TTaskNodeTypeInfo<view_registration_task_nodes::CCommitToNextRenderTaskNode> s_type("CommitToNextRender", kCommitToNextRenderTypeHash,
                                                                kViewTaskNodeFolderTypeHash,
                                                                std::span<const STaskNodeProperty>{});
    return &s_type;
}

} // namespace quon
