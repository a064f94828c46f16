// Creation, set-up polling and release of frame task nodes (see task_node_type_info.h).

#include "engine/scene/frame/node/task_node_type_info.h"

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "engine/core/object/object_type_info_base.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/core/system/quon_system.h"
#include "engine/core/task/task_graph.h"
#include "engine/core/task/task_scheduler.h"
#include "engine/scene/setting/property_table.h"
#include "engine/core/base/debug_print.h"

#include <cassert>

namespace quon {

namespace task_node_type_info {

constexpr SAllocTag kNodeTag{12393, 0, nullptr};

// The first value with the descriptor's whole type code and name hash, or none.
const PropertyValue* FindExactValue(const PropertyValueList* values, std::uint32_t typeCode, std::uint32_t nameHash) {
    if (values == nullptr || values->values == nullptr) return nullptr;
    for (std::uint32_t i = 0; i < values->count; ++i) {
        const PropertyValue& value = values->values[i];
        if (value.typeCode == typeCode && value.nameHash == nameHash) return &value;
    }
    return nullptr;
}

// Releases the first `count` records of `records` (empty slots skipped) and clears them.
void ReleaseAll(CObjectRecord** records, std::uint32_t count, CTaskContext* context, CQuonSystem* system) {
    for (std::uint32_t i = 0; i < count; ++i) {
        if (records[i] != nullptr) ReleaseNamedObject(records[i], context, system);
        records[i] = nullptr;
    }
}

} // namespace task_node_type_info

using namespace task_node_type_info;

bool ResolveTaskNodeObjects(const std::uint32_t* hashes, std::uint32_t count, CObjectRecord** out,
                            CTaskContext* context, CQuonSystem* system) {
    bool ok = true;
    for (std::uint32_t base = 0; base < count; base += kTaskNodeHashBatch) {
        std::uint32_t batch[kTaskNodeHashBatch];
        const std::uint32_t n = count - base < kTaskNodeHashBatch ? count - base : kTaskNodeHashBatch;
        std::memcpy(batch, hashes + base, n * sizeof(std::uint32_t));
        for (std::uint32_t k = 0; k < n; ++k) {
            bool withoutInstance = false;
            CObjectRecord* record = AcquireNamedObject(context, system, batch[k], &withoutInstance);
            if (record != nullptr && withoutInstance) {
                ReleaseNamedObject(record, context, system);
                record = nullptr;
                ok = false;
            }
            out[base + k] = record;
        }
    }
    return ok;
}

CTaskNodeBase::CTaskNodeBase(const STaskNodeCreation& creation) : m_memoryKind(creation.memoryKind) {}

CQuonSystem* CTaskNodeBase::SystemFor(CTaskGraphTask* task) const {
    if (task != nullptr && task->scheduler != nullptr) return task->scheduler->GetSystem();
    return m_system;
}

void* CTaskNodeBase::Instance(std::uint32_t index) const {
    CObjectRecord* record = Reference(index);
    return record != nullptr ? record->instance : nullptr;
}

bool CTaskNodeBase::SetupStep(CTaskContext* context, CQuonSystem* system, std::uint8_t* missing) {
    const std::uint32_t total = m_referenceCount + m_arrayCount;
    for (std::uint32_t i = 0; i < total; ++i) {
        CObjectRecord* record = i < m_referenceCount ? m_references[i] : m_array[i - m_referenceCount];
        const int state = PollObjectSetup(record, context, system);
        if (state == 0) return false;
        if (state < 0) {
            if (missing != nullptr) *missing = 1;
            return true;
        }
    }
    return true;
}

CTaskNodeTypeInfo::CTaskNodeTypeInfo(const char* name, std::uint32_t hash, std::uint32_t folderHash,
                                     std::span<const STaskNodeProperty> properties)
    : m_name(name), m_hash(hash), m_folderHash(folderHash), m_properties(properties) {
    assert(properties.size() <= kMaxTaskNodeProperties);
}

std::uint32_t CTaskNodeTypeInfo::GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) {
    return WritePropertyTable(m_properties, out, maxCount, first);
}

const char** CTaskNodeTypeInfo::GetName(const char** out) {
    *out = m_name;
    return out;
}

