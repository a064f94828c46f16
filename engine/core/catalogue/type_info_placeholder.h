#pragma once
// Placeholder type infos: what a catalogued type registers until the subsystem that
// implements it supplies its real type info. A placeholder answers the type's name, hash
// and parents from its catalogue row, and creates an empty instance that is ready at once
// (every set-up step done), so data that names the type loads and runs without it.
//
//   static quon::CTypeInfoPlaceholder s_type(*quon::FindCatalogueStep(hash));
//   quon::RegisterTypeInfo(system, hash, &s_type);
//
// One shared class per interface a catalogued type may implement: object types, resource
// types, task-node types, render-node types and types without instances (script types).
// The three option-dependent types keep their two creation values in the placeholder.

#include "engine/core/data/graph/render_graph.h"
#include "engine/core/data/graph/task_graph_types.h"
#include "engine/core/catalogue/type_catalogue.h"
#include "engine/core/object/type_info.h"

#include <cstdint>

namespace quon {

/// What every placeholder answers: the row's name, hash and parents, and two creation
/// values the implementing subsystem will take over.
template <class Base>
class TTypeInfoPlaceholder : public Base {
public:
    explicit TTypeInfoPlaceholder(const STypeCatalogueStep& step, std::uint32_t value0 = 0, std::uint32_t value1 = 0)
        : m_name(step.Name()), m_hash(step.hash), m_parents{step.parents[0], step.parents[1], step.parents[2]},
          m_parentCount(step.ParentCount()), m_values{value0, value1} {}
    /// A shader kind: one parent, the shader folder.
    explicit TTypeInfoPlaceholder(const SShaderKindEntry& kind)
        : m_name(kind.Name()), m_hash(kind.hash), m_parents{kShaderFolderTypeHash, 0, 0}, m_parentCount(1) {}

    std::uint32_t GetDescriptors(PropertyDescriptor*, std::uint32_t, std::uint32_t) override { return 0; }
    const char** GetName(const char** out) override {
        *out = m_name;
        return out;
    }
    std::uint32_t GetHash() override { return m_hash; }
    std::uint32_t GetParentCount() override { return m_parentCount; }
    std::uint32_t GetParentHash(std::uint32_t index) override { return index < m_parentCount ? m_parents[index] : 0; }

    /// Creation value 0 or 1 (0 for any other index).
    std::uint32_t GetCreationValue(std::uint32_t index) const { return index < 2 ? m_values[index] : 0; }

private:
    const char* m_name;
    std::uint32_t m_hash;
    std::uint32_t m_parents[3];
    std::uint32_t m_parentCount;
    std::uint32_t m_values[2] = {};
};

/// Placeholder of an object type: every object shares one empty instance, ready at once.
class CTypeInfoPlaceholder final : public TTypeInfoPlaceholder<IObjectTypeInfo> {
public:
    using TTypeInfoPlaceholder::TTypeInfoPlaceholder;

    /// Stores the shared empty instance and marks every set-up step done.
    bool Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                const PropertyValueList* values) override;
    void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override;
    bool RecordHook(CObjectRecord*, CQuonSystem*) override { return true; }
    std::uint32_t GetLayoutDescriptors(PropertyDescriptor*, std::uint32_t, std::uint32_t) override { return 0; }
    bool ProceedSetup(CTaskContext* context, CQuonSystem* system, CObjectRecord* record, std::uint32_t* step,
                      std::uint8_t* failed) override;
    bool ReadPropertyValue(CObjectRecord*, std::uint32_t, PropertyValueList*) override { return false; }

    /// The instance every placeholder object shares.
    static void* EmptyInstance();
};

/// Placeholder of a resource type: every load yields the shared empty data without reading.
class CResourceTypeInfoPlaceholder final : public TTypeInfoPlaceholder<IResourceTypeInfo> {
public:
    using TTypeInfoPlaceholder::TTypeInfoPlaceholder;
    void* Load(SResourceLoadRequest* request, jxgl::IInputStream* stream) override;
    void Release(SResourceLoadRequest* request, void* data) override;
};

/// Placeholder of a task-node type: nodes that do nothing and are ready at once.
class CTaskNodeTypeInfoPlaceholder final : public TTypeInfoPlaceholder<ITaskNodeTypeInfo> {
public:
    using TTypeInfoPlaceholder::TTypeInfoPlaceholder;
    ITaskNode* CreateNode(CTaskContext* context, CQuonSystem* system, const PropertyValueList* values,
                          std::uint32_t memoryKind) override;
    void DestroyNode(CTaskContext* context, CQuonSystem* system, ITaskNode* node) override;
};

/// Placeholder of a render-node type: every node shares one instance that draws nothing.
class CRenderNodeTypeInfoPlaceholder final : public TTypeInfoPlaceholder<IRenderNodeTypeInfo> {
public:
    using TTypeInfoPlaceholder::TTypeInfoPlaceholder;
    IRenderNodeInstance* CreateNode(CTaskContext* context, CQuonSystem* system, const PropertyValueList* values,
                                    std::uint32_t memoryKind) override;
    void DestroyNode(CTaskContext* context, CQuonSystem* system, IRenderNodeInstance* node) override;
};

/// Placeholder of a type without instances (a script type the script layer has not
/// supplied): the naming queries only, with an empty description.
class CNullTypeInfoPlaceholder final : public TTypeInfoPlaceholder<ITypeInfo> {
public:
    using TTypeInfoPlaceholder::TTypeInfoPlaceholder;
    bool IsNullType() override { return true; }
    jxgl::IMemoryAllocator* GetInstanceAllocator2(CQuonSystem*) override { return nullptr; }
    jxgl::IMemoryAllocator* GetScratchAllocator2(CQuonSystem*) override { return nullptr; }
};

} // namespace quon
