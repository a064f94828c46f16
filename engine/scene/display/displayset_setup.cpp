// The set-up steps of the displayset types.

#include "engine/scene/display/displayset_setup.h"

#include "engine/scene/display/destruction_model_displayset.h"
#include "engine/scene/display/shader_bind_tables_displayset.h"

#include "engine/core/data/animation/animation_data_held_resources.h"
#include "engine/core/object/object_record.h"
#include "engine/core/resource/resource_entry.h"
#include "engine/core/system/quon_system.h"
#include "engine/scene/render_object/render_state_types.h"
#include "engine/render/vantor_renderer.h"
#include "engine/scene/display/destruction_model_displayset.h"
#include "engine/scene/display/displayset_instance.h"
#include "engine/scene/display/model_displayset.h"
#include "engine/scene/display/parameter_binding_set.h"
#include "engine/scene/model/data/model_data.h"
#include "engine/scene/setting/model_render_set.h"

#include <atomic>

namespace quon {

namespace displayset_setup {

std::atomic<IDisplaysetSetupBuilders*> g_builders{nullptr};

IDisplaysetSetupBuilders& Builders() {
    static IDisplaysetSetupBuilders defaults;
    IDisplaysetSetupBuilders* installed = g_builders.load(std::memory_order_acquire);
    return installed != nullptr ? *installed : defaults;
}

SDisplaysetSetupMembers* Members(const SDisplaysetSetupCall& call) {
    DisplaysetInstance* instance = call.Instance();
    return instance != nullptr ? instance->GetSetupMembers() : nullptr;
}

/// Types whose create requires an instance before their first step: none fails the object.
bool RequireInstance(const SDisplaysetSetupCall& call) {
    if (call.Instance() != nullptr) return true;
    call.Fail();
    return false;
}

using StepFn = bool (*)(const SDisplaysetSetupCall&, std::uint32_t typeHash, std::uint32_t step);

bool OwnBuilderStep(const SDisplaysetSetupCall& call, std::uint32_t typeHash, std::uint32_t step) {
    return Builders().RunTypeStep(typeHash, call, step);
}

bool QuadrangleExStep(const SDisplaysetSetupCall& call, std::uint32_t, std::uint32_t) {
    SDisplaysetSetupMembers* m = Members(call);
    if (m == nullptr) return true;
    if (!WaitForObject(call, m->shaderObject)) return false;
    // A set the cache cannot supply leaves `parameters` empty; the step still advances.
    if (m->item != nullptr) {
        BindFixedParameterList(GetDisplaysetRenderCache(), call.context, m->item, GetObjectValue(m->shaderObject),
                               QuadrangleExParameters());
    }
    return true;
}

bool ProjectionMapPlaneStep(const SDisplaysetSetupCall& call, std::uint32_t, std::uint32_t) {
    SDisplaysetSetupMembers* m = Members(call);
    if (m == nullptr) return true;
    if (!WaitForObject(call, m->texturesObject) || !WaitForObject(call, m->shaderObject)) return false;
    if (m->item == nullptr) return true;
    if (m->texturesObject != nullptr) m->item->textures = GetObjectValue(m->texturesObject);
    if (!BuildProjectionMapPlaneParameters(GetDisplaysetRenderCache(), call.context, m->item,
                                           GetObjectValue(m->shaderObject))) {
        call.Fail();
        return false;
    }
    return true;
}

bool GrassStep(const SDisplaysetSetupCall& call, std::uint32_t, std::uint32_t) {
    SDisplaysetSetupMembers* m = Members(call);
    if (m == nullptr) return true;
    if (!WaitForObject(call, m->texturesObject) || !WaitForObject(call, m->shaderObject)) return false;
    if (m->item != nullptr) {
        if (m->texturesObject != nullptr) m->item->textures = GetObjectValue(m->texturesObject);
        if (m->shaderObject != nullptr) m->item->shader = GetObjectValue(m->shaderObject);
    }
    return true;
}

bool GrassModelStep(const SDisplaysetSetupCall& call, std::uint32_t, std::uint32_t step) {
    if (step == 0) {
        if (!RequireInstance(call) || !WaitForResources(call)) return false;
        if (!Builders().BuildGrassModelItems(call, GetRecordResourceDataAt(call, 0), GetRecordResourceDataAt(call, 1))) {
            call.Fail();
            return false;
        }
        return true;
    }
    if (step == 1) return Builders().BuildGrassModelDrawItem(call);
    return true;
}

bool DestructionModelStep(const SDisplaysetSetupCall& call, std::uint32_t, std::uint32_t step) {
    if (step == 0) {
        if (!RequireInstance(call) || !WaitForResources(call)) return false;
        void* data[4];
        for (std::uint32_t i = 0; i < 4; ++i) data[i] = GetRecordResourceDataAt(call, i);
        if (!Builders().BuildDestructionModel(call, data)) {
            call.Fail();
            return false;
        }
        return true;
    }
    if (step == 1) {
        // The type's own binding when its instance is the destruction model's, else the
        // installed builder's.
        if (auto* destruction = dynamic_cast<DestructionModelInstance*>(call.Instance()))
            return BindDestructionModelShaders(destruction, call.system, call.context, call.failed) && *call.failed == 0;
        return Builders().BindDestructionModelShaders(call) && *call.failed == 0;
    }
    SDisplaysetSetupMembers* m = Members(call);
    return m == nullptr || WaitForObject(call, m->stepObject);
}

bool FracturePatternStep(const SDisplaysetSetupCall& call, std::uint32_t, std::uint32_t step) {
    if (step != 0) return true;
    if (!RequireInstance(call) || !WaitForResources(call)) return false;
    if (!Builders().BuildFracturePattern(call, GetRecordResourceDataAt(call, 0))) {
        call.Fail();
        return false;
    }
    return true;
}

bool EffectStep(const SDisplaysetSetupCall& call, std::uint32_t, std::uint32_t) {
    if (!WaitForResources(call)) return false;
    SDisplaysetSetupMembers* m = Members(call);
    if (m != nullptr && (!WaitForObject(call, m->texturesObject) || !WaitForObject(call, m->shaderObject))) return false;
    // With two entries the first is the effect mesh, the second the effect data.
    const bool withMesh = GetRecordResourceCount(call.record) >= 2;
    void* effectData = GetRecordResourceDataAt(call, withMesh ? 1 : 0);
    void* meshData = withMesh ? GetRecordResourceDataAt(call, 0) : nullptr;
    RenderValue* textures = m != nullptr ? GetObjectValue(m->texturesObject) : nullptr;
    if (!Builders().CreateEffectInstance(call, effectData, meshData, textures)) {
        call.Fail();
        return false;
    }
    return true;
}

bool LodModelStep(const SDisplaysetSetupCall& call, std::uint32_t, std::uint32_t step) {
    if (!RequireInstance(call)) return false;
    SDisplaysetSetupMembers* m = Members(call);
    if (m == nullptr) return true;
    if (step == 0) {
        // Every child's set-up runs once per call; a child that finishes without an instance
        // fails the group as any other wait does.
        bool ready = true;
        for (std::uint32_t i = 0; i < m->childCount; ++i) {
            if (!WaitForObject(call, m->children[i])) ready = false;
            if (*call.failed != 0) return false;
        }
        return ready;
    }
    for (std::uint32_t i = 0; i < m->childCount; ++i) {
        CObjectRecord* child = m->children[i];
        auto* instance = child != nullptr ? static_cast<DisplaysetInstance*>(child->instance) : nullptr;
        if (instance == nullptr) {
            call.Fail();
            return false;
        }
        auto* set = static_cast<ModelRenderSet*>(instance->GetPrimaryResource(call.system));
        if (set == nullptr) return false;
        if (m->childResources != nullptr) m->childResources[i] = set;
        const jxgl::MeshGroupTable* groups = set->model != nullptr ? set->model->meshGroups : nullptr;
        if (m->childGroups != nullptr) {
            m->childGroups[i] = groups != nullptr && groups->firstOfKind[0] != nullptr ? *groups->firstOfKind[0] : nullptr;
        }
    }
    return true;
}

bool ShaderBindTablesStep(const SDisplaysetSetupCall& call, std::uint32_t, std::uint32_t) {
    if (auto* own = dynamic_cast<ShaderBindTablesInstance*>(call.Instance())) return SetUpShaderBindTables(call, own);
    if (!WaitForResources(call)) return false;
    SDisplaysetSetupMembers* m = Members(call);
    if (m == nullptr || m->tables == nullptr) return true;
    // The list runs newest first: position i holds the table given last but i.
    const std::uint32_t n = m->tableCount;
    for (std::uint32_t i = 0; i < n; ++i) m->tables[n - 1 - i] = GetRecordResourceDataAt(call, i);
    return true;
}

bool ModelStep(const SDisplaysetSetupCall& call, std::uint32_t, std::uint32_t step) {
    return RunModelDisplaysetStep(call, step);
}

struct SStepRow {
    std::uint32_t typeHash;
    std::uint32_t steps;
    StepFn fn;
};

const SStepRow kSteps[] = {
    {0xB9EEA163u, 1, OwnBuilderStep},          // BlendMap
    {0x8DBADC47u, 1, OwnBuilderStep},          // CylinderPrimitive
    {0x3EDE08EFu, 3, DestructionModelStep},    // DestructionModel
    {0xEC5647E9u, 1, EffectStep},              // Effect
    {0x1CC1E54Au, 2, FracturePatternStep},     // FracturePattern
    {0x916EAAA2u, 1, GrassStep},               // Grass
    {0xC32486ABu, 3, GrassModelStep},          // GrassModel
    {0x7EDA1FC0u, 2, LodModelStep},            // LODModel
    {0xB527C14Au, 1, OwnBuilderStep},          // LineList
    {0xD40B3C8Fu, 5, ModelStep},               // Model
    {0x45207EA7u, 1, ProjectionMapPlaneStep},  // ProjectionMapPlane
    {0x295BCA80u, 1, OwnBuilderStep},          // Quadrangle
    {0x37D6E4D3u, 1, QuadrangleExStep},        // QuadrangleEx
    {0x82C549B9u, 1, OwnBuilderStep},          // ScreenLayoutFreeShape
    {0x2EB03E5Fu, 1, ShaderBindTablesStep},    // ShaderBindTables
    {0x3BC0342Du, 1, OwnBuilderStep},          // StreamWaterRiver
    {0xA9B3C11Eu, 1, OwnBuilderStep},          // TriangleList
    {0x63BA13CDu, 1, OwnBuilderStep},          // Triangles
    {0x0118E31Au, 1, OwnBuilderStep},          // TrianglesEx
};

const SStepRow* FindRow(std::uint32_t typeHash) {
    for (const SStepRow& row : kSteps) {
        if (row.typeHash == typeHash) return &row;
    }
    return nullptr;
}

} // namespace displayset_setup

DisplaysetInstance* SDisplaysetSetupCall::Instance() const {
    return record != nullptr ? static_cast<DisplaysetInstance*>(record->instance) : nullptr;
}

IDisplaysetSetupBuilders* SetDisplaysetSetupBuilders(IDisplaysetSetupBuilders* builders) {
    return displayset_setup::g_builders.exchange(builders, std::memory_order_acq_rel);
}

std::uint32_t DisplaysetSetupStepCount(std::uint32_t typeHash) {
    const displayset_setup::SStepRow* row = displayset_setup::FindRow(typeHash);
    return row != nullptr ? row->steps : 0;
}

bool RunDisplaysetSetup(const SDisplaysetSetupCall& call, std::uint32_t typeHash, std::uint32_t* step) {
    const displayset_setup::SStepRow* row = displayset_setup::FindRow(typeHash);
    if (row == nullptr) return true;
    while (*step < row->steps) {
        if (!row->fn(call, typeHash, *step) || *call.failed != 0) return false;
        ++*step;
    }
    return true;
}

bool WaitForObject(const SDisplaysetSetupCall& call, CObjectRecord* object) {
    if (object == nullptr) return true;
    if (!object->ProceedSetup(call.context, call.system)) return false;
    if (object->instance != nullptr) return true;
    call.Fail();
    return false;
}

bool WaitForResources(const SDisplaysetSetupCall& call) { return AreRecordResourcesReady(call.record, call.system); }

CObjectRecord* TakeObjectByHash(CQuonSystem* system, CTaskContext* context, std::uint32_t hash) {
    if (hash == 0) return nullptr;
    CObjectHandle* handle = system->FindObject(context, hash);
    if (handle == nullptr) return nullptr;
    CObjectRecord* record = GetHandleTarget(handle);
    if (record != nullptr) record->AddRef();
    ReleaseObjectHandle(handle, context, system);
    return record;
}

RenderValue* GetObjectValue(const CObjectRecord* object) {
    if (object == nullptr || object->instance == nullptr) return nullptr;
    return static_cast<const impl_jxgl::CRenderStateHolder*>(object->instance)->handle;
}

CRenderResourceCache* GetDisplaysetRenderCache() {
    impl_jxgl::CVantorRenderer* renderer = impl_jxgl::GetCurrentRenderer();
    return renderer != nullptr ? &renderer->GetRenderResourceCache() : nullptr;
}

void* GetRecordResourceDataAt(const SDisplaysetSetupCall& call, std::uint32_t position) {
    CResourceHeader* entry = GetRecordResourceAt(call.record, position);
    return entry != nullptr ? GetResourceIfReady(entry, call.system) : nullptr;
}

} // namespace quon
