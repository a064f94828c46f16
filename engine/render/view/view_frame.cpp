// Frames in flight of a View: acquisition, the render list, release and memory set-up (see
// view_frame.h).

#include "engine/render/view/view_frame.h"

#include "engine/core/base/debug_print.h"
#include "engine/core/base/task_context.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "engine/render/view/radix_sort.h"
#include "engine/render/view/render_context.h"
#include "engine/render/view/view_object.h"

#include <cstring>
#include <sched.h>

namespace quon {

namespace view_frame {

// Pools a warm-up pass takes two lists from: the first two and the last two.
bool TakesTwo(std::uint32_t pool) { return pool < 2 || pool + 2 >= E_ViewFramePoolCount; }

void WarmUpPools(CViewFrame* frame) {
    for (std::uint32_t pass = 0; pass < 2; ++pass) {
        for (std::uint32_t p = 0; p < E_ViewFramePoolCount; ++p) {
            for (std::uint32_t n = 0; n < (TakesTwo(p) ? 2u : 1u); ++n) {
                ViewItemList* list = GetItemList(&frame->pools[p]);
                if (list != nullptr && p < 2) list->indexWord = -1;
            }
        }
        ResetViewFramePools(frame);
    }
}

// Cells across one axis: ceil(size / cell).
std::uint32_t Cells(std::uint32_t size, std::uint32_t cell) { return cell != 0 ? (size + cell - 1) / cell : 0; }

} // namespace view_frame

using namespace view_frame;

CViewFrame* AcquireViewFrame(CViewObject* view, CTaskContext* task, CQuonSystem* system, float nextLightTime,
                             float oneCycleDelta) {
    std::uint32_t i = 0;
    for (std::uint32_t k = 0; k < 4; ++k) {
        if (view->frames[k].state.load(std::memory_order_acquire) == 0 && view->frames[k].initialised == 0) {
            i = k;
            break;
        }
    }
    CViewFrame* frame = nullptr;
    for (std::uint32_t tried = 0;; ++tried) {
        if (tried != 0 && tried % 4 == 0) {
            // All four busy: one helping turn for the scheduler, or a yield on a plain thread.
            if (task != nullptr) {
                std::uint8_t wake = 1;
                task->HelpWhileWaiting(&wake, false);
            } else {
                sched_yield();
            }
        }
        CViewFrame* candidate = &view->frames[i];
        std::uint32_t idle = 0;
        // Claiming the frame by compare-and-swap keeps two acquirers off the same frame.
        if (candidate->state.compare_exchange_strong(idle, 1u, std::memory_order_acq_rel)) {
            frame = candidate;
            break;
        }
        i = (i + 1) % 4;
    }
    const bool firstUse = frame->initialised == 0;
    frame->initialised = 1;
    frame->resource = nullptr;
    for (SFrameResourceRecord& record : view->resourceRecords) {
        CViewFrame* none = nullptr;
        if (record.busy.compare_exchange_strong(none, frame, std::memory_order_acq_rel)) {
            for (auto& counter : record.counters) counter.store(0, std::memory_order_relaxed);
            frame->resource = &record;
            break;
        }
    }
    frame->nextBeginRegisterLightShaderTime = nextLightTime;
    frame->oneCycleDeltaTime = oneCycleDelta;
    frame->value = 0;
    frame->system = system;
    view->current.store(frame, std::memory_order_release);
    if (firstUse) WarmUpPools(frame);
    return frame;
}

void ResetViewFramePools(CViewFrame* frame) {
    for (SItemListPool& pool : frame->pools) ResetItemListPool(&pool);
}

bool AppendToRenderList(CViewFrame* frame, CObjectRecord* record) {
    record->AddRef();  // one reference and one instance use, in one compare-and-swap
    std::uint32_t fill = frame->renderListFill.load(std::memory_order_relaxed);
    for (;;) {
        if (frame->renderList == nullptr || std::uint64_t{fill} + 8 > frame->renderListCapacity) {
            // Full: the frame cannot keep the object, so it gives back what it took.
            record->Release(nullptr, frame->system);
            frame->renderListDropped.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        if (frame->renderListFill.compare_exchange_weak(fill, fill + 8, std::memory_order_relaxed)) {
            frame->renderList[fill / 8] = record;
            return true;
        }
    }
}

void ReleaseFrameRenderList(CViewFrame* frame, CTaskContext* task, CQuonSystem* system) {
    frame->arena.Rewind();
    frame->hairArena.Rewind();
    frame->softBodyArena.Rewind();
    frame->callbackArena.Rewind();
    if (system == nullptr) system = frame->system;
    const std::uint32_t kept = frame->renderListFill.load(std::memory_order_acquire) / 8;
    for (std::uint32_t i = 0; i < kept; ++i) frame->renderList[i]->ReleaseResolved(task, system);
    frame->renderListFill.store(0, std::memory_order_relaxed);
    for (CViewRenderContext*& context : frame->contexts) {
        DestroyViewRenderContext(context);
        context = nullptr;
    }
    frame->commonSetting = nullptr;
    frame->effectSystem = nullptr;
    frame->waterFrameValue = nullptr;
    ResetViewFramePools(frame);
    if (frame->resource != nullptr) {
        frame->resource->busy.store(nullptr, std::memory_order_release);
        frame->resource = nullptr;
    }
    frame->state.store(0, std::memory_order_release);
}

bool AppendRecordCopy(SRecordCopyChain* chain, FrameArena* arena, const void* record) {
    auto* copy = static_cast<std::uint8_t*>(arena->Allocate(272));
    if (copy == nullptr) return false;
    std::memcpy(copy, record, 256);
    std::uint8_t* none = nullptr;
    std::memcpy(copy + 256, &none, sizeof(none));
    if (chain->tail != nullptr) {
        std::memcpy(chain->tail + 256, &copy, sizeof(copy));
    } else {
        chain->head = copy;
    }
    chain->tail = copy;
    return true;
}

std::uint64_t FixedFrameTableBytes(const SViewFrameSetup& setup) {
    return AlignUp16(std::uint64_t{setup.maxDisplaysetNum} * 8) + std::uint64_t{setup.maxHairNum} * 816 + 128 * 32 +
           64 * 32;
}

bool SetupViewFrames(CViewObject* view, jxgl::IMemoryAllocator* allocator, const SViewFrameSetup& setup) {
    const std::uint64_t block = AlignUp16(setup.blockSize);
    if (allocator == nullptr) return false;
    if (block < FixedFrameTableBytes(setup) || block > 0xFFFFFFF0ull) {
        jxgl::DebugPrintf("View: not created: per-frame block of %llu bytes, the fixed tables need %llu\n",
                          static_cast<unsigned long long>(block),
                          static_cast<unsigned long long>(FixedFrameTableBytes(setup)));
        return false;
    }
    const jxgl::SAllocTag tag{kViewRequester, 0, nullptr};
    view->allocator = allocator;
    view->frameBlock = static_cast<std::uint8_t*>(allocator->Allocate(4 * block, tag));
    if (view->frameBlock == nullptr) return false;
    // Two CPU scratch arena sets: 32-bit index, 16-bit index, vertex, instance.
    const std::uint32_t sizes[4] = {setup.scratch[2], setup.scratch[3], setup.scratch[0], setup.scratch[1]};
    for (std::uint32_t set = 0; set < 2; ++set) {
        for (std::uint32_t k = 0; k < 4; ++k) {
            if (sizes[k] == 0) continue;
            view->scratchBlocks[set][k] = static_cast<std::uint8_t*>(allocator->Allocate(sizes[k], tag));
            if (view->scratchBlocks[set][k] == nullptr) return false;
            view->scratchArenas[set][k].Reset(view->scratchBlocks[set][k], sizes[k]);
        }
    }
    for (std::uint32_t i = 0; i < 4; ++i) {
        if (!SetupViewFrameBuffers(&view->frames[i], allocator, setup, view->frameBlock + i * block)) return false;
    }
    return true;
}

bool SetupViewFrameBuffers(CViewFrame* frame, jxgl::IMemoryAllocator* allocator, const SViewFrameSetup& setup,
                           std::uint8_t* block) {
    auto resetPool = [&](EViewFramePool pool, std::uint32_t count, std::uint32_t streams,
                         std::initializer_list<std::uint32_t> sizes) {
        std::uint32_t elementSizes[4] = {};
        std::uint32_t k = 0;
        for (std::uint32_t s : sizes) elementSizes[k++] = s;
        ConfigureItemListPool(&frame->pools[pool], allocator, streams, elementSizes, count);
        frame->poolCounts[pool] = count;
    };
    const std::uint32_t W = setup.renderWidth;
    const std::uint32_t H = setup.renderHeight;
    // Light lists of cluster or tile culling.
    const std::uint32_t lightSlices = setup.cullingType == 1 ? setup.slices : 1;
    frame->lightGrid.cellWidth = setup.cellWidth;
    frame->lightGrid.cellHeight = setup.cellHeight;
    if ((setup.cullingType == 1 || setup.cullingType == 2) && setup.cellWidth != 0 && setup.cellHeight != 0 &&
        lightSlices != 0 && setup.lightIndexCount != 0) {
        if (setup.lightCount != 0) resetPool(E_PoolLights, setup.lightCount, 4, {48, 2, 128, 64});
        if (setup.spotCount != 0) resetPool(E_PoolSpotLights, setup.spotCount, 4, {48, 2, 128, 64});
        if (setup.lightCount != 0 || setup.spotCount != 0) {
            SClusterGrid& g = frame->lightGrid;
            g.cellsX = Cells(W, setup.cellWidth);
            g.cellsY = Cells(H, setup.cellHeight);
            g.slices = lightSlices;
            g.indexSize = setup.lightCount > 65535 || setup.spotCount > 65535 ? 4 : 2;
            g.indexBytes = std::uint64_t{g.indexSize} *
                           (setup.lightIndexCount + std::uint64_t{g.cellsX} * g.cellsY * g.slices * 8 / g.indexSize);
        }
    }
    if (setup.cullingType == 1) {
        if (setup.decalCellWidth != 0 && setup.decalCellHeight != 0 && setup.decalSlices != 0 &&
            setup.decalIndexCount != 0 && (setup.decalCount != 0 || setup.refractionDecalCount != 0)) {
            frame->decalGrid = {setup.decalCellWidth, setup.decalCellHeight, Cells(W, setup.decalCellWidth),
                                Cells(H, setup.decalCellHeight), setup.decalSlices, 0, 0};
            if (setup.decalCount != 0) resetPool(E_PoolDecals, setup.decalCount, 1, {92});
            if (setup.refractionDecalCount != 0) resetPool(E_PoolRefractionDecals, setup.refractionDecalCount, 1, {92});
        }
        if (setup.sdfCellWidth != 0 && setup.sdfCellHeight != 0 && setup.sdfSlices != 0 && setup.sdfIndexCount != 0 &&
            setup.sdfCount != 0) {
            frame->sdfGrid = {setup.sdfCellWidth, setup.sdfCellHeight, Cells(W, setup.sdfCellWidth),
                              Cells(H, setup.sdfCellHeight), setup.sdfSlices, 0, 0};
            resetPool(E_PoolSdf, setup.sdfCount, 1, {76});
        }
        if (setup.polyCellWidth != 0 && setup.polyCellHeight != 0 && setup.polySlices != 0 && setup.polyLightCount != 0) {
            frame->polyGrid = {setup.polyCellWidth, setup.polyCellHeight, Cells(W, setup.polyCellWidth),
                               Cells(H, setup.polyCellHeight), setup.polySlices, 0, 0};
            resetPool(E_PoolPolyLights, setup.polyLightCount, 1, {64});
            resetPool(E_PoolPolyLights2, setup.polyLightCount, 1, {64});
        }
    }
    if (setup.grassSphereCount != 0) resetPool(E_PoolGrassSpheres, setup.grassSphereCount, 1, {16});
    for (std::uint32_t k = 0; k < 3; ++k) {
        const std::uint32_t count = setup.rendererPools[k] < 0 ? 128u : static_cast<std::uint32_t>(setup.rendererPools[k]);
        if (count != 0) resetPool(static_cast<EViewFramePool>(E_PoolRenderer0 + k), count, 1, {48});
    }
    if (setup.projectionMapCount != 0) resetPool(E_PoolProjectionMaps, setup.projectionMapCount, 1, {64});
    resetPool(E_PoolRenderer3, setup.rendererPools[3] <= 0 ? 10u : static_cast<std::uint32_t>(setup.rendererPools[3]), 1,
              {64});
    // The frame's four fixed tables, then its arena: all that is left of the block.
    const std::uint64_t B = AlignUp16(setup.blockSize);
    std::uint8_t* at = block;
    const std::uint32_t renderListBytes = static_cast<std::uint32_t>(AlignUp16(std::uint64_t{setup.maxDisplaysetNum} * 8));
    frame->renderList = reinterpret_cast<CObjectRecord**>(at);
    frame->renderListCapacity = renderListBytes;
    frame->renderListFill.store(0, std::memory_order_relaxed);
    at += renderListBytes;
    frame->hairArena.Reset(at, setup.maxHairNum * 816u);
    at += setup.maxHairNum * 816u;
    frame->softBodyArena.Reset(at, 128 * 32);
    at += 128 * 32;
    frame->callbackArena.Reset(at, 64 * 32);
    at += 64 * 32;
    frame->arena.Reset(at, static_cast<std::uint32_t>(B - static_cast<std::uint64_t>(at - block)));
    return true;
}

} // namespace quon
