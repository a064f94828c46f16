// Placeholder type infos.

#include "engine/core/catalogue/type_info_placeholder.h"

#include "engine/core/object/object_record.h"

namespace quon {
namespace {

// The shared instance of placeholder objects and the data of placeholder resources: never
// written, never freed.
alignas(16) std::uint8_t g_emptyInstance[16] = {};

class CEmptyRenderNode final : public IRenderNodeInstance {
public:
    bool Run(CQuonSystem*, std::uint32_t, void*) override { return true; }
    bool SetupStep(CTaskContext*, CQuonSystem*, std::uint8_t*) override { return true; }
    bool SkipsProfiling() override { return true; }
    bool SkipsMarker() override { return true; }
    void Register(CQuonSystem*, SRenderProfileTable*, std::uint32_t*, std::uint64_t) override {}
    void BeginFrame(CQuonSystem*) override {}
};

CEmptyRenderNode g_emptyRenderNode;

} // namespace

void* CTypeInfoPlaceholder::EmptyInstance() { return g_emptyInstance; }

bool CTypeInfoPlaceholder::Create(CTaskContext*, CQuonSystem*, CObjectRecord* record, const PropertyValueList*) {
    if (record == nullptr) return false;
    record->instance = g_emptyInstance;
    // acq_rel: a reader that sees the steps done also sees the instance pointer.
    record->state.fetch_or(CObjectRecord::kStepMask, std::memory_order_acq_rel);
    return true;
}

void CTypeInfoPlaceholder::Destroy(CTaskContext*, CQuonSystem*, CObjectRecord* record) {
    if (record != nullptr) record->instance = nullptr;
}

bool CTypeInfoPlaceholder::ProceedSetup(CTaskContext*, CQuonSystem*, CObjectRecord*, std::uint32_t* step,
                                        std::uint8_t*) {
    if (step != nullptr) *step = 8;
    return true;
}

void* CResourceTypeInfoPlaceholder::Load(SResourceLoadRequest*, jxgl::IInputStream*) { return g_emptyInstance; }

void CResourceTypeInfoPlaceholder::Release(SResourceLoadRequest*, void*) {}

ITaskNode* CTaskNodeTypeInfoPlaceholder::CreateNode(CTaskContext* context, CQuonSystem* system,
                                                    const PropertyValueList* values, std::uint32_t memoryKind) {
    // Task nodes are per-graph objects: one empty node each, made as the empty node type makes it.
    return GetEmptyTaskNodeTypeInfo()->CreateNode(context, system, values, memoryKind);
}

void CTaskNodeTypeInfoPlaceholder::DestroyNode(CTaskContext* context, CQuonSystem* system, ITaskNode* node) {
    GetEmptyTaskNodeTypeInfo()->DestroyNode(context, system, node);
}

IRenderNodeInstance* CRenderNodeTypeInfoPlaceholder::CreateNode(CTaskContext*, CQuonSystem*, const PropertyValueList*,
                                                                std::uint32_t) {
    return &g_emptyRenderNode;
}

void CRenderNodeTypeInfoPlaceholder::DestroyNode(CTaskContext*, CQuonSystem*, IRenderNodeInstance*) {}

} // namespace quon
