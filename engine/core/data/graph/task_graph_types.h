#pragma once
// Task-node types: the type infos whose create operation makes the ITaskNode object of a
// graph node from the node's creation values, and the three empty task-node types the
// graph files use for begin, end and placeholder nodes.
//
//   quon::ITaskNodeTypeInfo* type = ...;            // registered under the node's type hash
//   quon::ITaskNode* node = type->CreateNode(context, system, &values, memoryKind);
//   ...
//   type->DestroyNode(context, system, node);
//
// Also the record operations the scheduler uses for graph records that are object records
// (InstallObjectRecordGraphOps): set-up through CObjectRecord::ProceedSetup, the instance
// as the CTaskGraphObject, references through AddRef and ReleaseResolved.

#include "engine/core/task/task_graph.h"
#include "engine/core/object/object_type_info_base.h"
#include "engine/core/object/type_info.h"

#include <cstdint>

namespace jxgl {
class IMemoryAllocator;
}

namespace quon {

class CNameDatabase;
class CRenderGraphFile;
struct CResourceHeader;

/// TypeInfo::TaskNode::System and its three empty node types.
inline constexpr std::uint32_t kTaskNodeSystemTypeHash = 0xCCA6F77Eu;
inline constexpr std::uint32_t kEmptyTaskNodeTypeHash = 0x4CA4C271u;
inline constexpr std::uint32_t kBeginEmptyTaskNodeTypeHash = 0xBCAACB02u;
inline constexpr std::uint32_t kEndEmptyTaskNodeTypeHash = 0xFCFE3E10u;

/// The type-info interface of task-node types: the 15 type-info operations and two more.
class ITaskNodeTypeInfo : public ITypeInfo {
public:
    /// Slot 15: the node object made from `values` in memory of `memoryKind`, or none.
    virtual ITaskNode* CreateNode(CTaskContext* context, CQuonSystem* system, const PropertyValueList* values,
                                  std::uint32_t memoryKind) = 0;
    /// Slot 16: destroys an object made by CreateNode.
    virtual void DestroyNode(CTaskContext* context, CQuonSystem* system, ITaskNode* node) = 0;
};

/// The object of the empty task-node types: does nothing, ready at once.
class CEmptyTaskNode final : public ITaskNode {
public:
    explicit CEmptyTaskNode(std::uint32_t memoryKind) : m_memoryKind(memoryKind) {}
    void Run(CTaskGraphTask*) override {}
    std::uint32_t GetMemoryKind() const { return m_memoryKind; }

private:
    std::uint32_t m_memoryKind;
};

/// One of the empty task-node types (no descriptors, parent TypeInfo::TaskNode::System).
class CEmptyTaskNodeTypeInfo final : public ITaskNodeTypeInfo {
public:
    CEmptyTaskNodeTypeInfo(const char* name, std::uint32_t hash) : m_name(name), m_hash(hash) {}

    std::uint32_t GetDescriptors(PropertyDescriptor*, std::uint32_t, std::uint32_t) override { return 0; }
    const char** GetName(const char** out) override {
        *out = m_name;
        return out;
    }
    std::uint32_t GetHash() override { return m_hash; }
    std::uint32_t GetParentCount() override { return 1; }
    std::uint32_t GetParentHash(std::uint32_t index) override { return index == 0 ? kTaskNodeSystemTypeHash : 0; }
    /// Allocates from the instance allocator of the kind (kind 2: the second one).
    ITaskNode* CreateNode(CTaskContext* context, CQuonSystem* system, const PropertyValueList* values,
                          std::uint32_t memoryKind) override;
    /// Returns the memory to the allocator of the kind stored in the object.
    void DestroyNode(CTaskContext* context, CQuonSystem* system, ITaskNode* node) override;

private:
    const char* m_name;
    std::uint32_t m_hash;
};

/// The type infos "Empty", "BeginEmpty" and "EndEmpty" (built on first use).
CEmptyTaskNodeTypeInfo* GetEmptyTaskNodeTypeInfo();
CEmptyTaskNodeTypeInfo* GetBeginEmptyTaskNodeTypeInfo();
CEmptyTaskNodeTypeInfo* GetEndEmptyTaskNodeTypeInfo();

/// Builds `graph` from a loaded graph file (task graphs share the render-graph file layout,
/// engine/core/data/graph/render_graph_file.h): one node per entry in file order, typed
/// entries through the ITaskNodeTypeInfo registered under their type hash (their creation
/// values decoded from the entry, memory of `memoryKind`), the end node named by the header
/// when it is untyped, and every link. Then the graph rules are checked (a typed cycle is refused).
/// False, with the reason logged and every node freed, on an unknown or foreign node type,
/// an object that cannot be made, memory that is short, or a graph breaking the rules.
/// With `names`, each node's binding entry is its record there (by the entry's name hash).
bool BuildTaskGraphFromFile(CTaskGraphObject& graph, const CRenderGraphFile& file, CTaskContext* context,
                            CQuonSystem* system, jxgl::IMemoryAllocator* allocator, std::uint32_t memoryKind,
                            const CNameDatabase* names = nullptr);
/// One set-up pass over the node objects in list order: true once every object is ready;
/// stops at the first that is not. An object that sets `*error` ends the pass as well.
bool ProceedTaskGraphNodes(CTaskGraphObject& graph, CTaskContext* context, CQuonSystem* system, std::uint8_t* error);
/// Frees every node, destroying objects through the node type that made them.
void FreeTaskGraph(CTaskGraphObject& graph, CTaskContext* context, CQuonSystem* system,
                   jxgl::IMemoryAllocator* allocator);

/// TypeInfo::Object::System and the property of the TaskGraph type.
inline constexpr std::uint32_t kObjectSystemTypeHash = 0x60040AD6u;
inline constexpr std::uint32_t kTaskGraphFileResourceHashProperty = 0xF1D230FFu;

/// The instance of a TaskGraph object: the graph and the resources it holds.
class CTaskGraphInstance final : public CTaskGraphObject {
public:
    CResourceHeader* fileEntry = nullptr;    ///< the graph file (one reference)
    CResourceHeader* namesEntry = nullptr;   ///< the binding name database, when loaded (one reference)
    jxgl::IMemoryAllocator* allocator = nullptr;  ///< where the instance goes back
};

/// The type info of TypeInfo::Object::System::TaskGraph: its one property names the graph
/// file resource; set-up waits for the file, builds the nodes (BuildTaskGraphFromFile) and
/// then polls every node object until ready. A file that names an unknown node type, breaks
/// the graph rules or is not a graph-file resource (TaskGraphFile, or RenderGraphFile: both
/// load a CRenderGraphFile) fails the set-up (the record then has no
/// instance, and a frame boundary that tries to attach it stops the graph).
class CTaskGraphObjectTypeInfo final : public TObjectTypeInfoBase<kTaskGraphTypeHash, kObjectSystemTypeHash, false> {
public:
    std::uint32_t GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override;
    const char** GetName(const char** out) override;
    /// Takes a reference on the file resource; false when the hash is 0 or names no resource.
    bool Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                const PropertyValueList* values) override;
    /// Frees the nodes (objects through their types) and gives the resources back.
    void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override;
    bool ProceedSetup(CTaskContext* context, CQuonSystem* system, CObjectRecord* record, std::uint32_t* step,
                      std::uint8_t* failed) override;
};

/// The one TaskGraph type info (built on first use).
CTaskGraphObjectTypeInfo* GetTaskGraphObjectTypeInfo();

} // namespace quon