ITaskNode* CTaskNodeTypeInfo::CreateNode(CTaskContext* context, CQuonSystem* system, const PropertyValueList* values,
                                         std::uint32_t memoryKind) {
    STaskNodeCreation creation;
    creation.memoryKind = memoryKind;

    // 1. Scalars (and the hashes of single references) at 4-byte aligned offsets.
    std::uint32_t offset = 0;
    std::int32_t arrayIndex = -1;
    for (std::uint32_t i = 0; i < m_properties.size(); ++i) {
        const STaskNodeProperty& property = m_properties[i];
        if (property.role == E_NodeReferenceArray) {
            arrayIndex = static_cast<std::int32_t>(i);
            continue;
        }
        const std::uint32_t size = GetPropertyValueSize(property.typeCode);
        creation.scalarOffset[i] = static_cast<std::uint16_t>(offset);
        const PropertyValue* value = FindExactValue(values, property.typeCode, TypePathHash(property.name));
        if (value != nullptr && value->data != nullptr && offset + size <= kTaskNodeScalarBytes) {
            std::memcpy(creation.scalars + offset, value->data, size);
            creation.present |= 1u << i;
        }
        offset = (offset + size + 3u) & ~3u;
        assert(offset <= kTaskNodeScalarBytes);
    }

    // 2. Single references in table order.
    for (std::uint32_t i = 0; i < m_properties.size(); ++i) {
        const STaskNodeProperty& property = m_properties[i];
        if (property.role == E_NodeOptionalReferenceSet) {
            const std::uint32_t n = TypeCodeCount(property.typeCode);
            assert(creation.referenceCount + n <= kMaxTaskNodeReferences);
            for (std::uint32_t k = 0; k < n; ++k) {
                std::uint32_t nameHash = 0;
                std::memcpy(&nameHash, creation.ScalarBytes(i) + k * sizeof(nameHash), sizeof(nameHash));
                creation.references[creation.referenceCount++] =
                    nameHash != 0 ? AcquireNamedObject(context, system, nameHash) : nullptr;
            }
            continue;
        }
        if (property.role != E_NodeReference && property.role != E_NodeOptionalReference) continue;
        const std::uint32_t nameHash = creation.Scalar<std::uint32_t>(i);
        CObjectRecord* record = nameHash != 0 ? AcquireNamedObject(context, system, nameHash) : nullptr;
        if (record == nullptr && property.role == E_NodeReference) {
            jxgl::DebugPrintf("task node %s: object 0x%08x of %s is missing\n", m_name, nameHash, property.name);
            ReleaseAll(creation.references, creation.referenceCount, context, system);
            return nullptr;
        }
        creation.references[creation.referenceCount++] = record;
    }

    // 3. The open-length array: its hashes and count.
    const std::uint32_t* hashes = nullptr;
    std::uint32_t arrayCount = 0;
    if (arrayIndex >= 0) {
        const STaskNodeProperty& property = m_properties[static_cast<std::uint32_t>(arrayIndex)];
        const PropertyValue* value =
            FindPropertyValue(values, TypePathHash(property.name), TypeCodeElementType(property.typeCode));
        if (value != nullptr && value->data != nullptr) {
            hashes = static_cast<const std::uint32_t*>(value->data);
            arrayCount = TypeCodeCount(value->typeCode);
        }
    }

    // 4. The node, with its array behind it.
    jxgl::IMemoryAllocator* allocator = GetTypeAllocatorOfKind(this, system, memoryKind);
    const std::size_t nodeSize = (NodeSize() + 7u) & ~std::size_t{7};
    void* memory = allocator != nullptr
                       ? allocator->Allocate(nodeSize + std::size_t{arrayCount} * sizeof(CObjectRecord*), kNodeTag)
                       : nullptr;
    if (memory == nullptr) {
        jxgl::DebugPrintf("task node %s: no memory for the node\n", m_name);
        ReleaseAll(creation.references, creation.referenceCount, context, system);
        return nullptr;
    }
    auto** array = reinterpret_cast<CObjectRecord**>(static_cast<std::uint8_t*>(memory) + nodeSize);

    // 5. The array's objects, resolved in batches from a local buffer.
    const bool failed = !ResolveTaskNodeObjects(hashes, arrayCount, array, context, system);
    if (failed) {
        jxgl::DebugPrintf("task node %s: an object of its list has no instance\n", m_name);
        ReleaseAll(array, arrayCount, context, system);
        ReleaseAll(creation.references, creation.referenceCount, context, system);
        allocator->Free(memory);
        return nullptr;
    }

    // 6. The node.
    CTaskNodeBase* node = ConstructNode(memory, creation);
    node->m_memoryKind = memoryKind;
    node->m_system = system;
    node->m_referenceCount = creation.referenceCount;
    for (std::uint32_t i = 0; i < creation.referenceCount; ++i) node->m_references[i] = creation.references[i];
    node->m_array = arrayCount != 0 ? array : nullptr;
    node->m_arrayCount = arrayCount;
    return node;
}

void CTaskNodeTypeInfo::DestroyNode(CTaskContext* context, CQuonSystem* system, ITaskNode* node) {
    auto* base = static_cast<CTaskNodeBase*>(node);
    if (base == nullptr) return;
    base->ReleaseOwn(context, system);
    ReleaseAll(base->m_references, base->m_referenceCount, context, system);
    if (base->m_array != nullptr) ReleaseAll(base->m_array, base->m_arrayCount, context, system);
    base->m_referenceCount = 0;
    base->m_array = nullptr;
    base->m_arrayCount = 0;
    jxgl::IMemoryAllocator* allocator = GetTypeAllocatorOfKind(this, system, base->m_memoryKind);
    base->Destroy(1);
    base->~CTaskNodeBase();
    if (allocator != nullptr) allocator->Free(base);
}

} // namespace quon
