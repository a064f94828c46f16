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

#include "engine/core/task_graph.h"
#include "engine/core/type_info.h"

#include <cstdint>

namespace quon {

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

/// The record operations over object records (see the file comment).
const STaskGraphRecordOps* GetObjectRecordGraphOps();
/// Installs GetObjectRecordGraphOps for the scheduler; answers the previous operations.
const STaskGraphRecordOps* InstallObjectRecordGraphOps();

} // namespace quon
