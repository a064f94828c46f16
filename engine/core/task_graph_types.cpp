// The empty task-node types and the scheduler's record operations over object records.

#include "engine/core/task_graph_types.h"

#include "engine/core/alloc_tag.h"
#include "engine/core/memory_allocator.h"
#include "engine/core/object_record.h"

#include <new>

namespace quon {

namespace {

constexpr SAllocTag kNodeTag{12393, 0, nullptr};

jxgl::IMemoryAllocator* AllocatorOfKind(ITypeInfo* type, CQuonSystem* system, std::uint32_t kind) {
    return kind == 2 ? type->GetInstanceAllocator2(system) : type->GetInstanceAllocator(system);
}

const STaskGraphRecordOps kObjectRecordOps{
    [](CObjectRecord* record, CTaskContext* context, CQuonSystem* system) { return record->ProceedSetup(context, system); },
    [](CObjectRecord* record) { return static_cast<CTaskGraphObject*>(record->instance); },
    [](CObjectRecord* record) { record->AddRef(); },
    [](CObjectRecord* record, CQuonSystem* system) { record->ReleaseResolved(nullptr, system); },
};

} // namespace

ITaskNode* CEmptyTaskNodeTypeInfo::CreateNode(CTaskContext*, CQuonSystem* system, const PropertyValueList*,
                                              std::uint32_t memoryKind) {
    jxgl::IMemoryAllocator* allocator = AllocatorOfKind(this, system, memoryKind);
    if (allocator == nullptr) return nullptr;
    void* memory = allocator->Allocate(sizeof(CEmptyTaskNode), kNodeTag);
    return memory != nullptr ? ::new (memory) CEmptyTaskNode(memoryKind) : nullptr;
}

void CEmptyTaskNodeTypeInfo::DestroyNode(CTaskContext*, CQuonSystem* system, ITaskNode* node) {
    auto* empty = static_cast<CEmptyTaskNode*>(node);
    if (empty == nullptr) return;
    jxgl::IMemoryAllocator* allocator = AllocatorOfKind(this, system, empty->GetMemoryKind());
    empty->Destroy(1);
    empty->~CEmptyTaskNode();
    if (allocator != nullptr) allocator->Free(empty);
}

CEmptyTaskNodeTypeInfo* GetEmptyTaskNodeTypeInfo() {
    static CEmptyTaskNodeTypeInfo s_type("Empty", kEmptyTaskNodeTypeHash);
    return &s_type;
}

CEmptyTaskNodeTypeInfo* GetBeginEmptyTaskNodeTypeInfo() {
    static CEmptyTaskNodeTypeInfo s_type("BeginEmpty", kBeginEmptyTaskNodeTypeHash);
    return &s_type;
}

CEmptyTaskNodeTypeInfo* GetEndEmptyTaskNodeTypeInfo() {
    static CEmptyTaskNodeTypeInfo s_type("EndEmpty", kEndEmptyTaskNodeTypeHash);
    return &s_type;
}

const STaskGraphRecordOps* GetObjectRecordGraphOps() { return &kObjectRecordOps; }

const STaskGraphRecordOps* InstallObjectRecordGraphOps() { return SetTaskGraphRecordOps(&kObjectRecordOps); }

} // namespace quon
