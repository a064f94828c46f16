// The View object (see view_object.h).

#include "engine/render/view/view_object.h"

#include "engine/core/base/debug_print.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "engine/core/system/quon_system.h"
#include "engine/render/view/radix_sort.h"
#include "engine/render/view/render_context.h"
#include "engine/render/view/sort_chain.h"
#include "engine/scene/camera/camera_instance.h"
#include "engine/scene/object/scene_objects.h"

#include <new>

namespace quon {

namespace view_object {

constexpr std::uint32_t kSlotLockBit = 0x8000u;

void LockSlots(std::atomic<std::uint32_t>& word) {
    std::uint32_t seen = word.load(std::memory_order_relaxed);
    for (;;) {
        if ((seen & kSlotLockBit) == 0 &&
            word.compare_exchange_weak(seen, seen | kSlotLockBit, std::memory_order_acquire)) {
            return;
        }
        seen = word.load(std::memory_order_relaxed);
    }
}

void UnlockSlots(std::atomic<std::uint32_t>& word) { word.fetch_and(~kSlotLockBit, std::memory_order_release); }

const impl_jxgl::CQUONCamera* CameraOf(CObjectRecord* record, CQuonSystem* system) {
    auto* object = dynamic_cast<impl_jxgl::CCameraObject*>(GetCameraObject(record, system));
    return object != nullptr ? &object->Camera() : nullptr;
}

SViewFrameSetup FrameSetupOf(const SViewProperties& p) {
    SViewFrameSetup s;
    const std::uint32_t* w = p.words;
    s.scratch[0] = w[3];
    s.scratch[1] = w[35];
    s.scratch[2] = w[4];
    s.scratch[3] = w[5];
    s.blockSize = w[6];
    s.maxDisplaysetNum = w[7];
    s.maxHairNum = w[14];
    s.cullingType = w[25];
    if (s.cullingType == 1) {
        s.lightCount = w[19];
        s.spotCount = w[22];
        s.lightIndexCount = w[20];
        s.cellWidth = p.clusterNum[0] != 0 ? 64 : 0;
        s.cellHeight = p.clusterNum[1] != 0 ? 64 : 0;
        s.decalIndexCount = w[32];
        s.decalCellWidth = p.clusterDecalNum[0] != 0 ? 64 : 0;
        s.decalCellHeight = p.clusterDecalNum[1] != 0 ? 64 : 0;
        s.decalCount = w[31];
        s.refractionDecalCount = w[37];
    } else if (s.cullingType == 2) {
        s.lightCount = w[26];
        s.spotCount = w[29];
        s.lightIndexCount = w[27];
        s.cellWidth = p.tileNum[0] != 0 ? 16 : 0;
        s.cellHeight = p.tileNum[1] != 0 ? 16 : 0;
    }
    s.sdfIndexCount = w[43];
    s.sdfCount = w[42];
    s.sdfInstanceCount = p.sdfInstanceCount;
    s.sdfCellWidth = s.sdfCellHeight = s.sdfCount != 0 ? 64 : 0;
    s.polyLightCount = w[44];
    s.polyCellWidth = s.polyCellHeight = s.polyLightCount != 0 ? 64 : 0;
    s.grassSphereCount = w[40];
    s.projectionMapCount = w[34];
    return s;
}

SViewSettings SettingsOf(const SViewProperties& p) {
    SViewSettings s;
    const std::uint32_t* w = p.words;
    s.effectDisplaylistDepthResolution = w[9];
    s.effectDisplaylistMaxPrimNum = w[10];
    s.effectDisplaylistMaxGPUEffectObjectNum = w[38];
    s.effectDisplaylistMaxDecalParticleNum = w[39];
    s.effectLightGroupID = w[18];
    s.effectParallelLightNum = w[30];
    s.screenLayoutDLVertexBufferSize = w[47];
    s.screenLayoutDLIndexBufferSize = w[48];
    s.screenLayoutDLMaxRegisterObjectNum = w[49];
    s.screenLayoutDLDataCopyBufferSize = w[50];
    s.shadowmapWidth = static_cast<std::int32_t>(w[11]);
    s.shadowmapHeight = static_cast<std::int32_t>(w[12]);
    s.cubeShadowmapWidth = static_cast<std::int32_t>(w[15]);
    s.planeShadowmapWidth = static_cast<std::int32_t>(w[16]);
    s.planeShadowmapHeight = static_cast<std::int32_t>(w[17]);
    s.shadowElevationClamp[0] = p.shadowElevationClamp[0];
    s.shadowElevationClamp[1] = p.shadowElevationClamp[1];
    return s;
}

} // namespace view_object

using namespace view_object;

CViewObject::CViewObject(const SViewSettings& viewSettings, const SCommonViewSetting* common)
    : settings(viewSettings), commonSetting(common != nullptr ? *common : SCommonViewSetting::RecordDefaults()),
      hasCommonSetting(common != nullptr) {
    for (CViewFrame& frame : frames) frame.effectParallelLightNum = settings.effectParallelLightNum;
}

CViewObject::~CViewObject() {
    ReleaseSubViewsAndFrames(nullptr, nullptr);
    if (allocator != nullptr) {
        for (auto& set : scratchBlocks) {
            for (std::uint8_t*& block : set) {
                allocator->Free(block);
                block = nullptr;
            }
        }
        for (CViewFrame& frame : frames) {
            for (SItemListPool& pool : frame.pools) {
                if (pool.allocator != nullptr) ReleaseItemListPool(&pool);
            }
        }
        allocator->Free(frameBlock);
        frameBlock = nullptr;
    }
}

std::int32_t CViewObject::AddSubView(CObjectRecord* viewParam, CObjectRecord* camera) {
    LockSlots(slotLock);
    std::int32_t slot = -1;
    for (std::uint32_t i = 0; i < kMaxSubViews; ++i) {
        if (subViews[i].camera == nullptr) {
            subViews[i] = {viewParam, camera};
            occupiedMask |= 1u << i;
            slot = static_cast<std::int32_t>(i);
            break;
        }
    }
    UnlockSlots(slotLock);
    return slot;
}

void CViewObject::ReleaseSubViewsAndFrames(CTaskContext* task, CQuonSystem* system) {
    for (CViewFrame& frame : frames) {
        if (frame.state.load(std::memory_order_acquire) != 0) ReleaseFrameRenderList(&frame, task, system);
    }
    current.store(nullptr, std::memory_order_release);
    LockSlots(slotLock);
    for (SSubView& sub : subViews) {
        if (sub.viewParam != nullptr) sub.viewParam->ReleaseResolved(task, system);
        if (sub.camera != nullptr) sub.camera->ReleaseResolved(task, system);
        sub = {};
    }
    occupiedMask = 0;
    UnlockSlots(slotLock);
}

void CViewObject::BuildFrameContexts(CViewFrame* frame) {
    CQuonSystem* system = frame->system;
    // The frame's copy of the common setting.
    if (void* copy = frame->arena.Allocate(sizeof(SCommonViewSetting))) {
        frame->commonSetting = new (copy) SCommonViewSetting(commonSetting);
    }
    const std::uint32_t mask = (requestMasks[0] | requestMasks[1] | requestMasks[2]) & occupiedMask;
    // The lists of all sub-views take at most half of the arena; the rest is for what the
    // placeables register.
    const std::uint64_t perSubView =
        std::uint64_t{frame->arena.Remaining()} / 2 / (mask != 0 ? __builtin_popcount(mask) : 1);
    const std::uint64_t fitting = perSubView / (8 * E_ViewListCount);
    const std::uint32_t capacity = static_cast<std::uint32_t>(fitting < listCapacity ? fitting : listCapacity);
    std::uint32_t built = 0;
    for (std::uint32_t i = 0; i < kMaxSubViews; ++i) {
        if ((mask >> i & 1u) == 0) continue;
        const auto* param = subViews[i].viewParam != nullptr
                                ? static_cast<const SViewParamRecord*>(subViews[i].viewParam->instance)
                                : nullptr;
        auto* lists = static_cast<DisplayList*>(frame->arena.Allocate(sizeof(DisplayList) * E_ViewListCount));
        auto** slots = static_cast<void**>(frame->arena.Allocate(std::uint64_t{capacity} * 8 * E_ViewListCount));
        if (lists == nullptr || slots == nullptr) continue;
        for (std::uint32_t l = 0; l < E_ViewListCount; ++l) {
            new (&lists[l]) DisplayList;
            InitDisplayList(&lists[l], slots + std::uint64_t{l} * capacity, capacity);
        }
        SRenderContextDesc desc;
        desc.camera = CameraOf(subViews[i].camera, system);
        desc.detailCullingRef = param != nullptr ? param->detailCullingRef : 0.0f;
        desc.displaySetCapacity = param != nullptr ? param->maxLightNum : 1024;
        desc.lists = lists;
        desc.listCount = E_ViewListCount;
        frame->contexts[i] = CreateViewRenderContext(&frame->arena, desc);
        if (frame->contexts[i] != nullptr) built |= 1u << i;
    }
    activeMask.store(built, std::memory_order_release);
}

void CViewObject::CloseAndSortFrameLists(CViewFrame* frame, CTaskContext*) {
    const SSortWorker worker{allocator};
    for (std::uint32_t i = 0; i < kMaxSubViews; ++i) {
        CViewRenderContext* context = frame->contexts[i];
        if (context == nullptr) continue;
        CloseRenderContextLists(context);
        const auto* param = subViews[i].viewParam != nullptr
                                ? static_cast<const SViewParamRecord*>(subViews[i].viewParam->instance)
                                : nullptr;
        const SViewParamRecord defaults;
        const SViewParamRecord& p = param != nullptr ? *param : defaults;
        std::uint16_t chains[3][15];
        BuildSortChainFromMethods(chains[0], p.opaqueSortMethods);
        BuildSortChainFromMethods(chains[1], p.alphaSortMethods);
        BuildSortChainFromMethods(chains[2], p.shadowSortMethods);
        for (std::uint32_t l = 0; l < context->listCount; ++l) {
            const std::uint16_t* chain = chains[l == E_ListOpaque ? 0 : l == E_ListAlpha ? 1 : 2];
            RunSortChain(&worker, chain, 15, context->lists[l].entries, DisplayListCount(context->lists[l]), allocator);
        }
    }
    ++sortedFrames;
}

void CViewObject::BeginLightRegistration(CTaskContext* task, CQuonSystem* system, std::uint32_t, CObjectRecord* const*,
                                         std::uint32_t) {
    // The frame before is done with: nothing draws it after its registration closed.
    if (CViewFrame* previous = current.exchange(nullptr, std::memory_order_acq_rel)) {
        ReleaseFrameRenderList(previous, task, system);
    }
    if (frameBlock == nullptr) return;  // not set up: no frames
    CViewFrame* frame = AcquireViewFrame(this, task, system, nextBeginRegisterLightShaderTime, oneCycleDeltaTime);
    BuildFrameContexts(frame);
}

void CViewObject::EndLightRegistration(CTaskContext*, CQuonSystem*) {}

void CViewObject::EndPrimitiveRegistration(CTaskContext* task, CQuonSystem*) {
    if (CViewFrame* frame = CurrentFrame()) CloseAndSortFrameLists(frame, task);
}

bool CreateViewObjectInstance(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                              const PropertyValueList* values) {
    const SCommonViewSetting* common = GetTypeCommonViewSetting();
    const SViewProperties properties = ReadViewProperties(values, common);
    auto* view = new (std::nothrow) CViewObject(SettingsOf(properties), common);
    if (view == nullptr) return false;
    for (std::uint32_t i = 0; i < properties.pairCount; ++i) {
        CObjectRecord* param = KeepNamedObject(context, system, properties.viewParamHashes[i]);
        CObjectRecord* camera = KeepNamedObject(context, system, properties.cameraHashes[i]);
        if (param == nullptr || camera == nullptr || view->AddSubView(param, camera) < 0) {
            if (param != nullptr) param->ReleaseResolved(context, system);
            if (camera != nullptr) camera->ReleaseResolved(context, system);
        }
    }
    jxgl::IMemoryAllocator* allocator = system != nullptr ? system->GetMainAllocator() : nullptr;
    if (!SetupViewFrames(view, allocator, FrameSetupOf(properties))) {
        view->ReleaseSubViewsAndFrames(context, system);
        delete view;
        return false;
    }
    record->instance = static_cast<CFrameView*>(view);
    return true;
}

void DestroyViewObjectInstance(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) {
    if (record->instance == nullptr) return;
    auto* view = static_cast<CViewObject*>(static_cast<CFrameView*>(record->instance));
    view->ReleaseSubViewsAndFrames(context, system);
    delete view;
}

CViewObject* ViewObjectOf(CObjectRecord* record) {
    if (record == nullptr || record->instance == nullptr || record->typeInfo != GetViewTypeInfo(E_ViewTypeView)) {
        return nullptr;
    }
    return static_cast<CViewObject*>(static_cast<CFrameView*>(record->instance));
}

std::uint32_t SetViewMatrixAndValue(CViewObject* view, const float matrix[16], std::uint32_t value) {
    for (std::uint32_t i = 0; i < 16; ++i) view->matrix[i] = matrix[i];
    view->values[0] = value;
    view->dirty |= 4u;
    return value;
}

std::uint32_t SetViewValue(CViewObject* view, const std::uint32_t* value) {
    view->values[1] = *value;
    view->dirty |= 8u;
    return *value;
}

} // namespace quon
