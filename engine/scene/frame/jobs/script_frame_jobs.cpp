// Script-driven frame jobs (see script_frame_jobs.h).

#include "engine/scene/frame/jobs/script_frame_jobs.h"

#include "engine/core/database/object_handle.h"
#include "engine/core/object/object_record.h"
#include "engine/core/system/quon_system.h"
#include "engine/core/task/list_container.h"
#include "engine/core/task/task_graph.h"
#include "engine/core/task/task_scheduler.h"
#include "engine/scene/frame/node/parallel_range_task.h"
#include "engine/scene/setting/type_kind_tests.h"
#include "engine/script/code/script_call_in.h"
#include "engine/script/code/script_code.h"
#include "engine/script/code/script_parameter.h"

namespace quon {

namespace script_frame_jobs {

constexpr STaskNodeProperty kEvaluateScriptProperties[] = {
    {"ParallelParamObjectNameHash", kTaskNodeU32, E_NodeReference},
    {"ListContainerObjectNameHash", kTaskNodeU32, E_NodeReference},
    {"ArgumentObjectNameHashArray", kTaskNodeU32Array, E_NodeReferenceArray},
};
constexpr STaskNodeProperty kUpdateObjectWithScriptProperties[] = {
    {"ParallelParamObjectNameHash", kTaskNodeU32, E_NodeReference},
    {"ListContainerObjectNameHash", kTaskNodeU32, E_NodeReference},
    {"ScriptCodeObjectNameHash", kTaskNodeU32, E_NodeReference},
    {"ArgumentObjectNameHashArray", kTaskNodeU32Array, E_NodeReferenceArray},
};
constexpr STaskNodeProperty kUpdateWithScriptProperties[] = {
    {"ScriptCodeObjectNameHash", kTaskNodeU32, E_NodeReference},
    {"ArgumentObjectNameHashArray", kTaskNodeU32Array, E_NodeReferenceArray},
};

// An object array argument: the records and count | 0x1000000.
ScriptCallArgument ObjectArray(CObjectRecord* const* records, std::uint32_t count) {
    return ScriptCallArgument::Objects(const_cast<CObjectRecord**>(records), count | 0x01000000u);
}

// What a walk over a list needs; built on the job's stack, read by its children.
struct SScriptWalk {
    IListContainer* list = nullptr;
    CQuonSystem* system = nullptr;
    CCodeObject* code = nullptr;  // UpdateObjectWithScript's script
    ScriptCallArgument arguments;
};

CQuonSystem* SystemOf(CTask* task) {
    auto* graphTask = static_cast<CTaskGraphTask*>(task);
    return graphTask != nullptr && graphTask->scheduler != nullptr ? graphTask->scheduler->GetSystem() : nullptr;
}

// Every script code child of the folders at [begin, end) runs EvaluateScript with itself as
// the first argument.
void EvaluateFolders(const void* context, std::uint32_t begin, std::uint32_t end, CTask* task) {
    const auto* walk = static_cast<const SScriptWalk*>(context);
    for (std::uint32_t i = begin; i < end; ++i) {
        CObjectRecord* folder = walk->list->AtLocked(i);
        if (folder == nullptr || folder->instance == nullptr || folder->typeInfo == nullptr ||
            !IsOrDerivesFromTypeHash(folder->typeInfo, walk->system, kFolderTypeHash)) {
            continue;
        }
        const auto* children = static_cast<const SFolderInstance*>(folder->instance);
        for (std::uint32_t c = 0; c < children->count; ++c) {
            CObjectRecord* child = children->records[c];
            if (child == nullptr || child->instance == nullptr || child->typeInfo == nullptr ||
                !IsOrDerivesFromTypeHash(child->typeInfo, walk->system, kCodeTypeHash)) {
                continue;
            }
            const ScriptCallArgument inputs[2] = {ObjectArray(&children->records[c], 1), walk->arguments};
            CallScriptFunctionV(static_cast<CCodeObject*>(child->instance), task, walk->system,
                                kCallInEvaluateScript, inputs, 2);
        }
    }
}

// The node's script runs UpdateObjectWithScript once for every entry at [begin, end) that has
// an instance.
void UpdateObjects(const void* context, std::uint32_t begin, std::uint32_t end, CTask* task) {
    const auto* walk = static_cast<const SScriptWalk*>(context);
    for (std::uint32_t i = begin; i < end; ++i) {
        CObjectRecord* entry = walk->list->AtLocked(i);
        if (entry == nullptr || entry->instance == nullptr) continue;
        const ScriptCallArgument inputs[2] = {ObjectArray(&entry, 1), walk->arguments};
        CallScriptFunctionV(walk->code, task, walk->system, kCallInUpdateObjectWithScript, inputs, 2);
    }
}

class CEvaluateScriptTaskNode final : public CTaskNodeBase {
public:
    explicit CEvaluateScriptTaskNode(const STaskNodeCreation& creation) : CTaskNodeBase(creation) {}
    void Run(CTaskGraphTask* task) override {
        const auto* parallel = static_cast<const ParallelParam*>(Instance(0));
        auto* list = static_cast<IListContainer*>(Instance(1));
        if (parallel == nullptr || list == nullptr) return;
        const std::uint32_t count = list->Count();
        if (count == 0) return;
        SScriptWalk walk;
        walk.list = list;
        walk.system = SystemOf(task);
        walk.arguments = ObjectArray(Array(), ArrayCount());
        RunParallelRange(task, {&EvaluateFolders, &walk, parallel->ParallelUnitNum}, count);
    }
};

class CUpdateObjectWithScriptTaskNode final : public CTaskNodeBase {
public:
    explicit CUpdateObjectWithScriptTaskNode(const STaskNodeCreation& creation) : CTaskNodeBase(creation) {}
    void Run(CTaskGraphTask* task) override {
        const auto* parallel = static_cast<const ParallelParam*>(Instance(0));
        auto* list = static_cast<IListContainer*>(Instance(1));
        auto* code = static_cast<CCodeObject*>(Instance(2));
        if (parallel == nullptr || list == nullptr || code == nullptr) return;
        const std::uint32_t count = list->Count();
        if (count == 0) return;
        SScriptWalk walk;
        walk.list = list;
        walk.system = SystemOf(task);
        walk.code = code;
        walk.arguments = ObjectArray(Array(), ArrayCount());
        RunParallelRange(task, {&UpdateObjects, &walk, parallel->ParallelUnitNum}, count);
    }
};

class CUpdateWithScriptTaskNode final : public CTaskNodeBase {
public:
    explicit CUpdateWithScriptTaskNode(const STaskNodeCreation& creation) : CTaskNodeBase(creation) {}
    void Run(CTaskGraphTask* task) override {
        auto* code = static_cast<CCodeObject*>(Instance(0));
        if (code == nullptr) return;
        const ScriptCallArgument input = ObjectArray(Array(), ArrayCount());
        CallScriptFunctionV(code, task, SystemOf(task), kCallInUpdateWithScript, &input, 1);
    }
};

} // namespace script_frame_jobs

using namespace script_frame_jobs;

CTaskNodeTypeInfo* GetEvaluateScriptTypeInfo() {
    static TTaskNodeTypeInfo<CEvaluateScriptTaskNode> s_type("EvaluateScript", kEvaluateScriptTypeHash,
                                                            kUtilTaskNodeFolderTypeHash, kEvaluateScriptProperties);
    return &s_type;
}

CTaskNodeTypeInfo* GetUpdateObjectWithScriptTypeInfo() {
    static TTaskNodeTypeInfo<CUpdateObjectWithScriptTaskNode> s_type(
        "UpdateObjectWithScript", kUpdateObjectWithScriptTypeHash, kUtilTaskNodeFolderTypeHash,
        kUpdateObjectWithScriptProperties);
    return &s_type;
}

CTaskNodeTypeInfo* GetUpdateWithScriptTypeInfo() {
    static TTaskNodeTypeInfo<CUpdateWithScriptTaskNode> s_type("UpdateWithScript", kUpdateWithScriptTypeHash,
                                                              kUtilTaskNodeFolderTypeHash, kUpdateWithScriptProperties);
    return &s_type;
}

} // namespace quon
