#pragma once
// What every frame task-node type shares: its type info (name, hash, folder, a fixed table
// of property descriptors) and the creation of its node from the graph entry's values.
// Creation copies the scalar properties, takes one counted reference on each object a
// "...ObjectNameHash" property names and on each object of an open-length
// "...ObjectNameHashArray" property (the array lies behind the node in the node's own
// allocation); the node polls those objects until their set-up is done and gives the
// references back when the type releases it.
//
//   constexpr quon::STaskNodeProperty kProperties[] = {
//       {"TargetObjectNameHash", quon::kTaskNodeU32, quon::E_NodeReference},
//       {"Speed", quon::kTaskNodeU32, quon::E_NodeScalar},
//   };
//   class CMyNode final : public quon::CTaskNodeBase {
//   public:
//       explicit CMyNode(const quon::STaskNodeCreation& c) : CTaskNodeBase(c), m_speed(c.Scalar<std::uint32_t>(1)) {}
//       void Run(quon::CTaskGraphTask* task) override { ... Instance(0) ... }
//   };
//   static quon::TTaskNodeTypeInfo<CMyNode> s_type("MyNode", hash, folderHash, kProperties);
//
// A node type with no reference is ready at once. A creation whose required object is
// missing, whose array names an object without instance, or whose memory cannot be had
// answers none and leaves every reference count as it found it.

#include "engine/core/data/graph/task_graph_types.h"
#include "engine/core/object/object_setup_wait.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <span>

namespace quon {

struct CObjectRecord;

/// Type codes of task-node properties.
inline constexpr std::uint32_t kTaskNodeU32 = 0x05000001u;       ///< one u32
inline constexpr std::uint32_t kTaskNodeU32Array = 0x05000000u;  ///< a u32 array of any length
inline constexpr std::uint32_t kTaskNodeU32x8 = 0x05000008u;     ///< eight u32
inline constexpr std::uint32_t kTaskNodeU32x16 = 0x05000010u;    ///< sixteen u32
inline constexpr std::uint32_t kTaskNodeU8 = 0x01000001u;        ///< one unsigned byte

/// What creation does with a property.
enum ETaskNodePropertyRole : std::uint8_t {
    E_NodeScalar,              ///< copied into the creation's scalar bytes
    E_NodeReference,           ///< an object name hash that must name an object
    E_NodeOptionalReference,   ///< an object name hash that may be 0 or name nothing
    E_NodeReferenceArray,      ///< an open-length list of object name hashes (at most one per type)
    E_NodeOptionalReferenceSet,  ///< a fixed array of object name hashes, each one optional reference
};

/// One row of a node type's property table.
struct STaskNodeProperty {
    const char* name = nullptr;
    std::uint32_t typeCode = kTaskNodeU32;
    ETaskNodePropertyRole role = E_NodeScalar;
};

/// Most properties and single references of a node type.
inline constexpr std::uint32_t kMaxTaskNodeProperties = 24;
inline constexpr std::uint32_t kMaxTaskNodeReferences = 24;
/// Bytes of scalar values one creation can hold.
inline constexpr std::uint32_t kTaskNodeScalarBytes = 256;
/// Hashes of the array property resolved per batch.
inline constexpr std::uint32_t kTaskNodeHashBatch = 16;

/// What creation gathered for the node's constructor.
struct STaskNodeCreation {
    std::uint32_t memoryKind = 1;
    /// Scalar values: property i's bytes at scalarOffset[i] (zero when absent from the list).
    alignas(8) std::uint8_t scalars[kTaskNodeScalarBytes] = {};
    std::uint16_t scalarOffset[kMaxTaskNodeProperties] = {};
    /// Bit i: property i was in the value list.
    std::uint32_t present = 0;
    /// The single references in table order (none for an optional one that named nothing).
    CObjectRecord* references[kMaxTaskNodeReferences] = {};
    std::uint32_t referenceCount = 0;

    /// Property `index`'s value as T (its first sizeof(T) bytes).
    template <typename T>
    T Scalar(std::uint32_t index) const {
        T value{};
        std::memcpy(&value, scalars + scalarOffset[index], sizeof(T));
        return value;
    }
    /// Property `index`'s value as T, or `fallback` when the list lacked it (a node default).
    template <typename T>
    T ScalarOr(std::uint32_t index, T fallback) const {
        return (present & (1u << index)) != 0 ? Scalar<T>(index) : fallback;
    }
    /// The address of property `index`'s bytes (fixed arrays).
    const std::uint8_t* ScalarBytes(std::uint32_t index) const { return scalars + scalarOffset[index]; }
};

/// Resolves `count` object name hashes into `out`, 16 per batch from a local buffer: none for
/// a hash that names nothing; false (that slot none) when one names an object without
/// instance. Every found object holds one reference and one user.
bool ResolveTaskNodeObjects(const std::uint32_t* hashes, std::uint32_t count, CObjectRecord** out,
                            CTaskContext* context, CQuonSystem* system);

/// Base of every node made by a CTaskNodeTypeInfo: the creation kind, the references it holds
/// and the object array behind it. PollSetup (the task graph's SetupStep) is shared.
class CTaskNodeBase : public ITaskNode {
public:
    explicit CTaskNodeBase(const STaskNodeCreation& creation);

