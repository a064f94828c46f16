// The empty task-node types and the scheduler's record operations over object records.

#include "engine/core/data/graph/task_graph_types.h"

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "engine/core/io/name_database.h"
#include "engine/core/system/quon_system.h"
#include "engine/core/resource/resource_entry.h"
#include "engine/core/resource/resource_manager.h"
#include "engine/core/data/graph/render_graph_file.h"
#include "engine/core/io/resource_record.h"
#include "platform/base/log.h"

#include <string>
#include <vector>

#include <new>

namespace quon {

namespace task_graph_types {

constexpr SAllocTag kNodeTag{12393, 0, nullptr};
// TypeInfo::Resource::System::TaskGraphFile: its loads are CRenderGraphFile objects too.
constexpr std::uint32_t kTaskGraphFileResourceType = 0x1FDCAA40u;

} // namespace task_graph_types

using namespace task_graph_types;

ITaskNode* CEmptyTaskNodeTypeInfo::CreateNode(CTaskContext*, CQuonSystem* system, const PropertyValueList*,
                                              std::uint32_t memoryKind) {
    jxgl::IMemoryAllocator* allocator = GetTypeAllocatorOfKind(this, system, memoryKind);
    if (allocator == nullptr) return nullptr;
    void* memory = allocator->Allocate(sizeof(CEmptyTaskNode), kNodeTag);
    return memory != nullptr ? ::new (memory) CEmptyTaskNode(memoryKind) : nullptr;
}

void CEmptyTaskNodeTypeInfo::DestroyNode(CTaskContext*, CQuonSystem* system, ITaskNode* node) {
    auto* empty = static_cast<CEmptyTaskNode*>(node);
    if (empty == nullptr) return;
    jxgl::IMemoryAllocator* allocator = GetTypeAllocatorOfKind(this, system, empty->GetMemoryKind());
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

bool BuildTaskGraphFromFile(CTaskGraphObject& graph, const CRenderGraphFile& file, CTaskContext* context,
                            CQuonSystem* system, jxgl::IMemoryAllocator* allocator, std::uint32_t memoryKind,
                            const CNameDatabase* names) {
    auto refuse = [&](const std::string& why) {
        platform::Log(platform::LogLevel::Error, "task graph file refused: " + why);
        FreeTaskGraph(graph, context, system, allocator);
        return false;
    };
    const std::uint32_t count = file.GetEntryCount();
    std::vector<CTaskGraphNode*> nodes(count, nullptr);
    for (std::uint32_t i = 0; i < count; ++i) {
        SRenderGraphEntryView view;
        if (!file.GetEntryView(i, view)) return refuse("entry " + std::to_string(i) + " cannot be read");
        ITaskNode* object = nullptr;
        ITaskNodeTypeInfo* type = nullptr;
        if (view.typeHash != 0) {
            type = dynamic_cast<ITaskNodeTypeInfo*>(system != nullptr ? system->GetTypeInfo(view.typeHash) : nullptr);
            if (type == nullptr) return refuse("entry " + std::to_string(i) + " has no task-node type");
            std::vector<std::uint64_t> buffer((PropertyListBufferSize(view.propertyCount) + 7) / 8);
            const PropertyValueList* values = DecodeObjectProperties(view.bytes, view.size, type, buffer.data(),
                                                                     buffer.size() * 8, nullptr);
            if (values == nullptr) return refuse("entry " + std::to_string(i) + " has unreadable properties");
            object = type->CreateNode(context, system, values, memoryKind);
            if (object == nullptr) return refuse("entry " + std::to_string(i) + " cannot make its node object");
        }
        CTaskGraphNode* node = graph.CreateNode(object, view.typeHash, view.bias, allocator);
        if (node == nullptr) {
            if (object != nullptr) type->DestroyNode(context, system, object);
            return refuse("no memory for a node");
        }
        node->nodeType = type;
        node->fileRecord = view.bytes;
        node->bindingEntry = names != nullptr ? names->FindRecord(view.nameHash) : nullptr;
        nodes[i] = node;
    }
    const std::uint32_t end = file.GetEndEntryIndex();
    if (end < count && !nodes[end]->IsTyped()) graph.SetEndNode(nodes[end]);
    for (std::uint32_t i = 0; i < count; ++i) {
        SRenderGraphEntryView view;
        file.GetEntryView(i, view);
        for (std::uint32_t k = 0; k < view.linkCount; ++k) {
            if (view.links[k] >= count) continue;
            if (!graph.LinkNodes(nodes[i], nodes[view.links[k]], allocator)) return refuse("no memory for a link");
        }
    }
    if (!graph.Validate()) return refuse("the graph breaks the graph rules");
    return true;
}

bool ProceedTaskGraphNodes(CTaskGraphObject& graph, CTaskContext* context, CQuonSystem* system, std::uint8_t* error) {
    for (CTaskGraphNode* node = graph.GetFirstNode(); node != nullptr; node = node->next) {
        if (node->object == nullptr) continue;
        if (!node->object->SetupStep(context, system, error)) return false;
        if (*error != 0) return true;
    }
    return true;
}

void FreeTaskGraph(CTaskGraphObject& graph, CTaskContext* context, CQuonSystem* system,
                   jxgl::IMemoryAllocator* allocator) {
    // Objects made by a type go back through it; the node list owns nothing else.
    for (CTaskGraphNode* node = graph.GetFirstNode(); node != nullptr; node = node->next) {
        if (node->object != nullptr && node->nodeType != nullptr) {
            node->nodeType->DestroyNode(context, system, node->object);
            node->object = nullptr;
        }
    }
    graph.FreeNodes(allocator, nullptr, nullptr);
}

// --- the TaskGraph object type ------------------------------------------------------------

namespace task_graph_types {

const char kFileHashAnnotation[] =
    "<Comment>Name hash of the task graph file resource.</Comment><DefaultValues>\"0\"</DefaultValues>"
    "<UnitCount>1</UnitCount>";
const PropertyDescriptor kTaskGraphDescriptor{0x05000001u, kTaskGraphFileResourceHashProperty,
                                              "TaskGraphFileResourceHash",
                                              reinterpret_cast<std::uintptr_t>(kFileHashAnnotation)};

} // namespace task_graph_types

using namespace task_graph_types;

std::uint32_t CTaskGraphObjectTypeInfo::GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) {
    if (first != 0 || maxCount == 0) return 0;
    *out = kTaskGraphDescriptor;
    return 1;
}

const char** CTaskGraphObjectTypeInfo::GetName(const char** out) {
    *out = "TaskGraph";
    return out;
}

bool CTaskGraphObjectTypeInfo::Create(CTaskContext*, CQuonSystem* system, CObjectRecord* record,
                                      const PropertyValueList* values) {
    record->instance = nullptr;
    jxgl::IMemoryAllocator* allocator = GetTypeAllocatorOfKind(this, system, record->memoryKind);
    if (allocator == nullptr) return false;
    const std::uint32_t fileHash = CopyFirstWordValue(this, values);
    CResourceHeader* file = fileHash != 0 ? system->FindResourceByHash(fileHash) : nullptr;
    if (file == nullptr) {
        platform::Log(platform::LogLevel::Error, "task graph: no task graph file resource " + std::to_string(fileHash));
        return false;
    }
    void* memory = allocator->AllocateAligned(sizeof(CTaskGraphInstance), alignof(CTaskGraphInstance), kNodeTag);
    if (memory == nullptr) return false;
    auto* graph = ::new (memory) CTaskGraphInstance();
    graph->allocator = allocator;
    AddResourceRef(file, system);  // the first reference asks for the load
    graph->fileEntry = file;
    record->instance = static_cast<CTaskGraphObject*>(graph);
    // Two set-up steps remain: steps 2..7 are marked done, 0 and 1 not.
    record->state.fetch_and(~CObjectRecord::kStepMask, std::memory_order_acq_rel);
    record->state.fetch_or(0x3Fu << (CObjectRecord::kStepShift + 2), std::memory_order_acq_rel);
    return true;
}

bool CTaskGraphObjectTypeInfo::ProceedSetup(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                                            std::uint32_t* step, std::uint8_t* failed) {
    auto* graph = static_cast<CTaskGraphInstance*>(static_cast<CTaskGraphObject*>(record->instance));
    if (graph == nullptr) {
        *failed = 1;
        return false;
    }
    if (*step == 0) {
        void* data = GetResourceIfReady(graph->fileEntry, system);
        if (data == nullptr) {
            // A failed load never delivers the file: give up instead of polling for ever.
            if ((system->GetResourceManager().GetFlags() & CResourceManager::kLoadFailed) != 0) *failed = 1;
            return false;
        }
        const std::uint32_t fileType = graph->fileEntry->typeHash;
        if (fileType != kTaskGraphFileResourceType && fileType != kRenderGraphFileTypeHash) {
            platform::Log(platform::LogLevel::Error, "task graph: its resource is not a graph file");
            *failed = 1;
            return false;
        }
        const auto* file = static_cast<const CRenderGraphFile*>(data);
        const CNameDatabase* names = nullptr;
        if (graph->namesEntry == nullptr && file->GetNameDatabaseHash() != 0) {
            CResourceHeader* entry = system->FindResourceByHash(file->GetNameDatabaseHash());
            if (entry != nullptr && entry->typeHash == kNameDatabaseFileTypeHash &&
                GetResourceIfReady(entry, system) != nullptr) {
                AddResourceRef(entry, system);
                names = static_cast<const CNameDatabase*>(GetResourceIfReady(entry, system));
                if (names != nullptr) {
                    graph->namesEntry = entry;
                } else {
                    ReleaseResourceRef(entry, system);
                }
            }
        }
        if (!BuildTaskGraphFromFile(*graph, *file, context, system, system->GetMainAllocator(), record->memoryKind,
                                    names)) {
            *failed = 1;
            return false;
        }
        *step = 1;
    }
    if (!ProceedTaskGraphNodes(*graph, context, system, failed)) return false;
    *step += 1;
    return *step >= 2;
}

void CTaskGraphObjectTypeInfo::Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) {
    auto* graph = static_cast<CTaskGraphInstance*>(static_cast<CTaskGraphObject*>(record->instance));
    if (graph == nullptr) return;
    FreeTaskGraph(*graph, context, system, system->GetMainAllocator());
    if (graph->namesEntry != nullptr) ReleaseResourceRef(graph->namesEntry, system);
    if (graph->fileEntry != nullptr) ReleaseResourceRef(graph->fileEntry, system);
    jxgl::IMemoryAllocator* allocator = graph->allocator;
    graph->~CTaskGraphInstance();
    allocator->Free(graph);
    record->instance = nullptr;
}

CTaskGraphObjectTypeInfo* GetTaskGraphObjectTypeInfo() {
    static CTaskGraphObjectTypeInfo s_type;
    return &s_type;
}

} // namespace quon
