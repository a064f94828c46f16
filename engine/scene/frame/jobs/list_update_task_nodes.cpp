// Behaviour, audio, animation-player, test and print task nodes (see list_update_task_nodes.h).

#include "engine/scene/frame/jobs/list_update_task_nodes.h"

#include "engine/core/base/debug_print.h"
#include "engine/core/object/object_record.h"
#include "engine/core/system/quon_system.h"
#include "engine/core/task/list_container.h"
#include "engine/core/task/task_graph.h"
#include "engine/core/task/task_scheduler.h"
#include "engine/scene/frame/node/parallel_range_task.h"
#include "engine/script/code/script_parameter.h"
#include "engine/core/base/bit_lock.h"

#include <cmath>
#include <cstdio>

namespace quon {

namespace list_update_task_nodes {

constexpr STaskNodeProperty kBehaviorProperties[] = {
    {"ParallelParamObjectNameHash", kTaskNodeU32, E_NodeReference},
    {"FrameParamObjectNameHash", kTaskNodeU32, E_NodeReference},
    {"ListContainerObjectNameHash", kTaskNodeU32, E_NodeReference},
    {"ArgumentObjectNameHashArray", kTaskNodeU32Array, E_NodeReferenceArray},
};
constexpr STaskNodeProperty kAudioUpdateProperties[] = {
    {"FrameParamObjectNameHash", kTaskNodeU32, E_NodeReference},
};
// Named only: the empty node takes no reference.
constexpr STaskNodeProperty kAnimationPlayerProperties[] = {
    {"ParallelParamObjectNameHash", kTaskNodeU32, E_NodeScalar},
    {"FrameParamObjectNameHash", kTaskNodeU32, E_NodeScalar},
    {"ListContainerObjectNameHash", kTaskNodeU32, E_NodeScalar},
};
// Eight reference slots of which six have a property; the two unnamed slots stay empty.
constexpr STaskNodeProperty kAudioTestProperties[] = {
    {"FileStreamDataObjectNameHashA", kTaskNodeU32, E_NodeOptionalReference},
    {"FileStreamDataObjectNameHashB", kTaskNodeU32, E_NodeOptionalReference},
    {"MemStreamDataObjectNameHash_A", kTaskNodeU32, E_NodeOptionalReference},
    {"MemStreamDataObjectNameHash_B", kTaskNodeU32, E_NodeOptionalReference},
    {"MemStreamDataObjectNameHash_C", kTaskNodeU32, E_NodeOptionalReference},
    {"SoundBankObjectNameHash", kTaskNodeU32, E_NodeOptionalReference},
};
constexpr STaskNodeProperty kPrintProperties[] = {
    {"Name", 0x00000010u, E_NodeScalar},  // 16 signed bytes
};

// What the per-element step needs; built on the Execute caller's stack.
struct SBehaviorWalk {
    IListContainer* list;
    CQuonSystem* system;
    std::uint32_t frameRate;
    SBehaviorArguments arguments;
};

// Runs the child objects of elements [begin, end).
void RunElements(const void* context, std::uint32_t begin, std::uint32_t end, CTask* task) {
    const auto* walk = static_cast<const SBehaviorWalk*>(context);
    for (std::uint32_t i = begin; i < end; ++i) {
        CObjectRecord* element = walk->list->AtLocked(i);
        CObjectRecord* child = element != nullptr ? element->linked : nullptr;
        if (child == nullptr) continue;
        while (!child->ProceedSetup(task, walk->system)) {
            if (task != nullptr && task->worker != nullptr) {
                std::uint8_t wake = 1;
                task->HelpWhileWaiting(&wake, false);
            } else {
                YieldThread();
            }
        }
        if (child->instance == nullptr) continue;
        static_cast<IBehaviorUpdateObject*>(child->instance)
            ->UpdateBehavior(task, walk->system, element, walk->frameRate, &walk->arguments);
    }
}

class CBehaviorUpdateTaskNode final : public CTaskNodeBase {
public:
    explicit CBehaviorUpdateTaskNode(const STaskNodeCreation& creation) : CTaskNodeBase(creation) {}
    void Run(CTaskGraphTask* task) override {
        auto* parallel = static_cast<const ParallelParam*>(Instance(0));
        auto* frame = static_cast<const FrameParam*>(Instance(1));
        auto* list = static_cast<IListContainer*>(Instance(2));
        if (parallel == nullptr || frame == nullptr || list == nullptr) return;
        const std::uint32_t count = list->Count();
        if (count == 0) return;
        const float step = frame->DeltaTime[0];
        const SBehaviorWalk walk{list, task != nullptr ? task->scheduler->GetSystem() : nullptr,
                                 step != 0.0f || std::isnan(step) ? frame->FramePerSecond : 0u,
                                 {Array(), ArrayCount() | 0x01000000u}};
        RunParallelRange(task, {&RunElements, &walk, parallel->ParallelUnitNum}, count);
    }
};

class CAudioUpdateTaskNode final : public CTaskNodeBase {
public:
    explicit CAudioUpdateTaskNode(const STaskNodeCreation& creation) : CTaskNodeBase(creation) {}
    void Run(CTaskGraphTask* task) override {
        auto* frame = static_cast<const FrameParam*>(Instance(0));
        CQuonSystem* system = task != nullptr && task->scheduler != nullptr ? task->scheduler->GetSystem() : nullptr;
        if (frame == nullptr || system == nullptr || system->GetSoundSceneManager() == nullptr) return;
        system->GetSoundSceneManager()->Update(task, system, frame->DeltaTime[0]);
    }
};

class CEmptyUpdateTaskNode final : public CTaskNodeBase {
public:
    explicit CEmptyUpdateTaskNode(const STaskNodeCreation& creation) : CTaskNodeBase(creation) {}
    void Run(CTaskGraphTask*) override {}
};

class CPrintTaskNode final : public CTaskNodeBase {
public:
    explicit CPrintTaskNode(const STaskNodeCreation& creation) : CTaskNodeBase(creation) {
        std::memcpy(m_name, creation.ScalarBytes(0), sizeof(m_name));
    }
    void Run(CTaskGraphTask* task) override {
        char line[128];
        const std::int32_t depth = task != nullptr && task->node != nullptr ? task->node->depth : 0;
        const std::int32_t owner =
            task != nullptr && task->worker != nullptr ? static_cast<std::int32_t>(task->worker->index) : -1;
        FormatPrintLine(line, sizeof(line), m_name, depth, owner);
        jxgl::DebugPrintf("%s", line);
    }

private:
    std::uint8_t m_name[16];
};

} // namespace list_update_task_nodes

using namespace list_update_task_nodes;

void FormatPrintLine(char* out, std::size_t size, const std::uint8_t* name, std::int32_t depth, std::int32_t owner) {
    // The name fills at most its 16 bytes; it need not end in a NUL.
    std::snprintf(out, size, "CPrintTaskNode Execute [%.16s] Depth[%d] Owner[%d]\n",
                  reinterpret_cast<const char*>(name), depth, owner);
}

CTaskNodeTypeInfo* GetBehaviorUpdateTypeInfo() {
    static TTaskNodeTypeInfo<CBehaviorUpdateTaskNode> s_type("Update", kBehaviorUpdateTypeHash,
                                                            kBehaviorTaskNodeFolderTypeHash, kBehaviorProperties);
    return &s_type;
}

CTaskNodeTypeInfo* GetAudioUpdateTypeInfo() {
    static TTaskNodeTypeInfo<CAudioUpdateTaskNode> s_type("Update", kAudioUpdateTypeHash, kAudioTaskNodeFolderTypeHash,
                                                         kAudioUpdateProperties);
    return &s_type;
}

CTaskNodeTypeInfo* GetAnimationPlayerUpdateTypeInfo() {
    static TTaskNodeTypeInfo<CEmptyUpdateTaskNode> s_type("Update", kAnimationPlayerUpdateTypeHash,
                                                         kAnimationPlayerFolderTypeHash, kAnimationPlayerProperties);
    return &s_type;
}

CTaskNodeTypeInfo* GetAudioTestTypeInfo() {
    static TTaskNodeTypeInfo<CEmptyUpdateTaskNode> s_type("Test", kAudioTestTypeHash, kAudioTaskNodeFolderTypeHash,
                                                         kAudioTestProperties);
    return &s_type;
}

CTaskNodeTypeInfo* GetPrintTypeInfo() {
    static TTaskNodeTypeInfo<CPrintTaskNode> s_type("Print", kPrintTypeHash, kTaskNodeFolderTypeHash, kPrintProperties);
    return &s_type;
}

} // namespace quon