    /// Polls every held object in field order, then the array: false as soon as one is not
    /// set up yet; sets `*missing` (answering true) when one ended its set-up without an
    /// instance; true once all are ready. With a task, set-up lock waits run other tasks.
    bool SetupStep(CTaskContext* context, CQuonSystem* system, std::uint8_t* missing) override;

    std::uint32_t GetMemoryKind() const { return m_memoryKind; }
    /// The system of `task`'s scheduler, else the system the node was created in.
    CQuonSystem* SystemFor(CTaskGraphTask* task) const;
    /// Gives back what the node took beyond its creation references (run before they go).
    virtual void ReleaseOwn(CTaskContext* context, CQuonSystem* system) { (void)context, (void)system; }
    /// Single reference `index` (table order), or none.
    CObjectRecord* Reference(std::uint32_t index) const {
        return index < m_referenceCount ? m_references[index] : nullptr;
    }
    /// The instance of single reference `index`, or none.
    void* Instance(std::uint32_t index) const;
    std::uint32_t ArrayCount() const { return m_arrayCount; }
    /// The object array (none when empty); empty slots are none.
    CObjectRecord* const* Array() const { return m_array; }
    /// Array entry `index` (none for an empty slot or past the count).
    CObjectRecord* ArrayEntry(std::uint32_t index) const { return index < m_arrayCount ? m_array[index] : nullptr; }

private:
    friend class CTaskNodeTypeInfo;

    std::uint32_t m_memoryKind;
    CQuonSystem* m_system = nullptr;
    std::uint32_t m_referenceCount = 0;
    CObjectRecord* m_references[kMaxTaskNodeReferences] = {};
    CObjectRecord** m_array = nullptr;
    std::uint32_t m_arrayCount = 0;
};

/// The type info of a frame task-node type (one singleton per type).
class CTaskNodeTypeInfo : public ITaskNodeTypeInfo {
public:
    /// `properties` must outlive the type info (a static table); at most
    /// kMaxTaskNodeProperties rows, one array row, kMaxTaskNodeReferences references.
    CTaskNodeTypeInfo(const char* name, std::uint32_t hash, std::uint32_t folderHash,
                      std::span<const STaskNodeProperty> properties);

    /// Descriptors from `first` (name hash: the path hash of the name; default: a zero value).
    std::uint32_t GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override;
    const char** GetName(const char** out) override;
    std::uint32_t GetHash() override { return m_hash; }
    std::uint32_t GetParentCount() override { return 1; }
    std::uint32_t GetParentHash(std::uint32_t index) override { return index == 0 ? m_folderHash : 0; }
    /// Frame task nodes have no second allocator: a kind-2 creation fails.
    jxgl::IMemoryAllocator* GetInstanceAllocator2(CQuonSystem*) override { return nullptr; }
    jxgl::IMemoryAllocator* GetScratchAllocator2(CQuonSystem*) override { return nullptr; }

    /// Creates the node (file comment); none on any failure, with nothing leaked.
    ITaskNode* CreateNode(CTaskContext* context, CQuonSystem* system, const PropertyValueList* values,
                          std::uint32_t memoryKind) override;
    /// Releases the node's references and array entries, destroys it, frees its memory.
    void DestroyNode(CTaskContext* context, CQuonSystem* system, ITaskNode* node) override;

    /// The property table.
    std::span<const STaskNodeProperty> Properties() const { return m_properties; }

protected:
    /// Bytes of the node object (its array follows, 8-byte aligned).
    virtual std::size_t NodeSize() const = 0;
    /// Constructs the node in `memory`.
    virtual CTaskNodeBase* ConstructNode(void* memory, const STaskNodeCreation& creation) = 0;

private:
    const char* m_name;
    std::uint32_t m_hash;
    std::uint32_t m_folderHash;
    std::span<const STaskNodeProperty> m_properties;
};

/// A node type whose node class is `Node` (constructed from the STaskNodeCreation).
template <class Node>
class TTaskNodeTypeInfo final : public CTaskNodeTypeInfo {
public:
    using CTaskNodeTypeInfo::CTaskNodeTypeInfo;

protected:
    std::size_t NodeSize() const override { return sizeof(Node); }
    CTaskNodeBase* ConstructNode(void* memory, const STaskNodeCreation& creation) override {
        return ::new (memory) Node(creation);
    }
};


} // namespace quon
